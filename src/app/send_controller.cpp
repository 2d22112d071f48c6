#include "app/send_controller.h"

#include <utility>

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/when_finished.h"
#include "app/worker_failure.h"
#include "transfer/import_bundle.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"
#include "transfer/transfer_result_text.h"

using namespace Qt::StringLiterals;

namespace korvis {

namespace {

// A start that completes after its owner moved on: nobody will ever show it, so its server
// must not stay listening.
void disposeUnwanted(QFuture<TransferSessionPointer> finished)
{
    try {
        finished.waitForFinished();
        if (finished.resultCount() > 0)
            finished.takeResult()->dispose();
    } catch (...) {
        // A failed start left nothing running.
    }
}

QString servingLine(qsizetype count, const TransferSession &session)
{
    return u"Send to phone: serving %1 message(s) on %2:%3."_s.arg(
        QString::number(count), session.addresses().join(u", "_s), QString::number(session.port()));
}

} // namespace

QFuture<TransferSessionPointer> SendController::startSession(const PreparedBundle &bundle)
{
    return TransferSession::start(bundle);
}

SendController::SendController(MessageSelection messages, TransferSessionStarter starter,
                               QObject *parent)
    : QObject(parent)
    , m_messages(std::move(messages))
    , m_sendable(sendableMessages(m_messages))
    , m_startSession(std::move(starter))
{}

SendController::~SendController()
{
    // No signal from here: the owner is going too.
    ++m_attempt;
    dropSession();
}

QFuture<PreparedBundle> SendController::bundle()
{
    if (m_bundle)
        return QtFuture::makeReadyFuture(*m_bundle);
    // One promise for each caller: a future takes a single continuation.
    auto promise = std::make_shared<QPromise<PreparedBundle>>();
    promise->start();
    m_waitingForBundle.push_back(promise);
    prepare();
    return promise->future();
}

// Half a million messages take seconds to encode and compress, which the event loop spends
// going on rather than frozen.
void SendController::prepare()
{
    if (m_preparing)
        return;
    m_preparing = true;
    whenFinished(QtConcurrent::run([messages = m_messages] {
                     return PreparedBundle::of(
                         ImportBundle::encode(messages, ImportBundle::localDeviceName()));
                 }),
                 this, [this](QFuture<PreparedBundle> finished) { prepared(finished); });
}

void SendController::prepared(QFuture<PreparedBundle> finished)
{
    m_preparing = false;
    const auto waiting = std::exchange(m_waitingForBundle, {});
    try {
        m_bundle = finished.result();
    } catch (...) {
        for (const auto &promise : waiting) {
            promise->setException(std::current_exception());
            promise->finish();
        }
        return;
    }
    for (const auto &promise : waiting) {
        promise->addResult(*m_bundle);
        promise->finish();
    }
}

void SendController::start()
{
    dropSession();
    const quint64 attempt = ++m_attempt;
    set({.step = Step::starting});
    whenFinished(bundle(), this, [this, attempt](QFuture<PreparedBundle> prepared) {
        if (attempt != m_attempt)
            return;
        std::optional<PreparedBundle> made;
        try {
            made = prepared.result();
        } catch (...) {
            fail(u"Couldn’t prepare the messages: "_s
                 + workerFailureReason(std::current_exception()));
            return;
        }
        startWith(*made, attempt);
    });
}

void SendController::startWith(const PreparedBundle &bundle, quint64 attempt)
{
    // Heard by the application rather than by this object, so that a start that ends after
    // this object is gone still has its session let go.
    const QPointer<SendController> controller(this);
    whenFinished(m_startSession(bundle), QCoreApplication::instance(),
                 [controller, attempt](QFuture<TransferSessionPointer> finished) {
                     if (controller && controller->m_attempt == attempt)
                         controller->started(finished);
                     else
                         disposeUnwanted(finished);
                 });
}

void SendController::started(QFuture<TransferSessionPointer> finished)
{
    try {
        finished.waitForFinished(); // throws what the start failed with
    } catch (const TransferException &failure) {
        fail(failure.message());
        return;
    } catch (const SocketException &failure) {
        fail(u"Couldn’t start: "_s + failure.message());
        return;
    } catch (const std::exception &failure) {
        // The certificate tool missing, no temporary folder: as plain as the others, and as
        // worth another try.
        fail(QString::fromStdString(failure.what()));
        return;
    }
    if (finished.resultCount() == 0)
        return; // cancelled by its maker: nothing was started
    m_session = finished.takeResult();
    State serving{.step = Step::waiting, .servingLine = servingLine(m_sendable.count, *m_session)};
    try {
        serving.code = {m_session->link(), QrCode::encode(m_session->link())};
    } catch (const std::exception &failure) {
        dropSession();
        fail(QString::fromStdString(failure.what()));
        return;
    }
    connect(m_session.get(), &TransferSession::changed, this, &SendController::follow);
    set(std::move(serving));
}

void SendController::follow()
{
    State next = m_state;
    switch (m_session->stage()) {
    case TransferStage::waiting:
        next.step = Step::waiting;
        break;
    case TransferStage::delivered:
        next.step = Step::delivered;
        break;
    case TransferStage::finished:
        next.step = Step::finished;
        next.resultText = transferResultText(m_session->result());
        next.resultLogLine = transferResultLogLine(m_session->result());
        break;
    case TransferStage::stopped:
        next.step = Step::stopped;
        next.failureText = m_session->stopMessage().value_or(u"The session ended."_s);
        break;
    }
    set(std::move(next));
}

void SendController::stop()
{
    ++m_attempt;
    dropSession();
    if (m_state.step != Step::idle)
        set({});
}

void SendController::fail(const QString &text)
{
    set({.step = Step::failed, .failureText = text});
}

void SendController::set(State state)
{
    m_state = std::move(state);
    emit changed();
}

void SendController::dropSession()
{
    if (!m_session)
        return;
    m_session->dispose(); // also drops this object's listener
    m_session.reset();
}

} // namespace korvis
