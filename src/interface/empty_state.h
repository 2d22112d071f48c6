#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "interface/host_system.h"

class QStackedLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class EmptyPane;

// Stands in for the ledger while no message is loaded: says what the program waits for and
// offers the one action that moves things on, following the model's activity. It has one pane
// per kind of activity, the activity picks the one shown, and each is made when first shown:
// the window's first frame needs only one of them.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    // Shows the user where to grant access to the database in `databaseFolder`.
    using Opener = std::function<void(const QString &databaseFolder)>;
    // Reads the database that setDatabaseSource() names: the model's load unless told
    // otherwise.
    using Reader = std::function<void()>;

    explicit EmptyState(AppModel &model, QWidget *parent = nullptr);

    // The pane shown.
    EmptyPane *pane() const;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setReader(Reader reader) { m_reader = std::move(reader); }
    // What the reader reads, named as the log names it (see sourceName); `named`: the user
    // named it (the sample, a file of theirs), so reading it comes first on every platform.
    void setDatabaseSource(const QString &name, bool named);
    // Which of the two sources comes first depends on the platform: chat.db exists on macOS
    // only. Tests set the platform to see each.
    void setHostSystem(HostSystem system);

    // The system's own: System Settings' Full Disk Access pane on macOS; elsewhere, where
    // there is no such pane, the folder that holds the database. Neither waited for.
    static void openFullDiskAccess(const QString &databaseFolder);

signals:
    // "Open phone backup…" was clicked.
    void openBackupRequested();
    // "Open database file…" was clicked.
    void openDatabaseFileRequested();

private:
    // Drops the panes made so far, which the next showActivity() makes again.
    void dropPanes();
    void showActivity();
    EmptyPane *failedPane();
    // Where there is no chat.db to wait for: the two other sources, beside Try again.
    EmptyPane *chatDbMissingPane();
    EmptyPane *needsAccessPane();
    EmptyPane *busyPane();
    EmptyPane *waitingPane();
    // A button of a pane; without an action, a disabled one.
    QWidget *paneButton(const QString &label, bool primary, const std::function<void()> &action);
    // `pane`, made with `make` and added to the pages when it has not been made yet.
    EmptyPane *made(EmptyPane *&pane, const std::function<EmptyPane *()> &make);
    const QString &waitingText() const;
    QWidget *openBackupButton(bool primary);
    QWidget *openDatabaseFileButton();

    AppModel &m_model;
    QStackedLayout *m_pages;
    EmptyPane *m_failed = nullptr;
    EmptyPane *m_chatDbMissing = nullptr;
    EmptyPane *m_needsAccess = nullptr;
    EmptyPane *m_busy = nullptr;
    EmptyPane *m_waiting = nullptr;
    Opener m_opener = &EmptyState::openFullDiskAccess;
    Reader m_reader;
    QString m_databaseName = QStringLiteral("chat.db");
    bool m_databaseNamed = false;
    HostSystem m_system = currentHostSystem();
};

} // namespace korvis::ui
