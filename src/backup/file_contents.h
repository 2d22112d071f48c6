#pragma once

#include <memory>

#include <QtGlobal>

#include "backup/secret_bytes.h"
#include "backup/stored_file.h"
#include "messages/database_content.h"

namespace korvis::backup {

// The first `size` bytes of a plain backup's stored file, as they are.
SharedDatabaseContent plainContent(std::shared_ptr<const StoredFile> file, qint64 size);

// The first `size` plain bytes of an encrypted backup's stored file (AES-256-CBC, zero IV),
// decrypted on demand: a read decrypts only the blocks it covers, each from the cipher block
// before it. The key is the file's own, wiped with the content. The caller has checked that
// the file holds `size` bytes and their padding.
SharedDatabaseContent encryptedContent(std::shared_ptr<const StoredFile> file, SecretBytes key,
                                       qint64 size);

} // namespace korvis::backup
