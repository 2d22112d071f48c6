/*
 * Fills a scrolling sheet with two groups, one for the export folder and one for the parsing
 * rules. build() makes the whole content anew, at construction and on an appearance change, and
 * points the members at the fresh widgets; showFolder() then writes the model's folder into them.
 * The folder buttons change only the model, whose preferencesChanged signal leads back through
 * followPreferences() to showFolder(). The text accessors read from the widgets, so they report
 * what is on screen.
 */
#include "interface/settings_dialog.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include "app/app_model.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/sheet_group.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"

namespace korvis::ui {

namespace {

constexpr int sheetWidth = 520;
// Tall enough for every line of the two groups, which a shorter sheet made scroll.
constexpr int sheetHeight = 452;
constexpr int statisticLabelWidth = 140;
constexpr double captionLineHeight = 1.45;

const QString notSetText = QStringLiteral(
    "Not set. Pick the folder you sync to your iPhone, or any folder you will copy the files "
    "out of.");
const QString exportAdvice = QStringLiteral(
    "To bring messages into Korvis, use Send to phone — it skips anything the phone already "
    "has. Export writes transactions.txt and failed_parsings.txt for Korvis’ “Import from "
    "backup” screen instead; pick them there. Don’t drop them into the Korvis folder in "
    "Files: Korvis reads every text file there as one message.");
const QString rulesFine = QStringLiteral(
    "Loaded from the Korvis parsing config. To read a newer one, start Korvis Export with "
    "--config and the folder that holds it.");
const QString rulesBroken = QStringLiteral(
    "Rules that will not compile are skipped, so anything they used to catch now reads as "
    "unmatched. A newer parsing config may mend them: start Korvis Export with --config and "
    "its folder.");

// Returned without a parent; the layout it is added to gives it one.
ParagraphLabel *caption(const QString &text, const LedgerPalette &palette)
{
    return new ParagraphLabel(text, {uiFont(12), palette.inkMuted}, captionLineHeight);
}

// A path shown whole: wrapped at spaces where it has them, and anywhere else where a piece is
// wider than the room, since folder names rarely leave a space to break at.
class PathLabel : public QLabel
{
public:
    PathLabel(const QString &path, const TextStyle &style)
        : QLabel(path)
    {
        // A folder name that happens to hold markup is shown as written, not read as rich text.
        setTextFormat(Qt::PlainText);
        applyStyle(this, style);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures with the same lay() that paintEvent() draws with, so the height asked for is the
    // height painted. Rounding up keeps a fraction of a pixel from cutting the last line.
    int heightForWidth(int width) const override
    {
        QTextLayout layout(text(), font());
        return int(std::ceil(lay(layout, width)));
    }
    // Wishes for the whole path on one line, but takes its height from the present width.
    QSize sizeHint() const override
    {
        return {int(std::ceil(fontMetrics().horizontalAdvance(text()))), heightForWidth(width())};
    }
    // A minimum width of 0 lets the layout make the label narrower than its path, which then
    // wraps. A wider minimum would push the content past the viewport, where no horizontal scroll
    // bar could reach it.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout(text(), font());
        lay(layout, width());
        QPainter painter(this);
        // QLabel's own painting is replaced here, so the text colour has to be fetched from the
        // label's palette.
        painter.setPen(palette().color(QPalette::WindowText));
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    // Breaks the text into lines of `width`; returns their total height.
    static double lay(QTextLayout &layout, int width)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A width of 0 or below is raised to 1, so a line always has some room to break in.
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

// A group's body: takes the group's full width, so that its captions wrap at the box's edge.
QWidget *groupBody()
{
    auto *body = new QWidget;
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return body;
}

} // namespace

// The scroll area is made here because two places need it: the base class takes it as the sheet's
// content, and m_content keeps it. The private constructor receives it as an argument and can
// serve both.
SettingsDialog::SettingsDialog(AppModel &model, NativeDialogs &dialogs, QWidget *parent)
    : SettingsDialog(model, dialogs, new QScrollArea, parent)
{}

SettingsDialog::SettingsDialog(AppModel &model, NativeDialogs &dialogs, QScrollArea *content,
                               QWidget *parent)
    : SheetDialog(QStringLiteral("Settings"), content, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_content(content)
{
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setWidgetResizable(true);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves the background to the Surface that build() puts inside.
    m_content->viewport()->setAutoFillBackground(false);
    connect(&model, &AppModel::preferencesChanged, this, &SettingsDialog::followPreferences);
    // Colours are fixed in the widgets as they are made, so a new palette needs new widgets.
    connect(&Appearance::instance(), &Appearance::changed, this, &SettingsDialog::build);
    build();
}

// The model decides which widget is read, but the text is the widget's own, so the two agree only
// once showFolder() has run for the current folder.
QString SettingsDialog::folderText() const
{
    return m_model.exportFolder() ? m_folder->text() : m_notSet->paragraph();
}

void SettingsDialog::followPreferences()
{
    // Compared before showFolder() overwrites m_shownFolder. A preference change that leaves the
    // folder alone must not move the view.
    const bool folderChanged = m_model.exportFolder() != m_shownFolder;
    showFolder();
    // The destination group comes first: back at the top, its heading shows above the folder
    // that was just chosen or forgotten.
    if (folderChanged)
        m_content->verticalScrollBar()->setValue(0);
}

// Needs the widgets of a finished build(): the pointers it uses start out null.
void SettingsDialog::showFolder()
{
    const std::optional<QString> &folder = m_model.exportFolder();
    m_shownFolder = folder;
    m_folder->setText(folder.value_or(QString()));
    m_folder->setVisible(folder.has_value());
    m_notSet->setVisible(!folder);
    m_forget->setVisible(folder.has_value());
}

// Lists the labels recorded by addStatistic(), in the order they were added.
QList<SettingsDialog::Statistic> SettingsDialog::statistics() const
{
    QList<Statistic> lines;
    for (const auto &[label, value] : m_statistics)
        lines.append({label->text(), value->text(), value->palette().color(QPalette::WindowText)});
    return lines;
}

QString SettingsDialog::rulesNote() const
{
    return m_rulesNote->paragraph();
}

void SettingsDialog::build()
{
    // Painted by itself: the style sheet style resets the palette of a scroll area's content.
    auto *content = new Surface(ledger().canvas);
    QVBoxLayout *column = bare(new QVBoxLayout(content));
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new SheetGroup(QStringLiteral("Export destination"), {destination()}));
    column->addSpacing(16);
    column->addWidget(new SheetGroup(QStringLiteral("Parsing rules"), {parsingRules()}));
    column->addStretch();

    // Read before the content is swapped, so that a change of palette does not throw the user back
    // to the top.
    const int scrolled = m_content->verticalScrollBar()->value();
    // The old content may hold the very button whose click led here: it goes once the click
    // is over.
    if (QWidget *old = m_content->takeWidget()) {
        // setWidget() would delete content still in place at once, which is why it is taken out
        // first. Taking it passes ownership here, so it has to be freed here too.
        old->hide();
        old->deleteLater();
    }
    m_content->setWidget(content);
    m_content->verticalScrollBar()->setValue(scrolled);
    // destination() leaves the new path label empty and does not choose between path and caption,
    // so this must follow every rebuild.
    showFolder();
}

// Makes the first group and keeps pointers to the parts that change later. Path and caption both
// go into the column; showFolder() decides which of them is visible.
QWidget *SettingsDialog::destination()
{
    const LedgerPalette &palette = ledger();
    QWidget *body = groupBody();
    QVBoxLayout *column = bare(new QVBoxLayout(body));

    m_folder = new PathLabel(QString(), monoStyle(palette.ink, 11));
    m_notSet = caption(notSetText, palette);
    column->addWidget(m_folder);
    column->addWidget(m_notSet);
    column->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_choose = new BarButton(QStringLiteral("Choose folder"), {.icon = Icon::folder});
    m_choose->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(m_choose, &BarButton::clicked, this, &SettingsDialog::chooseFolder);
    buttons->addWidget(m_choose);
    m_forget = new BarButton(QStringLiteral("Forget"));
    m_forget->setObjectName(QStringLiteral("forgetButton"));
    connect(m_forget, &BarButton::clicked, this, [this] { m_model.setExportFolder(std::nullopt); });
    buttons->addWidget(m_forget);
    buttons->addStretch();
    column->addLayout(buttons);

    column->addSpacing(12);
    column->addWidget(caption(exportAdvice, palette));
    return body;
}

// The figures are taken from the config here and stand until the next build().
QWidget *SettingsDialog::parsingRules()
{
    const LedgerPalette &palette = ledger();
    QWidget *body = groupBody();
    QVBoxLayout *column = bare(new QVBoxLayout(body));

    const ParsingConfig &config = m_model.config();
    // Broken rules are part of the total as well: with 120 patterns of which 2 are broken, "Rules"
    // reads 120 and an extra line in the caution colour reads 2. With none broken that line is
    // left out.
    const auto broken = std::ranges::count_if(config.patterns(), &CompiledPattern::isBroken);
    // The recorded labels belong to the content being replaced. Kept, they would make statistics()
    // list old lines beside the new ones and read labels that are due for deletion.
    m_statistics.clear();
    addStatistic(column, QStringLiteral("Rules"), qsizetype(config.patterns().size()));
    addStatistic(column, QStringLiteral("Banks"), qsizetype(config.catalog().banks().size()));
    if (broken > 0)
        addStatistic(column, QStringLiteral("Failed to compile"), broken, palette.caution);

    column->addSpacing(8);
    m_rulesNote = caption(broken > 0 ? rulesBroken : rulesFine, palette);
    column->addWidget(m_rulesNote);
    return body;
}

void SettingsDialog::addStatistic(QVBoxLayout *column, const QString &label, qsizetype value,
                                  const std::optional<QColor> &tint)
{
    const LedgerPalette &palette = ledger();
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(0);
    QLabel *name = styledLabel(label, {uiFont(12), palette.inkMuted});
    // The same fixed width on each line makes the numbers start in one column.
    name->setFixedWidth(statisticLabelWidth);
    QLabel *number =
        styledLabel(QString::number(value), monoStyle(tint.value_or(palette.ink), 11.5));
    line->addWidget(name);
    line->addWidget(number);
    line->addStretch();
    column->addLayout(line);
    m_statistics.emplaceBack(name, number);
}

// When the dialog gives back no folder, the model keeps the one it has.
void SettingsDialog::chooseFolder()
{
    if (const std::optional<QString> folder = m_dialogs.chooseFolder(this))
        m_model.setExportFolder(*folder);
}

} // namespace korvis::ui
