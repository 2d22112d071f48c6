/*
 * Turns the machine's network interfaces into a short list of IPv4 address texts: one overload
 * flattens what Qt reports into one entry per address, the other filters, orders and cuts whatever
 * list it is given.
 */
#include "transfer/lan_addresses.h"

#include <algorithm>

namespace korvis {

namespace {

constexpr qsizetype maximumAddresses = 4;

// Loopback is tested on the address and on the interface, so another address on a loopback
// interface is refused too.
bool offered(const InterfaceAddress &entry)
{
    const QHostAddress &address = entry.address;
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
           && !address.isLinkLocal() && entry.flags.testFlag(QNetworkInterface::IsUp)
           && !entry.flags.testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

QStringList lanAddresses(const QList<InterfaceAddress> &interfaces)
{
    QList<InterfaceAddress> candidates;
    std::copy_if(interfaces.cbegin(), interfaces.cend(), std::back_inserter(candidates), offered);
    // Only the "en" prefix is compared, and stability keeps the input order otherwise: utun0, en1,
    // en0 becomes en1, en0, utun0.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const InterfaceAddress &first, const InterfaceAddress &second) {
                         return first.interfaceName.startsWith(u"en")
                                && !second.interfaceName.startsWith(u"en");
                     });

    QStringList addresses;
    for (const InterfaceAddress &candidate : std::as_const(candidates)) {
        // Cutting after the sort means that "en" addresses are the last to be lost.
        if (addresses.size() == maximumAddresses)
            break;
        addresses.append(candidate.address.toString());
    }
    return addresses;
}

QStringList lanAddresses()
{
    QList<InterfaceAddress> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : all) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        // An interface without addresses adds nothing.
        for (const QNetworkAddressEntry &entry : entries) {
            interfaces.append(
                InterfaceAddress{networkInterface.name(), entry.ip(), networkInterface.flags()});
        }
    }
    return lanAddresses(interfaces);
}

} // namespace korvis
