#pragma once

#include <optional>

#include <QColor>
#include <QList>

#include "interface/kit/sheet_dialog.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BarButton;
class NativeDialogs;
class ParagraphLabel;

// The Settings sheet: the export folder, chosen or forgotten here, and the state of the
// parsing rules. It follows the model's preferences, so a folder chosen here shows at once;
// its content is made anew only for a new palette.
class SettingsDialog : public SheetDialog
{
    Q_OBJECT

public:
    // One line of the parsing rules group, as shown.
    struct Statistic
    {
        QString label;
        QString value;
        QColor valueColor;

        bool operator==(const Statistic &) const = default;
    };

    // `dialogs` asks for the folder.
    SettingsDialog(AppModel &model, NativeDialogs &dialogs, QWidget *parent = nullptr);

    // The folder's path, or the text that says none is set.
    QString folderText() const;
    // Its Forget button ("forgetButton") shows only while a folder is set.
    QList<Statistic> statistics() const;
    // The caption under the statistics.
    QString rulesNote() const;

private:
    SettingsDialog(AppModel &model, NativeDialogs &dialogs, QScrollArea *content, QWidget *parent);

    void build();
    void followPreferences();
    // The folder's path or the caption that says none is set, and Forget with a folder.
    void showFolder();
    QWidget *destination();
    QWidget *parsingRules();
    void addStatistic(QVBoxLayout *column, const QString &label, qsizetype value,
                      const std::optional<QColor> &tint = std::nullopt);
    void chooseFolder();

    AppModel &m_model;
    NativeDialogs &m_dialogs;
    QScrollArea *m_content;
    std::optional<QString> m_shownFolder;
    // One of the two shows: the caption while no folder is set, else the path.
    ParagraphLabel *m_notSet = nullptr;
    QLabel *m_folder = nullptr;
    BarButton *m_choose = nullptr;
    BarButton *m_forget = nullptr;
    QList<std::pair<QLabel *, QLabel *>> m_statistics;
    ParagraphLabel *m_rulesNote = nullptr;
};

} // namespace korvis::ui
