#pragma once

#include <optional>

#include <QtGlobal>

#include "backup/keybag.h"
#include "backup/secret_bytes.h"

namespace korvis::backup {

// The unlocked keys of one encrypted backup: its class keys and the key of its Manifest.db.
// Every key is wiped when the object goes.
class BackupKeys
{
public:
    BackupKeys(ClassKeys classKeys, std::optional<SecretBytes> manifestKey)
        : m_classKeys(std::move(classKeys))
        , m_manifestKey(std::move(manifestKey))
    {}

    // Null when the keybag holds no key of that class that the password unwrapped.
    const SecretBytes *classKey(quint32 protectionClass) const
    {
        const auto found = m_classKeys.find(protectionClass);
        return found == m_classKeys.end() ? nullptr : &found->second;
    }
    // Null for the backups of phones before iOS 10.2, whose Manifest.db is not encrypted.
    const SecretBytes *manifestKey() const { return m_manifestKey ? &*m_manifestKey : nullptr; }

private:
    ClassKeys m_classKeys;
    std::optional<SecretBytes> m_manifestKey;
};

} // namespace korvis::backup
