#pragma once

#include <QString>
#include <QtGlobal>

namespace korvis {

// A file opened to read, that is known to be a regular file before a byte of it is read.
// Whatever the user or another program put at a path may stand there instead: a named pipe
// would block an ordinary open until some writer came, and a device or a socket would hand
// out bytes that are no file's. The open never waits, and the descriptor is not inherited by
// programs started meanwhile.
class RegularFile
{
public:
    enum class Outcome {
        opened,
        failed,  // the open or the status failed: error() tells why
        folder,  // a folder stands at the path
        special, // a named pipe, a socket or a device stands at the path
    };

    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    Outcome outcome() const { return m_outcome; }
    bool isOpen() const { return m_outcome == Outcome::opened; }
    // The system's error number of a failed open; 0 otherwise.
    int error() const { return m_error; }
    // "a folder" or "a special file", for a path that holds no regular file.
    QString whatStandsThere() const;

    // Valid while the file is open and owned.
    int descriptor() const { return m_descriptor; }
    // Hands the open descriptor over: the caller closes it from now on.
    int release();

    // What the status gave at the open.
    qint64 size() const { return m_size; }
    qint64 modifiedNanoseconds() const { return m_modifiedNanoseconds; }
    // Tell one file from another put in its place under the same name.
    qint64 device() const { return m_device; }
    qint64 inode() const { return m_inode; }

private:
    Outcome m_outcome = Outcome::failed;
    int m_error = 0;
    int m_descriptor = -1;
    qint64 m_size = 0;
    qint64 m_modifiedNanoseconds = 0;
    qint64 m_device = 0;
    qint64 m_inode = 0;
};

} // namespace korvis
