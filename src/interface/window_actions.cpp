#include "interface/window_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QWidget>

namespace korvis::ui {

namespace {

QAction *makeAction(QWidget *owner, const char *name, const QString &text,
                    const QList<QKeySequence> &keys = {})
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works only where the action is added to a widget.
        owner->addAction(action);
    }
    return action;
}

} // namespace

// Qt::CTRL is the Command key on macOS and Control elsewhere.
WindowActions::WindowActions(QWidget *owner)
    : read(makeAction(owner, "readAction", QStringLiteral("Read"),
                      {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}))
    , openBackup(makeAction(owner, "openBackupAction", QStringLiteral("Open phone backup…")))
    , openDatabaseFile(makeAction(owner, "openDatabaseFileAction",
                                  QStringLiteral("Open database file…"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_O)}))
    , exportNow(makeAction(owner, "exportAction", QStringLiteral("Export"),
                           {QKeySequence(Qt::CTRL | Qt::Key_E)}))
    , send(makeAction(owner, "sendAction", QStringLiteral("Send to phone")))
    , rules(makeAction(owner, "rulesAction", QStringLiteral("Rules")))
    , settings(makeAction(owner, "settingsAction", QStringLiteral("Settings")))
    , activityLog(makeAction(owner, "activityLogAction", QStringLiteral("Activity log")))
    , find(makeAction(owner, "findAction", QStringLiteral("Search"),
                      {QKeySequence(Qt::CTRL | Qt::Key_F)}))
    , nextMessage(makeAction(owner, "nextMessageAction", QStringLiteral("Next message"),
                             {QKeySequence(Qt::Key_Down)}))
    , previousMessage(makeAction(owner, "previousMessageAction", QStringLiteral("Previous message"),
                                 {QKeySequence(Qt::Key_Up)}))
    , nextPage(makeAction(owner, "nextPageAction", QStringLiteral("Next page"),
                          {QKeySequence(Qt::Key_PageDown)}))
    , previousPage(makeAction(owner, "previousPageAction", QStringLiteral("Previous page"),
                              {QKeySequence(Qt::Key_PageUp)}))
    , firstMessage(makeAction(owner, "firstMessageAction", QStringLiteral("First message"),
                              {QKeySequence(Qt::Key_Home)}))
    , lastMessage(makeAction(owner, "lastMessageAction", QStringLiteral("Last message"),
                             {QKeySequence(Qt::Key_End)}))
    , dismiss(makeAction(owner, "dismissAction", QStringLiteral("Close"),
                         {QKeySequence(Qt::Key_Escape)}))
    , quit(makeAction(owner, "quitAction", QStringLiteral("Quit"),
                      {QKeySequence(Qt::CTRL | Qt::Key_Q)}))
{}

} // namespace korvis::ui
