#include "interface/backup_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "interface/backup_row.h"
#include "interface/backup_sheet_text.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/progress_line.h"
#include "interface/kit/sheet_frame.h"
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
constexpr double noteLineHeight = 1.4;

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

TextStyle noteStyle(const LedgerPalette &palette)
{
    return {uiFont(11.5), palette.caution};
}

// A group's body: the group's full width, so that its texts wrap at the box's edge.
QWidget *groupBody(QVBoxLayout *&column)
{
    auto *body = new QWidget;
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column = bare(new QVBoxLayout(body));
    return body;
}

// A page of the selected backup's box that opens with `text`, what it asks for below it.
QWidget *pageOpeningWith(ParagraphLabel *text, QVBoxLayout *&column)
{
    QWidget *page = groupBody(column);
    column->addWidget(text);
    column->addSpacing(12);
    return page;
}

// A part of a column shown only at times, with the gap above it, which goes with it.
QWidget *spacedBox(int gap, QVBoxLayout *&column)
{
    auto *box = new QWidget;
    column = bare(new QVBoxLayout(box));
    column->setContentsMargins(0, gap, 0, 0);
    return box;
}

// The errors that belong to a try with a password, shown under its field rather than as the
// reason the backup cannot be read.
bool isPasswordError(BackupErrorKind kind)
{
    return kind == BackupErrorKind::wrongPassword || kind == BackupErrorKind::passwordNeeded;
}

QString displayedName(const DeviceBackup &backup)
{
    return backup.deviceName.isEmpty() ? backup.id : backup.deviceName;
}

} // namespace

BackupSheet::BackupSheet(AppModel &model, NativeDialogs &dialogs, Start start, QWidget *parent,
                         BackupOpening::Unlock unlock)
    : SheetDialog(u"Open phone backup"_s, new QScrollArea, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_start(std::move(start))
    , m_scroll(findChild<QScrollArea *>()) // the content handed to the frame above
    , m_opening(std::move(unlock))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Painted by itself: the style sheet style resets the palette of a scroll area's content.
    m_content = new Surface(ledger().canvas);
    QVBoxLayout *column = bare(new QVBoxLayout(m_content));
    column->setContentsMargins(16, 16, 16, 16);
    m_intro = new ParagraphLabel(introText, {}, lineHeight);
    column->addWidget(m_intro);
    column->addSpacing(16);
    column->addWidget(makeListGroup());
    column->addWidget(makeSelectedGroup());
    column->addStretch();
    m_scroll->setWidget(m_content);

    connect(&Appearance::instance(), &Appearance::changed, this, &BackupSheet::fill);
    connect(&m_opening, &BackupOpening::progressed, this, &BackupSheet::progressed);
    connect(&m_opening, &BackupOpening::opened, this, &BackupSheet::sourceOpened);
    connect(&m_opening, &BackupOpening::failed, this, &BackupSheet::openFailed);

    m_folders = m_start.chosenFolders;
    if (m_start.folder) {
        m_folders.removeAll(*m_start.folder);
        m_folders.append(*m_start.folder);
    }
    list();
    try {
        select(startingBackup(m_list, m_start.folder, m_start.device));
    } catch (const BackupException &error) {
        m_list.notes.append(error.message());
    }
    fillList();
    fill();
}

// Accepting and rejecting the dialog both end here. The flag is set before cancelling, so a signal
// from the opening that still arrives finds the sheet closed and is ignored.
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
        openSelected(Incomplete::refuse);
    else
        focusPassword();
}

bool BackupSheet::shows(const QWidget *widget) const
{
    return widget->isVisibleTo(m_content);
}

QLineEdit *BackupSheet::passwordField() const
{
    return shows(m_password) ? m_password : nullptr;
}

QString BackupSheet::explanation() const
{
    return shows(m_explanation) ? m_explanation->paragraph() : QString();
}

QString BackupSheet::errorText() const
{
    if (shows(m_passwordError))
        return m_passwordError->paragraph();
    if (shows(m_incompleteText))
        return m_incompleteText->paragraph();
    return QString();
}

QLabel *BackupSheet::progressLabel() const
{
    return shows(m_progressLabel) ? m_progressLabel : nullptr;
}

ProgressLine *BackupSheet::progressLine() const
{
    return shows(m_progressLine) ? m_progressLine : nullptr;
}

BarButton *BackupSheet::button(const QString &label) const
{
    for (BarButton *button : m_content->findChildren<BarButton *>())
        if (button->label() == label && shows(button))
            return button;
    return nullptr;
}

