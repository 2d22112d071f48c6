/*
 * Runs one real transfer session on loopback for a test, learns its port, token and fingerprint
 * from the link as a phone would, and builds the raw HTTP requests sent to it. A test calls
 * start() first, since the request helpers read the fields it fills. Requests travel through
 * exchange() on separate TLS connections; send() also checks the pin and that the server closed.
 * Stage changes gather in a list that tests compare as a whole. TearDown disposes the session and
 * deletes it before the next test begins.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

#include "https_test_client.h"
#include "transfer/transfer_session.h"

// A transfer session on 127.0.0.1 and the pieces of the link that a phone would use.
namespace korvis::testing {

using namespace Qt::StringLiterals;

inline const QString wrongCodesText = u"Stopped after repeated wrong codes on the network."_s;
inline const QString expiredText = u"The code expired."_s;

// Non-ASCII on purpose: the bundle travels as UTF-8. Repetitive, so gzip visibly shrinks it.
inline QString bundleText()
{
    QString messages;
    for (int index = 0; index < 40; ++index) {
        // The comma goes before every message but the first, and arg() applies to the literal
        // alone, so the ids run from "0" to "39".
        messages += (index == 0 ? u""_s : u","_s)
                    + uR"({"id":"%1","sender":"CBE","body":"Birr 1,500.00 — café ☕",)"
                      uR"("mac":{"status":"matched"}})"_s.arg(index);
    }
    return uR"({"format":"korvis.sms-history","version":1,"messages":[)"_s + messages + u"]}"_s;
}

inline PreparedBundle preparedBundle()
{
    return PreparedBundle::of(bundleText().toUtf8());
}

inline QByteArray httpRequest(const QByteArray &methodAndTarget, const QList<QByteArray> &headers,
                              const QByteArray &body = {})
{
    QByteArray bytes = methodAndTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &header : headers)
        bytes += header + "\r\n";
    // A POST gets its length even when the body is empty (Content-Length: 0), so requests that are
    // chunked, withhold their body or declare another length are put together by hand in the
    // tests.
    if (methodAndTarget.startsWith("POST"))
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

inline TransferSession::Options loopbackOptions()
{
    TransferSession::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    // Fixed addresses make this part of the link the same on any computer. They are text for the
    // link; the server itself listens on 127.0.0.1.
    options.addressProvider = [] { return QStringList{u"192.168.1.20"_s, u"10.0.0.5"_s}; };
    options.idleTimeout = 2s;
    return options;
}

class TransferSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void TearDown() override
    {
        // A test may have let go of the session itself, or start() may have failed before there
        // was one.
        if (!session)
            return;
        session->dispose();
        session.reset();
        // Deleted now, not on a turn of the event loop that may never come.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void start(const TransferSession::Options &options = loopbackOptions(),
               PreparedBundle bundle = preparedBundle())
    {
        QFuture<TransferSessionPointer> future = TransferSession::start(std::move(bundle), options);
        ASSERT_TRUE(waitForFuture(future));
        session = future.takeResult();
        ASSERT_TRUE(session);
        // Connected once the session has started, so the list holds later changes alone; the stage
        // is read while the signal is being delivered.
        QObject::connect(session.get(), &TransferSession::changed,
                         [this] { notifications.append(session->stage()); });
        const QUrlQuery query(QUrl(session->link()).query());
        fingerprint = query.queryItemValue(u"f"_s);
        port = quint16(query.queryItemValue(u"p"_s).toUInt());
        token = query.queryItemValue(u"t"_s).toLatin1();
        authorization = "Authorization: Bearer " + token;
    }

    // One request on its own TLS connection, with the certificate pinned by the link's `f`.
    HttpsExchange send(const QByteArray &request)
    {
        HttpsExchange result = exchange(port, fingerprint, request);
        EXPECT_TRUE(result.pinned) << "the server's certificate does not match the link";
        EXPECT_TRUE(result.closed) << "the server left the connection open";
        return result;
    }

    int status(const QByteArray &request) { return send(request).response.status; }

    QByteArray get() { return httpRequest("GET /v1/bundle", {authorization}); }
    // Whether one fetch, as the phone makes it, got the whole bundle from the pinned server
    // within `deadline`.
    bool bundleServed(std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        const HttpsExchange fetched = exchange(port, fingerprint, get(), deadline);
        return fetched.pinned && fetched.response.status == 200
               && fetched.response.body == bundleText().toUtf8();
    }
    QByteArray post(const QByteArray &body)
    {
        return httpRequest("POST /v1/result", {authorization}, body);
    }

    TransferSessionPointer session;
    // start() does not clear this list: a second session in the same test adds to it.
    QList<TransferStage> notifications;
    QString fingerprint;
    quint16 port = 0;
    QByteArray token;
    QByteArray authorization;
};

} // namespace korvis::testing
