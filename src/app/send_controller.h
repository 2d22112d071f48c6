#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include "app/send_code.h"
#include "app/sendable_messages.h"
#include "transfer/message_selection.h"
#include "transfer/prepared_bundle.h"
#include "transfer/transfer_session.h"

namespace korvis {

// Sends a selection of messages to the phone: makes their bundle once, on a worker thread,
// starts a transfer session that serves it, and follows the session until the phone reports
// its import or the session ends. The window's send sheet and the command line's send both
// run on it. Lives on the event loop and owns its session: stop() and destruction close it,
// also one still starting.
class SendController : public QObject
{
    Q_OBJECT

public:
    enum class Step {
        idle,      // not started yet, or stopped by its owner
        starting,  // making the bundle, then starting the session
        waiting,   // serving the code; the phone has fetched nothing yet
        delivered, // the phone fetched the bundle
        finished,  // the phone posted its result
        stopped,   // the session ended by itself: the code expired, too many wrong codes
        failed     // the bundle could not be made or the session could not start
    };

    struct State
    {
        Step step = Step::idle;
        // From waiting on: what the phone scans, and the line that says where it is served.
        SendCode code;
        QString servingLine;
        // Finished: the phone's last result in the user's words, and as the log has it.
        QString resultText;
        QString resultLogLine;
        // Stopped or failed: why, as the user reads it.
        QString failureText;
    };

    // The start of a real session with the defaults: every network, the system's openssl.
    static QFuture<TransferSessionPointer> startSession(const PreparedBundle &bundle);

    explicit SendController(MessageSelection messages,
                            TransferSessionStarter starter = startSession,
                            QObject *parent = nullptr);
    ~SendController() override;

    // Starts a session, after closing the one before: a new code for the same bundle.
    void start();
    // Closes the session, or lets go of the start under way, and goes back to idle.
    void stop();

    const State &state() const { return m_state; }
    Step step() const { return m_state.step; }
    const SendableMessages &sendable() const { return m_sendable; }

    // The bundle, made the first time it is asked for (again after a failure) and kept, so that
    // every code and every saved file carry the same bytes. Each call has a future of its own.
    QFuture<PreparedBundle> bundle();

signals:
    // The state moved, and is whole; also for each result the phone posts.
    void changed();

private:
    void prepare();
    void prepared(QFuture<PreparedBundle> finished);
    void startWith(const PreparedBundle &bundle, quint64 attempt);
    void started(QFuture<TransferSessionPointer> finished);
    void follow();
    void fail(const QString &text);
    void set(State state);
    void dropSession();

    const MessageSelection m_messages;
    const SendableMessages m_sendable;
    const TransferSessionStarter m_startSession;
    std::optional<PreparedBundle> m_bundle;
    bool m_preparing = false;
    std::vector<std::shared_ptr<QPromise<PreparedBundle>>> m_waitingForBundle;
    // Counts the starts, so that one that ends after a later start or a stop is let go.
    quint64 m_attempt = 0;
    TransferSessionPointer m_session;
    State m_state;
};

} // namespace korvis
