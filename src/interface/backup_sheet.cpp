#include "interface/backup_sheet.h"

#include <algorithm>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "interface/backup_row.h"
#include "interface/backup_sheet_text.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/progress_line.h"
#include "interface/kit/sheet_group.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"

using namespace Qt::StringLiterals;

namespace korvis::ui {

using backup::BackupErrorKind;
using backup::BackupException;
using backup::DeviceBackup;

namespace {

constexpr int sheetWidth = 560;
constexpr int sheetHeight = 600;
constexpr double lineHeight = 1.45;

const QString introText =
    u"Korvis Export reads the SMS database inside a local backup of an iPhone and leaves the "
    "backup as it is. Messages kept only in iCloud are not in backups."_s;
const QString passwordText =
    u"This backup is encrypted. Type the password chosen when its encryption was turned on; it "
    "unlocks the backup for this reading only and is kept nowhere."_s;
const QString plainText = u"Not encrypted: it opens without a password."_s;
const QString readingText = u"Reading the SMS database…"_s;

TextStyle captionStyle(const LedgerPalette &palette)
{
    return {uiFont(12), palette.inkMuted};
}

// A group's body: the group's full width, so that its texts wrap at the box's edge.
QWidget *groupBody(QVBoxLayout *&column)
{
    auto *body = new QWidget;
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column = bare(new QVBoxLayout(body));
    return body;
}

QString sameFolder(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The errors that belong to a try with a password, shown under its field rather than as the
// reason the backup cannot be read.
bool isPasswordError(BackupErrorKind kind)
{
    return kind == BackupErrorKind::wrongPassword || kind == BackupErrorKind::passwordNeeded;
}

} // namespace

BackupSheet::BackupSheet(AppModel &model, NativeDialogs &dialogs, Start start, QWidget *parent)
    : SheetDialog(u"Open phone backup"_s, new QScrollArea, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_start(std::move(start))
    , m_scroll(findChild<QScrollArea *>()) // the content handed to the frame above
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { rebuild(true); });
    connect(&m_opening, &BackupOpening::progressed, this, &BackupSheet::progressed);
    connect(&m_opening, &BackupOpening::opened, this, &BackupSheet::sourceOpened);
    connect(&m_opening, &BackupOpening::failed, this, &BackupSheet::openFailed);

    if (m_start.folder)
        m_folders.append(*m_start.folder);
    list();
    pickStart();
    rebuild();
}

void BackupSheet::done(int result)
{
    m_closed = true;
    m_opening.cancel();
    SheetDialog::done(result);
}

void BackupSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    if (m_shown || m_closed)
        return;
    m_shown = true;
    // A backup named at the start opens as a click on it would open it.
    if (m_selected && !m_selected->problemKind && !m_selected->encrypted)
        openSelected(backup::Incomplete::refuse);
    else if (m_password)
        m_password->setFocus();
}

QList<BackupRow *> BackupSheet::rows() const
{
    return m_rows;
}

QLineEdit *BackupSheet::passwordField() const
{
    return m_password;
}

QString BackupSheet::explanation() const
{
    return m_explanation ? m_explanation->paragraph() : QString();
}

QString BackupSheet::errorText() const
{
    return m_error ? m_error->paragraph() : QString();
}

BarButton *BackupSheet::button(const QString &label) const
{
    QWidget *content = m_scroll->widget();
    for (BarButton *button : content->findChildren<BarButton *>())
        if (button->label() == label)
            return button;
    return nullptr;
}