void BackupSheet::focusPassword()
{
    if (shows(m_password))
        m_password->setFocus();
}

void BackupSheet::list()
{
    m_list = listBackups(m_start.roots, m_folders);
    select(m_selected ? std::optional(m_selected->folder) : std::nullopt);
}

void BackupSheet::select(const std::optional<QString> &deviceFolder)
{
    std::optional<DeviceBackup> chosen =
        deviceFolder ? m_list.find(*deviceFolder) : std::optional<DeviceBackup>();
    // A password typed for one backup is no use to another.
    if (!chosen || !m_selected || !isSameFolder(chosen->folder, m_selected->folder))
        m_password->clear();
    m_selected = std::move(chosen);
}

void BackupSheet::choose(const QString &deviceFolder)
{
    if (m_opening.isRunning() || !m_list.find(deviceFolder))
        return;
    select(deviceFolder);
    if (!m_selected->problemKind && !m_selected->encrypted) {
        openSelected(Incomplete::refuse);
        return;
    }
    fill();
    focusPassword();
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
    emit folderChosen(*folder);
    list();
    // A folder that holds one backup selects it, ready for its password or its opening.
    if (const std::optional<QString> only = onlyBackupIn(*folder))
        select(only);
    fillList();
    fill();
    focusPassword();
}

void BackupSheet::openSelected(Incomplete incomplete)
{
    if (!m_selected || m_closed)
        return;
    m_failures.remove(m_selected->folder);
    m_opening.start(*m_selected, QByteArray(), incomplete);
    fill();
}

void BackupSheet::unlock()
{
    if (!m_selected || !shows(m_password) || m_closed || m_opening.isRunning())
        return;
    QString typed = m_password->text();
    // The field's own copy goes first, so that the one left here is the only one to wipe.
    m_password->clear();
    QByteArray password = typed.toUtf8();
    typed.fill(QChar(u'\0'));
    if (password.isEmpty())
        return;
    m_failures.remove(m_selected->folder);
    m_opening.start(*m_selected, std::move(password), Incomplete::refuse);
    fill();
}

void BackupSheet::cancel()
{
    m_opening.cancel();
    fill();
    focusPassword();
}

void BackupSheet::sourceOpened(const MessageSource &source)
{
    if (!m_selected || m_closed)
        return;
    // Copied, so that the receivers of opened() get a value that doesn't depend on the sheet's
    // selection.
    const DeviceBackup backup = *m_selected;
    AppModel &model = m_model; // the sheet goes once it is closed
    // The model has its source before opened() is emitted, and loading starts last, once the sheet
    // has been closed. After accept() no member may be touched, which is why load() goes through
    // the local reference.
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
        m_failures.insert(m_selected->folder, {failure.kind, failure.message});
    fill();
    focusPassword();
}

std::optional<BackupSheet::Failure> BackupSheet::failureOf(const DeviceBackup &backup) const
{
    const auto found = m_failures.constFind(backup.folder);
    if (found == m_failures.constEnd())
        return std::nullopt;
    return *found;
}

QString BackupSheet::rowReason(const DeviceBackup &backup) const
{
    // A problem found while listing comes before a failed try, as such a backup gets no box below
    // the list.
    if (backup.problemKind)
        return backup.problem;
    const std::optional<Failure> failure = failureOf(backup);
    // A wrong password and an incomplete backup are answered in the box below the list.
    if (!failure || isPasswordError(failure->kind) || failure->kind == BackupErrorKind::incomplete)
        return QString();
    return failure->message;
}

BackupSheet::Page BackupSheet::page() const
{
    if (!m_selected || m_selected->problemKind)
        return Page::none;
    const std::optional<Failure> failure = failureOf(*m_selected);
    if (m_opening.isRunning())
        return Page::progress;
    if (failure && failure->kind == BackupErrorKind::incomplete)
        return Page::incomplete;
    return m_selected->encrypted ? Page::password : Page::plain;
}

