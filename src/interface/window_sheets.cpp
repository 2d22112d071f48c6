#include "interface/window_sheets.h"

#include <memory>

#include <QWidget>

#include "interface/backup_sheet.h"
#include "interface/logs_dialog.h"
#include "interface/rule_editor.h"
#include "interface/rules_sheet.h"
#include "interface/send_sheet.h"
#include "interface/settings_dialog.h"

namespace korvis::ui {

WindowSheets::WindowSheets(AppModel &model, NativeDialogs &dialogs, QWidget *anchor)
    : QObject(anchor)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_anchor(anchor)
{}

void WindowSheets::openSettings()
{
    show(new SettingsDialog(m_model, m_dialogs, m_anchor->window()));
}

void WindowSheets::openActivityLog()
{
    show(new LogsDialog(m_model, m_anchor->window()));
}

void WindowSheets::openRules()
{
    auto *sheet = new RulesSheet(m_model, m_anchor->window());
    // A choice is for the ledger, which the sheet would cover.
    connect(sheet, &RulesSheet::lensChosen, this, [this, sheet](const Lens &lens) {
        sheet->close();
        emit lensChosen(lens);
    });
    connect(sheet, &RulesSheet::unmatchedBankChosen, this, [this, sheet](qint64 bankId) {
        sheet->close();
        emit unmatchedBankChosen(bankId);
    });
    show(sheet);
}

void WindowSheets::draftRule(const QString &messageText, qint64 bankId)
{
    show(new RuleEditor(m_model, messageText, bankId, m_anchor->window()));
}

void WindowSheets::openBackup(const QStringList &roots, const std::optional<QString> &folder,
                              const QString &device)
{
    auto *sheet = new BackupSheet(m_model, m_dialogs,
                                  {.roots = roots,
                                   .chosenFolders = m_chosenBackupFolders,
                                   .folder = folder,
                                   .device = device},
                                  m_anchor->window());
    connect(sheet, &BackupSheet::opened, this, &WindowSheets::backupOpened);
    connect(sheet, &BackupSheet::folderChosen, this, [this](const QString &chosen) {
        m_chosenBackupFolders.removeAll(chosen);
        m_chosenBackupFolders.append(chosen);
    });
    show(sheet);
}

void WindowSheets::sendToPhone(const QList<qsizetype> &rows)
{
    show(new SendToPhoneDialog(
        m_model, std::make_unique<SendController>(MessageSelection(m_model.messages(), rows)),
        m_dialogs, m_anchor->window()));
}

void WindowSheets::show(QWidget *sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

} // namespace korvis::ui
