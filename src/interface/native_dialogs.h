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

    // A folder, or none when the user cancels. No title and no starting folder.
    virtual std::optional<QString> chooseFolder(QWidget *parent) = 0;
    // Where to save a file offered under `suggestedName`, or none when the user cancels.
    virtual std::optional<QString> chooseSaveLocation(QWidget *parent,
                                                      const QString &suggestedName) = 0;
    // A day between `first` and `last` (inclusive), starting at `initial`; none on cancel.
    virtual std::optional<QDate> pickDate(QWidget *parent, QDate initial, QDate first,
                                          QDate last) = 0;

    // The real dialogs: QFileDialog's native ones and a calendar dialog.
    static NativeDialogs &system();
};

} // namespace korvis::ui
