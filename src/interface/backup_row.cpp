#include "interface/backup_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "interface/backup_sheet_text.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/elided_label.h"
#include "interface/kit/icons.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int iconSize = 16;
constexpr double noticeLineHeight = 1.4;

// The glyph beside the name: drawn by the row, not a widget, so it takes no clicks.
class Glyph : public QWidget
{
public:
    explicit Glyph(Icon icon)
        : m_icon(icon)
    {
        setFixedSize(iconSize, iconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           iconPixmap(m_icon, ledger().inkMuted, iconSize, devicePixelRatioF()));
    }

private:
    Icon m_icon;
};

// A paragraph under the details, with the gap above it, hidden while it has nothing to say.
QWidget *noticeBox(ParagraphLabel *notice)
{
    auto *box = new QWidget;
    auto *column = bare(new QVBoxLayout(box));
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(notice);
    box->hide();
    return box;
}

} // namespace

BackupRow::BackupRow(backup::DeviceBackup backup, const QString &reason, QWidget *parent)
    : QAbstractButton(parent)
    , m_backup(std::move(backup))
{
    setAttribute(Qt::WA_Hover);
    // A button's roles would make its labels draw in the button text colour, whatever colour
    // each was given.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(m_backup.folder);
    setAccessibleName(name());

    m_name = new ElidedLabel(name());
    m_name->setTextFormat(Qt::PlainText);
    m_date = styledLabel(date(), {});
    m_details = styledLabel(details(), {});

    auto *nameRow = bare(new QHBoxLayout);
    nameRow->addWidget(m_name, 1);
    nameRow->addSpacing(12);
    nameRow->addWidget(m_date, 0, Qt::AlignRight | Qt::AlignVCenter);

    auto *text = bare(new QVBoxLayout);
    text->addLayout(nameRow);
    text->addSpacing(2);
    text->addWidget(m_details);
    m_reason = new ParagraphLabel(QString(), {}, noticeLineHeight);
    m_reasonBox = noticeBox(m_reason);
    text->addWidget(m_reasonBox);
    m_warnings = new ParagraphLabel(m_backup.warnings.join(u' '), {}, noticeLineHeight);
    m_warnings->setObjectName(QStringLiteral("warnings"));
    m_warningsBox = noticeBox(m_warnings);
    text->addWidget(m_warningsBox);

    auto *row = bare(new QHBoxLayout(this));
    row->setContentsMargins(8, 8, 10, 8);
    auto *glyph = new Glyph(m_backup.encrypted ? Icon::lock : Icon::phone);
    glyph->setObjectName(m_backup.encrypted ? QStringLiteral("lock") : QStringLiteral("phone"));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addSpacing(10);
    row->addLayout(text, 1);
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    restyle();
    setReason(reason);
    connect(&Appearance::instance(), &Appearance::changed, this, &BackupRow::restyle);
}

QString BackupRow::name() const
{
    // A backup without a device name is shown by its id, so the row is not left blank.
    return m_backup.deviceName.isEmpty() ? m_backup.id : m_backup.deviceName;
}

QString BackupRow::details() const
{
    return backupDetails(m_backup);
}

QString BackupRow::date() const
{
    return backupDate(m_backup);
}

QString BackupRow::reason() const
{
    return m_reasonBox->isVisibleTo(this) ? m_reason->paragraph() : QString();
}

QString BackupRow::warnings() const
{
    return m_warningsBox->isVisibleTo(this) ? m_warnings->paragraph() : QString();
}

void BackupRow::setReason(const QString &reason)
{
    m_reason->setParagraph(reason);
    m_reasonBox->setVisible(!reason.isEmpty());
    // A reason says all that matters: the warnings of a backup that cannot be read would only
    // crowd it.
    m_warningsBox->setVisible(reason.isEmpty() && !m_backup.warnings.isEmpty());
}

void BackupRow::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void BackupRow::restyle()
{
    const LedgerPalette &palette = ledger();
    applyStyle(m_name, {uiFont(12.5, 600), palette.ink});
    applyStyle(m_date, {uiFont(11), palette.inkMuted});
    applyStyle(m_details, {uiFont(11.5), palette.inkMuted});
    const TextStyle cautionStyle{uiFont(11.5), palette.caution};
    applyStyle(m_reason, cautionStyle);
    applyStyle(m_warnings, cautionStyle);
    update();
}

// The whole rectangle counts, including the corners outside the rounded outline.
bool BackupRow::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void BackupRow::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QColor fill = Qt::transparent;
    // Selected and pressed rows share the full fill; a hovered one gets a paler version, and a
    // disabled one doesn't react to the pointer.
    if (m_selected || isDown())
        fill = palette.hover;
    else if (underMouse() && isEnabled())
        fill = withOpacity(palette.hover, 0.55);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_selected ? QPen(palette.border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    // The half-pixel inset centres the one-pixel border on whole pixels, so it isn't smeared over
    // two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(palette.inkMuted, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // One pixel further in than the border, so a selected row with the focus shows both.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
}

} // namespace korvis::ui
