#include "interface/empty_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStackedLayout>
#include <QUrl>

#include "app/app_model.h"
#include "app/source_name.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"

namespace korvis::ui {

namespace {

const QString notReadTitle = QStringLiteral("No messages read yet");
const QString notReadText = QStringLiteral(
    "Read the bank SMS your iPhone forwarded to this Mac, parse them with Korvis’ own rules, "
    "and check them before they reach your phone.");

// Where no Mac forwards the phone's SMS, its local backup is where they are.
const QString notReadBackupText = QStringLiteral(
    "Read the bank SMS from your iPhone’s local backup, parse them with Korvis’ own rules, "
    "and check them before they reach your phone.");

// Where no Mac keeps chat.db, the two sources that can stand in for it.
const QString chatDbMissingTitle = QStringLiteral("No chat.db on this computer");
const QString chatDbMissingText = QStringLiteral(
    "Korvis Export looked for it at %1. Messages keeps chat.db on a Mac; here, read your "
    "iPhone’s local backup, or a chat.db or sms.db copied to this computer.");

} // namespace

EmptyState::EmptyState(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedLayout(this))
    , m_reader([this] { m_model.load(); })
{
    // It shares the ledger's place, whose width the window decides: the row of two source
    // buttons must not hold the window wider than the ledger needs.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The signal reports only later changes, so the present activity is shown by hand; this also
    // gives pane() a page from the start.
    showActivity();
    connect(&model, &AppModel::activityChanged, this, &EmptyState::showActivity);
}

// The folder is used only off macOS, where the settings pane is reached without it.
void EmptyState::openFullDiskAccess([[maybe_unused]] const QString &databaseFolder)
{
#ifdef Q_OS_MACOS
    QProcess::startDetached(
        QStringLiteral("open"),
        {QStringLiteral(
            "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(databaseFolder));
#endif
}

void EmptyState::setDatabaseSource(const QString &name, bool named)
{
    if (name == m_databaseName && named == m_databaseNamed)
        return;
    m_databaseName = name;
    m_databaseNamed = named;
    dropPanes();
    showActivity();
}

void EmptyState::setHostSystem(HostSystem system)
{
    // The platform must be set before the panes are made again, as their texts and button order
    // read it.
    m_system = system;
    dropPanes();
    showActivity();
}

EmptyPane *EmptyState::pane() const
{
    // The cast holds because made() is the only place that adds pages, and it adds nothing but
    // EmptyPane.
    return static_cast<EmptyPane *>(m_pages->currentWidget());
}

void EmptyState::dropPanes()
{
    for (EmptyPane **pane : {&m_failed, &m_chatDbMissing, &m_needsAccess, &m_busy, &m_waiting}) {
        if (*pane) {
            m_pages->removeWidget(*pane);
            (*pane)->deleteLater();
            *pane = nullptr;
        }
    }
}

void EmptyState::showActivity()
{
    const Activity &activity = m_model.activity();
    if (const auto *failed = std::get_if<FailedActivity>(&activity)) {
        const bool noChatDbHere = failed->chatDbMissing && m_system != HostSystem::macOS;
        EmptyPane *pane = noChatDbHere ? chatDbMissingPane() : failedPane();
        pane->setBody(noChatDbHere ? chatDbMissingText.arg(m_model.databasePath())
                                   : failed->message);
        m_pages->setCurrentWidget(pane);
    } else if (std::holds_alternative<NeedsAccessActivity>(activity)) {
        m_pages->setCurrentWidget(needsAccessPane());
    } else {
        m_pages->setCurrentWidget(isBusy(activity) ? busyPane() : waitingPane());
    }
}

QWidget *EmptyState::paneButton(const QString &label, bool primary,
                                const std::function<void()> &action)
{
    auto *button = new BarButton(label, {.primary = primary});
    // An empty std::function tests false; busyPane() passes {} to get a button that only displays
    // a state.
    if (action)
        connect(button, &BarButton::clicked, this, action);
    else
        button->setEnabled(false);
    return button;
}

// Takes the member by reference, so the new pane is stored in it and the next call returns the
// same one.
EmptyPane *EmptyState::made(EmptyPane *&pane, const std::function<EmptyPane *()> &make)
{
    if (!pane) {
        pane = make();
        m_pages->addWidget(pane);
    }
    return pane;
}

const QString &EmptyState::waitingText() const
{
    // The busy and waiting panes share this text and their title, so starting a read changes only
    // the buttons.
    return m_system == HostSystem::macOS ? notReadText : notReadBackupText;
}

EmptyPane *EmptyState::failedPane()
{
    return made(m_failed, [this] {
        return new EmptyPane(
            QStringLiteral("The scan stopped"), QString(),
            {paneButton(QStringLiteral("Try again"), true, [this] { m_model.load(); })});
    });
}

EmptyPane *EmptyState::chatDbMissingPane()
{
    return made(m_chatDbMissing, [this] {
        return new EmptyPane(
            chatDbMissingTitle, QString(),
            {openBackupButton(true), openDatabaseFileButton(),
             paneButton(QStringLiteral("Try again"), false, [this] { m_model.load(); })});
    });
}

QWidget *EmptyState::openBackupButton(bool primary)
{
    return paneButton(QStringLiteral("Open phone backup…"), primary,
                      [this] { emit openBackupRequested(); });
}

QWidget *EmptyState::openDatabaseFileButton()
{
    return paneButton(QStringLiteral("Open database file…"), false,
                      [this] { emit openDatabaseFileRequested(); });
}

EmptyPane *EmptyState::needsAccessPane()
{
    return made(m_needsAccess, [this] {
        // The opener gets the folder, not the file: /a/b/chat.db gives /a/b. Opener and path are
        // read at the click, so a later setOpener() still takes effect.
        const auto open = [this] { m_opener(QFileInfo(m_model.databasePath()).absolutePath()); };
        return new EmptyPane(
            QStringLiteral("Korvis Export cannot read chat.db"),
            QStringLiteral("macOS keeps forwarded messages behind Full Disk Access. Grant it to "
                           "this app in System Settings, then load again. A debug build counts "
                           "as a separate app from an installed one."),
            {paneButton(QStringLiteral("Open System Settings"), true, open),
             paneButton(QStringLiteral("Load"), false, [this] { m_model.load(); })});
    });
}

EmptyPane *EmptyState::busyPane()
{
    return made(m_busy, [this] {
        return new EmptyPane(notReadTitle, waitingText(),
                             {paneButton(QStringLiteral("Reading…"), true, {})});
    });
}

EmptyPane *EmptyState::waitingPane()
{
    return made(m_waiting, [this] {
        const auto read = [this] { m_reader(); };
        const QString label = readLabel(m_databaseName);
        // chat.db comes first where it can be; a database the user named, wherever they are.
        return new EmptyPane(
            notReadTitle, waitingText(),
            m_system == HostSystem::macOS || m_databaseNamed
                ? QList<QWidget *>{paneButton(label, true, read), openBackupButton(false),
                                   openDatabaseFileButton()}
                : QList<QWidget *>{openBackupButton(true), openDatabaseFileButton(),
                                   paneButton(label, false, read)});
    });
}

} // namespace korvis::ui