QWidget *BackupSheet::makeListGroup()
{
    QVBoxLayout *column = nullptr;
    QWidget *body = groupBody(column);

    QVBoxLayout *noBackups = nullptr;
    m_noBackups = spacedBox(0, noBackups);
    m_noBackupsTitle = new QLabel(u"No phone backups found"_s);
    m_noBackupsTitle->setTextFormat(Qt::PlainText);
    noBackups->addWidget(m_noBackupsTitle);
    noBackups->addSpacing(4);
    m_explanation = new ParagraphLabel(noBackupsText(m_system), {}, lineHeight);
    noBackups->addWidget(m_explanation);
    column->addWidget(m_noBackups);

    m_rowsBox = spacedBox(0, m_rowsColumn);
    column->addWidget(m_rowsBox);
    m_notesBox = spacedBox(0, m_notesColumn);
    column->addWidget(m_notesBox);

    column->addSpacing(12);
    m_chooseFolder = new BarButton(u"Choose folder…"_s, {.icon = Icon::folder});
    connect(m_chooseFolder, &BarButton::clicked, this, &BackupSheet::chooseFolder);
    column->addWidget(m_chooseFolder, 0, Qt::AlignLeft);
    return new SheetGroup(u"Device backups"_s, {body});
}

QWidget *BackupSheet::makeSelectedGroup()
{
    QVBoxLayout *column = nullptr;
    m_selectedArea = spacedBox(16, column);
    m_selectedGroup = new SheetGroup(
        QString(), {makeProgressPage(), makeIncompletePage(), makePasswordPage(), makePlainPage()});
    column->addWidget(m_selectedGroup);
    return m_selectedArea;
}

QWidget *BackupSheet::makeProgressPage()
{
    QVBoxLayout *column = nullptr;
    m_progressPage = groupBody(column);
    m_progressLabel = new QLabel;
    m_progressLabel->setContentsMargins(0, 0, 0, 0);
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressLine = new ProgressLine;
    column->addWidget(m_progressLabel);
    column->addSpacing(8);
    column->addWidget(m_progressLine);
    column->addSpacing(12);
    auto *cancelButton = new BarButton(u"Cancel"_s);
    connect(cancelButton, &BarButton::clicked, this, &BackupSheet::cancel);
    column->addWidget(cancelButton, 0, Qt::AlignLeft);
    return m_progressPage;
}

QWidget *BackupSheet::makeIncompletePage()
{
    QVBoxLayout *column = nullptr;
    m_incompleteText = new ParagraphLabel(QString(), {}, lineHeight);
    m_incompletePage = pageOpeningWith(m_incompleteText, column);
    auto *read = new BarButton(u"Read anyway"_s, {.primary = true});
    connect(read, &BarButton::clicked, this, [this] { openSelected(Incomplete::read); });
    column->addWidget(read, 0, Qt::AlignLeft);
    return m_incompletePage;
}

QWidget *BackupSheet::makePasswordPage()
{
    QVBoxLayout *column = nullptr;
    m_passwordText = new ParagraphLabel(passwordText, {}, lineHeight);
    m_passwordPage = pageOpeningWith(m_passwordText, column);

    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"Backup password"_s);
    m_password->setAccessibleName(u"Backup password"_s);
    m_password->setFixedHeight(24);
    m_password->setFont(uiFont(12));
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

    QVBoxLayout *error = nullptr;
    m_passwordErrorBox = spacedBox(8, error);
    m_passwordError = new ParagraphLabel(QString(), {}, noteLineHeight);
    m_passwordError->setObjectName(u"passwordError"_s);
    error->addWidget(m_passwordError);
    column->addWidget(m_passwordErrorBox);
    return m_passwordPage;
}

QWidget *BackupSheet::makePlainPage()
{
    QVBoxLayout *column = nullptr;
    m_plainText = new ParagraphLabel(plainText, {}, lineHeight);
    m_plainPage = pageOpeningWith(m_plainText, column);
    m_openButton = new BarButton(u"Open"_s, {.primary = true});
    connect(m_openButton, &BarButton::clicked, this, [this] { openSelected(Incomplete::refuse); });
    column->addWidget(m_openButton, 0, Qt::AlignLeft);
    return m_plainPage;
}

void BackupSheet::progressed()
{
    if (page() == m_shownPage)
        showProgress();
    else
        fill();
}

void BackupSheet::showProgress()
{
    if (m_opening.step() == BackupOpening::Step::unlocking) {
        m_progressLabel->setText(unlockingText(m_opening.unlocked()));
        m_progressLine->setShare(m_opening.unlocked());
    } else {
        m_progressLabel->setText(readingText);
        m_progressLine->setShare(std::nullopt);
    }
}

