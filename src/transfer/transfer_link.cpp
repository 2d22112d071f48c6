/*
 * Builds the link the phone opens, encoding each value so that none can break the query apart.
 */
#include "transfer/transfer_link.h"

namespace korvis {

namespace {

bool unreserved(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
           || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
           || byte == '~';
}

} // namespace

QString encodeQueryComponent(const QString &value)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : value.toUtf8()) {
        if (unreserved(byte)) {
            encoded.append(QLatin1Char(byte));
        } else if (byte == ' ') {
            encoded.append(u'+');
        } else {
            // Where `char` is signed, a byte above 0x7F would give a negative index without this
            // cast. 0xC3 splits into 12 and 3 and comes out as "%C3".
            const auto code = static_cast<unsigned char>(byte);
            encoded.append(u'%');
            encoded.append(QLatin1Char(hexDigits[code >> 4]));
            encoded.append(QLatin1Char(hexDigits[code & 0x0F]));
        }
    }
    return encoded;
}

QString transferLink(const QStringList &addresses, quint16 port, const QString &accessToken,
                     const QString &fingerprintHex)
{
    // The joining commas are encoded as well: the addresses a and b give "h=a%2Cb".
    return QStringLiteral("korvis-import://v1?h=") + encodeQueryComponent(addresses.join(u','))
           + QStringLiteral("&p=") + encodeQueryComponent(QString::number(port))
           + QStringLiteral("&t=") + encodeQueryComponent(accessToken) + QStringLiteral("&f=")
           + encodeQueryComponent(fingerprintHex);
}

} // namespace korvis
