/*
 * Asks the user for a folder, a file or a date, blocking in Qt's static file dialogs for the first
 * two. The file choosers share one remembered folder: each opens at startFolder() and updates
 * m_lastFolder only after a real choice, so a cancel leaves it as it was.
 */
#include "interface/native_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "interface/kit/date_picker.h"

namespace korvis::ui {

NativeDialogs &NativeDialogs::system()
{
    // Built on the first call and then shared, so a folder chosen through one view is where the
    // next view's dialog opens.
    static SystemDialogs dialogs;
    return dialogs;
}

QString SystemDialogs::startFolder() const
{
    // Checked at each use, since the folder may have been deleted or unmounted after it was
    // stored.
    return !m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir() ? m_lastFolder
                                                                      : QDir::homePath();
}

std::optional<QString> SystemDialogs::chooseFolder(QWidget *parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, QString(), startFolder());
    if (folder.isEmpty())
        return std::nullopt;
    m_lastFolder = folder;
    return folder;
}

std::optional<QString> SystemDialogs::chooseDatabaseFile(QWidget *parent)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Open Database File"), startFolder(),
                                     QStringLiteral("Messages databases (*.db);;All files (*)"));
    if (path.isEmpty())
        return std::nullopt;
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> SystemDialogs::chooseSaveLocation(QWidget *parent,
                                                         const QString &suggestedName)
{
    // An absolute suggestedName would replace the start folder, as filePath returns such a name
    // unchanged.
    const QString path = QFileDialog::getSaveFileName(parent, QString(),
                                                      QDir(startFolder()).filePath(suggestedName));
    if (path.isEmpty())
        return std::nullopt;
    // Works on the path's text, so the file need not exist yet: "/a/b/c.csv" gives "/a/b".
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QDate> SystemDialogs::pickDate(QWidget *anchor, QDate initial, QDate first,
                                             QDate last)
{
    return pickDateBelow(anchor, initial, first, last);
}

} // namespace korvis::ui
