#pragma once

class QAction;
class QWidget;

namespace korvis::ui {

// Every command of the window, each a QAction named after it (objectName "readAction",
// "exportAction", …). The root view owns them and decides what each does; the toolbar, its
// More menu and the keyboard only trigger them, so a command runs the same whichever way it
// is asked for.
struct WindowActions
{
    // Makes the actions as children of `owner`, which takes their shortcuts for its window.
    explicit WindowActions(QWidget *owner);

    // Ctrl+R and F5: the source in force read again.
    QAction *read;
    QAction *openBackup;
    // Ctrl+O: a chat.db or sms.db that the user copied, chosen in a file dialog.
    QAction *openDatabaseFile;
    // Ctrl+E (the Command key on macOS).
    QAction *exportNow;
    QAction *send;
    QAction *rules;
    QAction *settings;
    QAction *activityLog;
    // Ctrl+F: the search box, opened on the tight shelf.
    QAction *find;
    // Down and Up, PageDown and PageUp, Home and End: the selection over the visible rows.
    QAction *nextMessage;
    QAction *previousMessage;
    QAction *nextPage;
    QAction *previousPage;
    QAction *firstMessage;
    QAction *lastMessage;
    // Esc: the selection, and an empty search box on the tight shelf, closed.
    QAction *dismiss;
    // Ctrl+Q (Command-Q on macOS): the window closed, as its close button does.
    QAction *quit;
};

} // namespace korvis::ui
