#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "https_test_client.h"
#include "transfer/transfer_session.h"

namespace korvis::testing {

// A session that serves 127.0.0.1 alone and offers that address in its link, so that a test
// reaches it as the phone would.
inline TransferSession::Options localSessionOptions()
{
    TransferSession::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.addressProvider = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    options.idleTimeout = std::chrono::seconds(2);
    return options;
}

inline QByteArray phoneRequestBytes(const QByteArray &methodAndTarget, const QByteArray &token,
                                    const QByteArray &body)
{
    QByteArray bytes = methodAndTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       + "Authorization: Bearer " + token + "\r\nAccept-Encoding: gzip\r\n";
    if (methodAndTarget.startsWith("POST"))
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

// One request to the session a code points at, as the phone makes it: address, port and token
// from the link, the certificate pinned by the link's fingerprint.
inline HttpTestResponse request(const QString &link, const QByteArray &methodAndTarget,
                                const QByteArray &body = {})
{
    const QUrlQuery query(QUrl(link).query());
    const HttpsExchange result =
        exchange(quint16(query.queryItemValue(QStringLiteral("p")).toUInt()),
                 query.queryItemValue(QStringLiteral("f")),
                 phoneRequestBytes(methodAndTarget,
                                   query.queryItemValue(QStringLiteral("t")).toLatin1(), body));
    EXPECT_TRUE(result.pinned) << "the server's certificate does not match the code";
    return result.response;
}

inline quint16 portOf(const QString &link)
{
    return quint16(QUrlQuery(QUrl(link).query()).queryItemValue(QStringLiteral("p")).toUInt());
}

} // namespace korvis::testing
