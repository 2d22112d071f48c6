#pragma once

#include <functional>

#include <QString>
#include <QWidget>

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class EmptyPane;

// Stands in for the ledger while no message is loaded: says what the program waits for and
// offers the one action that moves things on, following the model's activity.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    // Shows the user where to grant access to the database in `databaseFolder`.
    using Opener = std::function<void(const QString &databaseFolder)>;

    explicit EmptyState(AppModel &model, QWidget *parent = nullptr);

    // Rebuilds the pane from the model's activity and the palette in force.
    void refresh();
    EmptyPane *pane() const { return m_pane; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // The system's own: System Settings' Full Disk Access pane on macOS; elsewhere, where
    // there is no such pane, the folder that holds the database. Neither waited for.
    static void openFullDiskAccess(const QString &databaseFolder);

private:
    AppModel &m_model;
    EmptyPane *m_pane = nullptr;
    Opener m_opener = &EmptyState::openFullDiskAccess;
};

} // namespace korvis::ui
