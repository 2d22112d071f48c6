#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/backup_opening.h"
#include "backup/device_backup.h"
#include "interface/host_system.h"
#include "interface/kit/sheet_dialog.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BackupRow;
class BarButton;
class NativeDialogs;
class ParagraphLabel;
class ProgressLine;

// Where the backup sheet looks and what it picks at first.
struct BackupSheetStart
{
    // The folders where the platform's backup programs keep backups.
    QStringList roots = backup::standardBackupRoots();
    // A device folder or a folder of them to list as well, as a chosen folder is.
    std::optional<QString> folder;
    // The backup to select: a device's id or name, among those in `folder` when one is given.
    // Empty: the one backup of `folder`, if it holds only one.
    QString device;
};

// The sheet behind "Open phone backup…": lists the device backups under the standard folders
// and the folders the user chooses, opens the one chosen (asking for the password of an
// encrypted one) on a background worker, and hands its messages to the model. Closing it
// stops an unlock under way.
class BackupSheet : public SheetDialog
{
    Q_OBJECT

public:
    using Start = BackupSheetStart;

    BackupSheet(AppModel &model, NativeDialogs &dialogs, Start start = {},
                QWidget *parent = nullptr);

    void done(int result) override;

    // What the sheet shows now; the widgets are made anew at every change of state.
    QList<BackupRow *> rows() const;
    const std::optional<backup::DeviceBackup> &selected() const { return m_selected; }
    // The explanation shown while no backup is found; empty otherwise.
    QString explanation() const;
    // Why a folder or the device asked for was not found, one sentence each.
    const QStringList &notes() const { return m_notes; }
    QLineEdit *passwordField() const;
    // The sentence under the password field or in the selected backup's box; empty if none.
    QString errorText() const;
    // "Unlocking… 42%" and its bar while the worker runs; null otherwise.
    QLabel *progressLabel() const { return m_progressLabel; }
    ProgressLine *progressLine() const { return m_progressLine; }
    // The buttons of the current state; null where the state has none.
    BarButton *button(const QString &label) const;
    BarButton *chooseFolderButton() const { return m_chooseFolder; }
    BackupOpening &opening() { return m_opening; }

    // As a click on the backup's row does: selects it, and opens it when it is plain.
    void choose(const QString &deviceFolder);

signals:
    // The model reads `backup` from now on; the sheet closes and a load starts.
    void opened(const backup::DeviceBackup &backup);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Failure
    {
        backup::BackupErrorKind kind;
        QString message;
    };

    void list();
    void pickStart();
    void chooseFolder();
    void openSelected(backup::Incomplete incomplete);
    void unlock();
    void progressed();
    void sourceOpened(const MessageSource &source);
    void openFailed(const BackupOpening::Failure &failure);
    std::optional<Failure> failureOf(const backup::DeviceBackup &backup) const;
    QString rowReason(const backup::DeviceBackup &backup) const;

    // `keepTyped`: the password field keeps what is typed, as after a change of appearance.
    void rebuild(bool keepTyped = false);
    QWidget *backupList();
    QWidget *selectedBox();
    QWidget *progressBox();
    QWidget *passwordBox(const std::optional<Failure> &failure);
    QWidget *incompleteBox(const Failure &failure);
    QWidget *plainBox(bool tried);

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    const Start m_start;
    const HostSystem m_system = currentHostSystem();
    QScrollArea *m_scroll;
    BackupOpening m_opening;

    QStringList m_folders; // listed besides the roots: the start folder, then chosen ones
    QList<backup::DeviceBackup> m_backups;
    QStringList m_notes;
    std::optional<backup::DeviceBackup> m_selected;
    QHash<QString, Failure> m_failures; // by device folder: how the last try ended
    bool m_shown = false;
    bool m_closed = false;

    QList<BackupRow *> m_rows;
    QPointer<QLineEdit> m_password;
    ParagraphLabel *m_explanation = nullptr;
    ParagraphLabel *m_error = nullptr;
    QLabel *m_progressLabel = nullptr;
    ProgressLine *m_progressLine = nullptr;
    BarButton *m_chooseFolder = nullptr;
};

} // namespace korvis::ui
