#include "interface/empty_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QStackedLayout>

#include "app/app_model.h"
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
    buildPanes();
    connect(&model, &AppModel::activityChanged, this, &EmptyState::showActivity);
}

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

void EmptyState::setHostSystem(HostSystem system)
{
    m_system = system;
    buildPanes();
}

EmptyPane *EmptyState::pane() const
{
    return static_cast<EmptyPane *>(m_pages->currentWidget());
}

void EmptyState::buildPanes()
{
    const auto load = [this] { m_model.load(); };
    const auto button = [this](const QString &label, bool primary,
                               const std::function<void()> &action) {
        auto *created = new BarButton(label, {.primary = primary});
        if (action)
            connect(created, &BarButton::clicked, this, action);
        else
            created->setEnabled(false);
        return created;
    };
    for (EmptyPane *old : {m_failed, m_needsAccess, m_busy, m_waiting}) {
        if (old) {
            m_pages->removeWidget(old);
            old->deleteLater();
        }
    }

    const QString &waitingText = m_system == HostSystem::macOS ? notReadText : notReadBackupText;
    m_failed = new EmptyPane(QStringLiteral("The scan stopped"), QString(),
                             {button(QStringLiteral("Try again"), true, load)});
    const auto open = [this] { m_opener(QFileInfo(m_model.databasePath()).absolutePath()); };
    m_needsAccess = new EmptyPane(
        QStringLiteral("Korvis Export cannot read chat.db"),
        QStringLiteral("macOS keeps forwarded messages behind Full Disk Access. Grant it to "
                       "this app in System Settings, then load again. A debug build counts "
                       "as a separate app from an installed one."),
        {button(QStringLiteral("Open System Settings"), true, open),
         button(QStringLiteral("Load"), false, load)});
    m_busy =
        new EmptyPane(notReadTitle, waitingText, {button(QStringLiteral("Reading…"), true, {})});
    const auto read = [this] { m_reader(); };
    const auto openBackup = [this] { emit openBackupRequested(); };
    const QString readLabel = QStringLiteral("Read chat.db");
    const QString backupLabel = QStringLiteral("Open phone backup…");
    m_waiting = new EmptyPane(notReadTitle, waitingText,
                              m_system == HostSystem::macOS
                                  ? QList<QWidget *>{button(readLabel, true, read),
                                                     button(backupLabel, false, openBackup)}
                                  : QList<QWidget *>{button(backupLabel, true, openBackup),
                                                     button(readLabel, false, read)});
    for (EmptyPane *pane : {m_failed, m_needsAccess, m_busy, m_waiting})
        m_pages->addWidget(pane);
    showActivity();
}

void EmptyState::showActivity()
{
    const Activity &activity = m_model.activity();
    if (const auto *failed = std::get_if<FailedActivity>(&activity)) {
        m_failed->setBody(failed->message);
        m_pages->setCurrentWidget(m_failed);
    } else if (std::holds_alternative<NeedsAccessActivity>(activity)) {
        m_pages->setCurrentWidget(m_needsAccess);
    } else {
        m_pages->setCurrentWidget(isBusy(activity) ? m_busy : m_waiting);
    }
}

} // namespace korvis::ui
