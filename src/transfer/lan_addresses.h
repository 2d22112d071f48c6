#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

namespace korvis {

// One address of one network interface, as the system reports them.
struct InterfaceAddress
{
    QString interfaceName;
    QHostAddress address;
    QNetworkInterface::InterfaceFlags flags;
};

// The addresses to offer the phone, best first, at most four: IPv4 only, without loopback
// and link-local (169.254/16) ones and without interfaces that are down. Interfaces whose name
// begins with "en" (wired and Wi-Fi on macOS) come first; otherwise the system's order stays.
QStringList lanAddresses(const QList<InterfaceAddress> &interfaces);

// The same over this machine's interfaces.
QStringList lanAddresses();

} // namespace korvis
