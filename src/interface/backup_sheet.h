#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/backup_list.h"
#include "app/backup_opening.h"
#include "app/default_places.h"
#include "interface/host_system.h"
#include "interface/kit/sheet_dialog.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BackupRow;
class BarButton;
class NativeDialogs;
class ParagraphLabel;
class ProgressLine;
class SheetGroup;
class Surface;

// Where the backup sheet looks and what it picks at first.
struct BackupSheetStart
{
    // The folders where the platform's backup programs keep backups.
    QStringList roots = standardBackupFolders();
    // The folders chosen in the sheet before, listed again, oldest first.
    QStringList chosenFolders;
    // A device folder or a folder of them to list as well, as a chosen folder is.
    std::optional<QString> folder;
    // The backup to select: a device's id or name, among those in `folder` when one is given.
    // Empty: the one backup of `folder`, if it holds only one.
    QString device;
};

// The sheet behind "Open phone backup…": lists the device backups under the standard folders
// and the folders the user chooses, opens the one chosen (asking for the password of an
// encrypted one) on a background worker, and hands its messages to the model. Closing it
// stops an unlock under way. Its widgets are made once and show the opening's state as it
// changes, so that what is typed and where the focus is stay put.
class BackupSheet : public SheetDialog
{
    Q_OBJECT

public:
    using Start = BackupSheetStart;

    // `unlock` derives an encrypted backup's keys (see BackupOpening).
    BackupSheet(AppModel &model, NativeDialogs &dialogs, Start start = {},
                QWidget *parent = nullptr, BackupOpening::Unlock unlock = backup::unlockBackup);

    void done(int result) override;

    // What the sheet shows now.
    const QList<BackupRow *> &rows() const { return m_rows; }
    const std::optional<backup::DeviceBackup> &selected() const { return m_selected; }
    // The explanation shown while no backup is found; empty otherwise.
    QString explanation() const;
    // Why a folder or the device asked for was not found, one sentence each.
    const QStringList &notes() const { return m_list.notes; }
    // Null while the selected backup asks for no password.
    QLineEdit *passwordField() const;
    // The sentence under the password field or in the selected backup's box; empty if none.
    QString errorText() const;
    // "Unlocking… 42%" and its bar while the worker runs; null otherwise.
    QLabel *progressLabel() const;
    ProgressLine *progressLine() const;
    // The shown button labelled `label`; null where the state has none.
    BarButton *button(const QString &label) const;
    BarButton *chooseFolderButton() const { return m_chooseFolder; }
    BackupOpening &opening() { return m_opening; }

    // As a click on the backup's row does: selects it, and opens it when it is plain.
    void choose(const QString &deviceFolder);

signals:
    // The model reads `backup` from now on; the sheet closes and a load starts.
    void opened(const backup::DeviceBackup &backup);
    // The user chose `folder` to list; the next sheet lists it again.
    void folderChosen(const QString &folder);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Failure
    {
        backup::BackupErrorKind kind;
        QString message;
    };
    // What the box of the selected backup shows.
    enum class Page { none, progress, incomplete, password, plain };

    void list();
    void select(const std::optional<QString> &deviceFolder);
    void chooseFolder();
    void openSelected(Incomplete incomplete);
    void unlock();
    void cancel();
    void sourceOpened(const MessageSource &source);
    void openFailed(const BackupOpening::Failure &failure);
    std::optional<Failure> failureOf(const backup::DeviceBackup &backup) const;
    QString rowReason(const backup::DeviceBackup &backup) const;
    Page page() const;
    bool shows(const QWidget *widget) const;
    void focusPassword();

    QWidget *makeListGroup();
    QWidget *makeSelectedGroup();
    QWidget *makeProgressPage();
    QWidget *makeIncompletePage();
    QWidget *makePasswordPage();
    QWidget *makePlainPage();
    // Makes the rows and notes of the backups listed now.
    void fillList();
    // Shows the state of the selection and the opening, in the palette of the appearance.
    void fill();
    // The opening moved: only its progress, unless its step changes the page.
    void progressed();
    void showProgress();

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    const Start m_start;
    const HostSystem m_system = currentHostSystem();
    QScrollArea *m_scroll;
    BackupOpening m_opening;

    QStringList m_folders; // listed besides the roots: the start folder, then chosen ones
    BackupList m_list;     // its notes, then why the device asked for at the start was not found
    std::optional<backup::DeviceBackup> m_selected;
    QHash<QString, Failure> m_failures; // by device folder as listed: how the last try ended
    bool m_shown = false;
    bool m_closed = false;
    Page m_shownPage = Page::none;

    Surface *m_content;
    ParagraphLabel *m_intro;
    QWidget *m_noBackups;
    QLabel *m_noBackupsTitle;
    ParagraphLabel *m_explanation;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsColumn;
    QList<BackupRow *> m_rows;
    QWidget *m_notesBox;
    QVBoxLayout *m_notesColumn;
    QList<ParagraphLabel *> m_noteLabels;
    BarButton *m_chooseFolder;

    QWidget *m_selectedArea;
    SheetGroup *m_selectedGroup;
    QWidget *m_progressPage;
    QLabel *m_progressLabel;
    ProgressLine *m_progressLine;
    QWidget *m_incompletePage;
    ParagraphLabel *m_incompleteText;
    QWidget *m_passwordPage;
    ParagraphLabel *m_passwordText;
    QLineEdit *m_password;
    QWidget *m_passwordErrorBox;
    ParagraphLabel *m_passwordError;
    QWidget *m_plainPage;
    ParagraphLabel *m_plainText;
    BarButton *m_openButton;
};

} // namespace korvis::ui