void BackupSheet::list()
{
    m_backups.clear();
    m_notes.clear();
    QSet<QString> seen;
    const auto add = [&](const QList<DeviceBackup> &found) {
        for (const DeviceBackup &backup : found) {
            const QString key = sameFolder(backup.folder);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            m_backups.append(backup);
        }
    };
    for (const QString &root : m_start.roots) {
        try {
            add(backup::findBackups(root));
        } catch (const std::exception &) {
            // An empty or unreadable standard folder: the explanation of where backups come
            // from covers it when nothing else is found.
        }
    }
    for (const QString &folder : m_folders) {
        try {
            add(backup::findBackups(folder));
        } catch (const BackupException &error) {
            m_notes.append(error.message());
        } catch (const std::exception &error) {
            m_notes.append(u"%1 can’t be read: %2"_s.arg(folder, QString::fromUtf8(error.what())));
        }
    }
    // The newest first, as the core lists the backups of one folder.
    std::stable_sort(m_backups.begin(), m_backups.end(),
                     [](const DeviceBackup &left, const DeviceBackup &right) {
                         if (left.lastBackup.isValid() != right.lastBackup.isValid())
                             return left.lastBackup.isValid();
                         return left.lastBackup > right.lastBackup;
                     });

    if (m_selected) {
        const QString key = sameFolder(m_selected->folder);
        m_selected.reset();
        for (const DeviceBackup &backup : m_backups)
            if (sameFolder(backup.folder) == key)
                m_selected = backup;
    }
}

void BackupSheet::pickStart()
{
    QList<DeviceBackup> candidates = m_backups;
    if (m_start.folder) {
        try {
            candidates = backup::findBackups(*m_start.folder);
        } catch (const std::exception &) {
            return; // list() has already said why
        }
        if (m_start.device.isEmpty() && candidates.size() != 1)
            return; // several devices: the user picks one
    } else if (m_start.device.isEmpty()) {
        return;
    }
    try {
        const QString key = sameFolder(backup::chooseBackup(candidates, m_start.device).folder);
        for (const DeviceBackup &backup : m_backups)
            if (sameFolder(backup.folder) == key)
                m_selected = backup;
    } catch (const BackupException &error) {
        m_notes.append(error.message());
    }
}

void BackupSheet::choose(const QString &deviceFolder)
{
    if (m_opening.isRunning())
        return;
    const QString key = sameFolder(deviceFolder);
    const auto found = std::find_if(m_backups.begin(), m_backups.end(), [&](const auto &backup) {
        return sameFolder(backup.folder) == key;
    });
    if (found == m_backups.end())
        return;
    const bool again = m_selected && sameFolder(m_selected->folder) == key;
    m_selected = *found;
    if (!m_selected->problemKind && !m_selected->encrypted) {
        openSelected(backup::Incomplete::refuse);
        return;
    }
    if (!again)
        rebuild();
    if (m_password)
        m_password->setFocus();
}

void BackupSheet::chooseFolder()
{
    if (m_opening.isRunning())
        return;
    const std::optional<QString> folder = m_dialogs.chooseFolder(this);
    if (!folder || m_closed)
        return;
    m_folders.removeAll(*folder);
    m_folders.append(*folder);
    list();
    // A folder that holds one backup selects it, ready for its password or its opening.
    try {
        const QList<DeviceBackup> found = backup::findBackups(*folder);
        if (found.size() == 1) {
            const QString key = sameFolder(found.first().folder);
            for (const DeviceBackup &backup : m_backups)
                if (sameFolder(backup.folder) == key)
                    m_selected = backup;
        }
    } catch (const std::exception &) {
        // list() has made a note of it.
    }
    rebuild();
    if (m_password)
        m_password->setFocus();
}

void BackupSheet::openSelected(backup::Incomplete incomplete)
{
    if (!m_selected || m_closed)
        return;
    m_failures.remove(sameFolder(m_selected->folder));
    m_opening.start(*m_selected, QByteArray(), incomplete);
    rebuild();
}

void BackupSheet::unlock()
{
    if (!m_selected || !m_password || m_closed || m_opening.isRunning())
        return;
    QString typed = m_password->text();
    // The field's own copy goes first, so that the one left here is the only one to wipe.
    m_password->clear();
    QByteArray password = typed.toUtf8();
    typed.fill(QChar(u'\0'));
    if (password.isEmpty())
        return;
    m_failures.remove(sameFolder(m_selected->folder));
    m_opening.start(*m_selected, std::move(password), backup::Incomplete::refuse);
    rebuild();
}

void BackupSheet::progressed()
{
    if (!m_progressLabel || !m_opening.isRunning())
        return;
    if (m_opening.step() == BackupOpening::Step::unlocking) {
        m_progressLabel->setText(unlockingText(m_opening.unlocked()));
        m_progressLine->setShare(m_opening.unlocked());
    } else {
        m_progressLabel->setText(readingText);
        m_progressLine->setShare(std::nullopt);
    }
}

