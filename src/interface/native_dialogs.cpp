#include "interface/native_dialogs.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace korvis::ui {

namespace {

class SystemDialogs : public NativeDialogs
{
public:
    std::optional<QString> chooseFolder(QWidget *parent) override
    {
        const QString folder = QFileDialog::getExistingDirectory(parent);
        return folder.isEmpty() ? std::nullopt : std::optional(folder);
    }

    std::optional<QString> chooseSaveLocation(QWidget *parent,
                                              const QString &suggestedName) override
    {
        const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              + u'/' + suggestedName;
        const QString path = QFileDialog::getSaveFileName(parent, QString(), start);
        return path.isEmpty() ? std::nullopt : std::optional(path);
    }

    std::optional<QDate> pickDate(QWidget *parent, QDate initial, QDate first, QDate last) override
    {
        QDialog dialog(parent);
        auto *calendar = new QCalendarWidget(&dialog);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(initial);
        calendar->setGridVisible(false);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(calendar);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return calendar->selectedDate();
    }
};

} // namespace

NativeDialogs &NativeDialogs::system()
{
    static SystemDialogs dialogs;
    return dialogs;
}

} // namespace korvis::ui
