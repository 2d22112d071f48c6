#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace korvis {

namespace TerminationCleanup {
class Registration;
}

// A file or folder could not be written; what() names it and says why.
class FileWriteError : public std::runtime_error
{
public:
    explicit FileWriteError(const std::string &what, QString systemReason = {})
        : std::runtime_error(what)
        , m_systemReason(std::move(systemReason))
    {}

    // The operating system's own words for the failure, empty when it did not report one.
    const QString &systemReason() const noexcept { return m_systemReason; }

private:
    QString m_systemReason;
};

// A file replaced in one step: its new content goes to a temporary file beside it, a few
// mebibytes at a time, and only a whole, flushed temporary file is renamed over it, so that
// `path` holds either its previous content or all of the new one. Whatever stands at the
// temporary path beforehand is removed, never written through: the file is always made anew.
// The temporary file is removed when the object goes without having been put in place, and by
// the termination signals while it exists. Every member throws FileWriteError.
class DurableFile
{
public:
    DurableFile(QString path, QString temporaryPath);
    ~DurableFile();
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Appends to the content; what `appendTo` adds to the buffer it is given is written out
    // once the buffer holds a few mebibytes.
    void append(QByteArrayView bytes);
    template<typename AppendTo> void appendWith(AppendTo &&appendTo)
    {
        appendTo(m_buffer);
        writeWhenFull();
    }

    // finish, putInPlace and syncFolder: the file on its own.
    void replace();

    // Writes the rest of the content and flushes the temporary file to the disk.
    void finish();
    // Fails as the rename would where a folder stands at `path`.
    void checkReplaceable() const;
    // Renames the finished temporary file over `path`. The rename is durable once the folder
    // is synced (`syncFolder`), which may wait until files that go together are all in place.
    void putInPlace();
    void syncFolder() const;

private:
    void writeWhenFull();
    void writeBuffer();
    void writeBytes(QByteArrayView bytes);
    [[noreturn]] void failAndRemove(const char *action, const QString &path, int error);

    QString m_path;
    QString m_temporaryPath;
    QByteArray m_temporaryName;
    std::unique_ptr<TerminationCleanup::Registration> m_cleanup;
    int m_descriptor = -1;
    bool m_placed = false;
    QByteArray m_buffer;
};

// Replaces the file at `path` with `content` through `temporaryPath`, as a DurableFile does.
void replaceFileDurably(const QString &path, const QString &temporaryPath,
                        const QByteArray &content);

} // namespace korvis
