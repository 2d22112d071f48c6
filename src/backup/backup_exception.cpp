/*
 * Keeps a failure's message together with a UTF-8 copy, which what() points into.
 */
#include "backup/backup_exception.h"

#include <utility>

namespace korvis::backup {

// m_what converts m_message, not the moved-from parameter, so m_message must stay declared before
// it.
BackupException::BackupException(BackupErrorKind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{}

} // namespace korvis::backup
