#include "interface/empty_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"

namespace korvis::ui {

namespace {

const QString notReadTitle = QStringLiteral("No messages read yet");
const QString notReadText = QStringLiteral(
    "Read the bank SMS your iPhone forwarded to this Mac, parse them with Korvis’ own rules, "
    "and check them before they reach your phone.");

} // namespace

EmptyState::EmptyState(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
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

void EmptyState::refresh()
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

    const Activity &activity = m_model.activity();
    EmptyPane *pane = nullptr;
    if (const auto *failed = std::get_if<FailedActivity>(&activity)) {
        pane = new EmptyPane(QStringLiteral("The scan stopped"), failed->message,
                             {button(QStringLiteral("Try again"), true, load)});
    } else if (std::holds_alternative<NeedsAccessActivity>(activity)) {
        const auto open = [this] { m_opener(QFileInfo(m_model.databasePath()).absolutePath()); };
        pane = new EmptyPane(
            QStringLiteral("Korvis Export cannot read chat.db"),
            QStringLiteral("macOS keeps forwarded messages behind Full Disk Access. Grant it to "
                           "this app in System Settings, then load again. A debug build counts "
                           "as a separate app from an installed one."),
            {button(QStringLiteral("Open System Settings"), true, open),
             button(QStringLiteral("Load"), false, load)});
    } else if (isBusy(activity)) {
        pane = new EmptyPane(notReadTitle, notReadText,
                             {button(QStringLiteral("Reading…"), true, {})});
    } else {
        pane = new EmptyPane(notReadTitle, notReadText,
                             {button(QStringLiteral("Read chat.db"), true, load)});
    }

    // The old pane may be the sender of the click that led here, so it goes once that is
    // handled.
    if (m_pane) {
        layout()->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = pane;
    layout()->addWidget(m_pane);
}

} // namespace korvis::ui