void BackupSheet::fillList()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    while (QLayoutItem *item = m_rowsColumn->takeAt(0))
        delete item;
    for (const DeviceBackup &backup : std::as_const(m_list.backups)) {
        if (!m_rows.isEmpty())
            m_rowsColumn->addSpacing(2);
        auto *row = new BackupRow(backup, rowReason(backup));
        const QString folder = backup.folder;
        connect(row, &BackupRow::clicked, this, [this, folder] { choose(folder); });
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    m_rowsBox->setVisible(!m_rows.isEmpty());

    qDeleteAll(m_noteLabels);
    m_noteLabels.clear();
    while (QLayoutItem *item = m_notesColumn->takeAt(0))
        delete item;
    for (const QString &note : std::as_const(m_list.notes)) {
        m_notesColumn->addSpacing(8);
        auto *label = new ParagraphLabel(note, noteStyle(ledger()), noteLineHeight);
        m_notesColumn->addWidget(label);
        m_noteLabels.append(label);
    }
    m_notesBox->setVisible(!m_noteLabels.isEmpty());
}

void BackupSheet::fill()
{
    const LedgerPalette &palette = ledger();
    m_content->setFill(palette.canvas);
    applyStyle(m_intro, captionStyle(palette));

    const bool busy = m_opening.isRunning();
    m_noBackups->setVisible(m_list.backups.isEmpty());
    applyStyle(m_noBackupsTitle, {uiFont(12.5, 600), palette.ink});
    applyStyle(m_explanation, captionStyle(palette));
    for (BackupRow *row : std::as_const(m_rows)) {
        const bool selected = m_selected && isSameFolder(m_selected->folder, row->backup().folder);
        row->setSelected(selected);
        row->setEnabled(!busy || selected);
        row->setReason(rowReason(row->backup()));
    }
    for (ParagraphLabel *label : std::as_const(m_noteLabels))
        applyStyle(label, noteStyle(palette));
    m_chooseFolder->setEnabled(!busy);

    const Page shown = page();
    m_shownPage = shown;
    QWidget *focused = QApplication::focusWidget();
    const bool focusInContent = focused && m_content->isAncestorOf(focused);
    m_selectedArea->setVisible(shown != Page::none);
    if (m_selected)
        m_selectedGroup->setTitle(displayedName(*m_selected));
    m_progressPage->setVisible(shown == Page::progress);
    m_incompletePage->setVisible(shown == Page::incomplete);
    m_passwordPage->setVisible(shown == Page::password);
    m_plainPage->setVisible(shown == Page::plain);
    // The focus of a page that goes moves on to Done, as a Tab would, rather than to whatever
    // follows the page in the order of tabs; its ring says where the keys go now.
    if (focusInContent && !shows(focused))
        frame()->doneButton()->setFocus(Qt::TabFocusReason);
    const std::optional<Failure> failure =
        m_selected ? failureOf(*m_selected) : std::optional<Failure>();

    applyStyle(m_progressLabel, {uiFont(12.5), palette.ink});
    showProgress();

    applyStyle(m_incompleteText, {uiFont(12.5), palette.ink});
    m_incompleteText->setParagraph(shown == Page::incomplete ? failure->message : QString());

    const std::optional<Failure> passwordFailure =
        failure && isPasswordError(failure->kind) ? failure : std::nullopt;
    applyStyle(m_passwordText, captionStyle(palette));
    const QColor frame = passwordFailure ? palette.negative : palette.hairline;
    const QString fieldStyle =
        u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
        " padding: 0px 6px; }"
        "QLineEdit:focus { border-color: %4; }"_s.arg(
            palette.canvas.name(), palette.ink.name(), frame.name(),
            passwordFailure ? palette.negative.name() : palette.border.name());
    if (m_password->styleSheet() != fieldStyle)
        m_password->setStyleSheet(fieldStyle);
    m_passwordErrorBox->setVisible(passwordFailure.has_value());
    m_passwordError->setParagraph(passwordFailure ? passwordFailure->message : QString());
    applyStyle(m_passwordError, {uiFont(12), palette.negative});

    applyStyle(m_plainText, captionStyle(palette));
    m_openButton->setLabel(failure ? u"Try again"_s : u"Open"_s);

    // What asks for the next step stays in sight below a long list.
    QWidget *next = nullptr;
    for (QWidget *asking :
         std::initializer_list<QWidget *>{m_passwordError, m_incompleteText, m_password})
        if (!next && shows(asking))
            next = asking;
    if (next) {
        m_content->adjustSize();
        m_scroll->ensureWidgetVisible(next, 0, 16);
    }
}

} // namespace korvis::ui