void BackupSheet::sourceOpened(const MessageSource &source)
{
    if (!m_selected || m_closed)
        return;
    const DeviceBackup backup = *m_selected;
    AppModel &model = m_model; // the sheet goes once it is closed
    model.setSource(source);
    emit opened(backup);
    accept();
    model.load();
}

void BackupSheet::openFailed(const BackupOpening::Failure &failure)
{
    if (m_closed)
        return;
    if (m_selected && failure.kind != BackupErrorKind::cancelled)
        m_failures.insert(sameFolder(m_selected->folder), {failure.kind, failure.message});
    rebuild();
    if (m_password)
        m_password->setFocus();
}

std::optional<BackupSheet::Failure> BackupSheet::failureOf(const DeviceBackup &backup) const
{
    const auto found = m_failures.constFind(sameFolder(backup.folder));
    if (found == m_failures.constEnd())
        return std::nullopt;
    return *found;
}

QString BackupSheet::rowReason(const DeviceBackup &backup) const
{
    if (backup.problemKind)
        return backup.problem;
    const std::optional<Failure> failure = failureOf(backup);
    // A wrong password and an incomplete backup are answered in the box below the list.
    if (!failure || isPasswordError(failure->kind) || failure->kind == BackupErrorKind::incomplete)
        return QString();
    return failure->message;
}

void BackupSheet::rebuild(bool keepTyped)
{
    const LedgerPalette &palette = ledger();
    QString typed = keepTyped && m_password ? m_password->text() : QString();
    m_rows.clear();
    m_password = nullptr;
    m_explanation = nullptr;
    m_error = nullptr;
    m_progressLabel = nullptr;
    m_progressLine = nullptr;
    m_chooseFolder = nullptr;

    // Painted by itself: the style sheet style resets the palette of a scroll area's content.
    auto *content = new Surface(palette.canvas);
    QVBoxLayout *column = bare(new QVBoxLayout(content));
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new ParagraphLabel(introText, captionStyle(palette), lineHeight));
    column->addSpacing(16);
    column->addWidget(backupList());
    if (QWidget *box = selectedBox()) {
        column->addSpacing(16);
        column->addWidget(box);
    }
    column->addStretch();
    if (m_password && !typed.isEmpty()) {
        m_password->setText(typed);
        typed.fill(QChar(u'\0'));
    }

    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The old content may hold the very button whose click led here: it goes once the click
    // is over.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // What asks for the next step stays in sight below a long list.
    QWidget *focus = m_error ? static_cast<QWidget *>(m_error) : m_password.data();
    if (focus) {
        content->adjustSize();
        m_scroll->ensureWidgetVisible(focus, 0, 16);
    }
}

QWidget *BackupSheet::backupList()
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);
    if (m_backups.isEmpty()) {
        column->addWidget(
            styledLabel(u"No phone backups found"_s, {uiFont(12.5, 600), palette.ink}));
        column->addSpacing(4);
        m_explanation =
            new ParagraphLabel(noBackupsText(m_system), captionStyle(palette), lineHeight);
        column->addWidget(m_explanation);
    }
    const bool busy = m_opening.isRunning();
    for (const DeviceBackup &backup : m_backups) {
        auto *row = new BackupRow(backup, rowReason(backup));
        const bool selected =
            m_selected && sameFolder(m_selected->folder) == sameFolder(backup.folder);
        row->setSelected(selected);
        row->setEnabled(!busy || selected);
        const QString folder = backup.folder;
        connect(row, &BackupRow::clicked, this, [this, folder] { choose(folder); });
        column->addWidget(row);
        if (&backup != &m_backups.constLast())
            column->addSpacing(2);
        m_rows.append(row);
    }
    for (const QString &note : std::as_const(m_notes)) {
        column->addSpacing(8);
        column->addWidget(new ParagraphLabel(note, {uiFont(11.5), palette.caution}, 1.4));
    }
    column->addSpacing(12);
    m_chooseFolder = new BarButton(u"Choose folder…"_s, {.icon = Icon::folder});
    m_chooseFolder->setEnabled(!busy);
    connect(m_chooseFolder, &BarButton::clicked, this, &BackupSheet::chooseFolder);
    column->addWidget(m_chooseFolder, 0, Qt::AlignLeft);
    return new SheetGroup(u"Device backups"_s, {body});
}

