#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/app_model.h"
#include "app/backup_opening.h"

class QWidget;

namespace korvis::ui {

class NativeDialogs;

// Opens the window's sheets over the window of `anchor`: each window-modal, not waited for
// (the event loop, the model and a transfer session go on) and gone once closed. What a sheet
// chooses for the ledger comes back as a signal for the root view.
class WindowSheets : public QObject
{
    Q_OBJECT

public:
    // `dialogs` must outlive this.
    WindowSheets(AppModel &model, NativeDialogs &dialogs, QWidget *anchor);

    void openSettings();
    void openActivityLog();
    // How every rule did in the current load.
    void openRules();
    // The rule editor on a new rule for `bankId`, drafted from `messageText`.
    void draftRule(const QString &messageText, qint64 bankId);
    // The backup sheet on `roots` and `folder`, with `device` selected.
    void openBackup(const QStringList &roots, const std::optional<QString> &folder,
                    const QString &device);
    // The send sheet with the messages at `rows` of the loaded ones: the export scope.
    void sendToPhone(const QList<qsizetype> &rows);

signals:
    // A row of the rules sheet: the ledger should show what this lens admits.
    void lensChosen(const korvis::Lens &lens);
    // A bank of the rules sheet's unmatched list: the ledger should show its unmatched messages.
    void unmatchedBankChosen(qint64 bankId);
    // The backup sheet handed `backup` to the model.
    void backupOpened(const korvis::backup::DeviceBackup &backup);

private:
    void show(QWidget *sheet);

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    QWidget *m_anchor;
    // The folders chosen in the backup sheets of this run, which the next one lists again.
    QStringList m_chosenBackupFolders;
};

} // namespace korvis::ui
