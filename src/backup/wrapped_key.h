#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace korvis::backup {

// A file's or the manifest's key as the backup stores it: the protection class whose key
// wraps it (four bytes, little-endian), then the RFC 3394 wrapped key.
struct WrappedKey
{
    quint32 protectionClass = 0;
    QByteArray wrapped;

    // Null when the bytes are too short to hold a class and a wrapped key.
    static std::optional<WrappedKey> parse(QByteArrayView bytes);
    QByteArray serialize() const;
};

} // namespace korvis::backup