QWidget *BackupSheet::selectedBox()
{
    if (!m_selected || m_selected->problemKind)
        return nullptr;
    QWidget *box = nullptr;
    const std::optional<Failure> failure = failureOf(*m_selected);
    if (m_opening.isRunning())
        box = progressBox();
    else if (failure && failure->kind == BackupErrorKind::incomplete)
        box = incompleteBox(*failure);
    else if (m_selected->encrypted)
        box = passwordBox(failure && isPasswordError(failure->kind) ? failure : std::nullopt);
    else
        box = plainBox(failure.has_value());
    const QString name = m_selected->deviceName.isEmpty() ? m_selected->id : m_selected->deviceName;
    return new SheetGroup(name, {box});
}

QWidget *BackupSheet::progressBox()
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);
    m_progressLabel = styledLabel(QString(), {uiFont(12.5), palette.ink});
    m_progressLine = new ProgressLine;
    column->addWidget(m_progressLabel);
    column->addSpacing(8);
    column->addWidget(m_progressLine);
    column->addSpacing(12);
    auto *cancel = new BarButton(u"Cancel"_s);
    connect(cancel, &BarButton::clicked, this, [this] {
        m_opening.cancel();
        rebuild();
        if (m_password)
            m_password->setFocus();
    });
    column->addWidget(cancel, 0, Qt::AlignLeft);
    progressed();
    return body;
}

QWidget *BackupSheet::passwordBox(const std::optional<Failure> &failure)
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);
    column->addWidget(new ParagraphLabel(passwordText, captionStyle(palette), lineHeight));
    column->addSpacing(12);

    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"Backup password"_s);
    m_password->setAccessibleName(u"Backup password"_s);
    m_password->setFixedHeight(24);
    m_password->setFont(uiFont(12));
    const QColor frame = failure ? palette.negative : palette.hairline;
    m_password->setStyleSheet(
        u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
        " padding: 0px 6px; }"
        "QLineEdit:focus { border-color: %4; }"_s.arg(
            palette.canvas.name(), palette.ink.name(), frame.name(),
            failure ? palette.negative.name() : palette.border.name()));
    auto *unlockButton = new BarButton(u"Unlock"_s, {.primary = true});
    unlockButton->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, unlockButton,
            [unlockButton](const QString &text) { unlockButton->setEnabled(!text.isEmpty()); });
    connect(m_password, &QLineEdit::returnPressed, this, &BackupSheet::unlock);
    connect(unlockButton, &BarButton::clicked, this, &BackupSheet::unlock);
    auto *row = bare(new QHBoxLayout);
    row->addWidget(m_password, 1);
    row->addSpacing(8);
    row->addWidget(unlockButton);
    column->addLayout(row);
    if (failure) {
        column->addSpacing(8);
        m_error = new ParagraphLabel(failure->message, {uiFont(12), palette.negative}, 1.4);
        m_error->setObjectName(u"passwordError"_s);
        column->addWidget(m_error);
    }
    return body;
}

QWidget *BackupSheet::incompleteBox(const Failure &failure)
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);
    m_error = new ParagraphLabel(failure.message, {uiFont(12.5), palette.ink}, lineHeight);
    column->addWidget(m_error);
    column->addSpacing(12);
    auto *read = new BarButton(u"Read anyway"_s, {.primary = true});
    connect(read, &BarButton::clicked, this, [this] { openSelected(backup::Incomplete::read); });
    column->addWidget(read, 0, Qt::AlignLeft);
    return body;
}

QWidget *BackupSheet::plainBox(bool tried)
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);
    column->addWidget(new ParagraphLabel(plainText, captionStyle(palette), lineHeight));
    column->addSpacing(12);
    auto *openButton = new BarButton(tried ? u"Try again"_s : u"Open"_s, {.primary = true});
    connect(openButton, &BarButton::clicked, this,
            [this] { openSelected(backup::Incomplete::refuse); });
    column->addWidget(openButton, 0, Qt::AlignLeft);
    return body;
}

} // namespace korvis::ui
