#pragma once

#include <QString>
#include <QStringList>

namespace korvis {

// A value as a URI query component: letters, digits and "-", ".", "_", "~" stay, a space
// becomes "+", every other byte of the UTF-8 form becomes "%" and two upper-case hex digits.
QString encodeQueryComponent(const QString &value);

// korvis-import://v1?h={addresses}&p={port}&t={token}&f={fingerprint}, the addresses joined
// with "," before encoding.
QString transferLink(const QStringList &addresses, quint16 port, const QString &accessToken,
                     const QString &fingerprintHex);

} // namespace korvis
