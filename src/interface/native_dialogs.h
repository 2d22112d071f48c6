#pragma once

#include <optional>

#include <QDate>
#include <QString>

class QWidget;

namespace korvis::ui {

// The platform's own dialogs that views ask the user through. Views take one of these so
// that tests can answer for the user instead of blocking on a real dialog.
class NativeDialogs
{
public:
    virtual ~NativeDialogs() = default;

    // A folder, or none when the user cancels. No title.
    virtual std::optional<QString> chooseFolder(QWidget *parent) = 0;
    // A Messages database file to read (the dialog lists *.db files first), or none when the
    // user cancels.
    virtual std::optional<QString> chooseDatabaseFile(QWidget *parent) = 0;
    // Where to save a file offered under `suggestedName`, or none when the user cancels.
    virtual std::optional<QString> chooseSaveLocation(QWidget *parent,
                                                      const QString &suggestedName) = 0;
    // A day between `first` and `last` (inclusive), starting at `initial`; none on cancel.
    // `anchor` is the control that asks: the picker opens below it.
    virtual std::optional<QDate> pickDate(QWidget *anchor, QDate initial, QDate first,
                                          QDate last) = 0;

    // The real dialogs, shared by the whole program.
    static NativeDialogs &system();
};

// QFileDialog's dialogs, which open in the folder used last (the home folder at first, never
// the process's working folder), and the kit's date picker, which opens over the popup that
// asks without closing it.
class SystemDialogs : public NativeDialogs
{
public:
    std::optional<QString> chooseFolder(QWidget *parent) override;
    std::optional<QString> chooseDatabaseFile(QWidget *parent) override;
    std::optional<QString> chooseSaveLocation(QWidget *parent,
                                              const QString &suggestedName) override;
    std::optional<QDate> pickDate(QWidget *anchor, QDate initial, QDate first, QDate last) override;

private:
    QString startFolder() const;

    // The folder chosen last, or the one a file was opened from or saved into last, in this
    // run.
    QString m_lastFolder;
};

} // namespace korvis::ui
