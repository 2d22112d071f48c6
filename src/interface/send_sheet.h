#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QFuture>
#include <QString>
#include <QStringList>

#include "interface/kit/sheet_dialog.h"
#include "interface/send_sheet_text.h"
#include "transfer/message_selection.h"
#include "transfer/prepared_bundle.h"
#include "transfer/transfer_session.h"

class QScrollArea;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class NativeDialogs;

// The sheet behind "Send to phone": serves the offered messages to the phone over the local
// network as a QR code, follows the transfer until the phone reports its import, and offers
// the same bundle as a file for when the two devices share no network. It owns its session:
// closing the sheet (Done, Esc or destruction) stops the server, also one still starting.
// The bundle is made on a worker thread while the sheet says that it is preparing.
class SendToPhoneDialog : public SheetDialog
{
    Q_OBJECT

public:
    // `messages` is the export scope; the sheet picks what it can send. The session starts
    // when the sheet is first shown. `model` only receives log lines.
    SendToPhoneDialog(AppModel &model, MessageSelection messages, NativeDialogs &dialogs,
                      TransferSessionStarter starter = startSession, QWidget *parent = nullptr);
    ~SendToPhoneDialog() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Session = TransferSessionPointer;

    struct Action
    {
        QString label;
        std::function<void()> handler;
    };

    static QFuture<Session> startSession(const PreparedBundle &bundle);
    // The bundle with this machine's name, encoded and compressed on a worker thread.
    static QFuture<PreparedBundle> prepareBundle(MessageSelection messages);

    void prepare();
    void prepared(QFuture<PreparedBundle> finished);
    void start();
    void startWithBundle();
    void started(QFuture<Session> finished);
    void changed();
    void saveFile();
    void save(const QString &path);
    void saveFailed(const QString &reason, const QString &whole);
    void dropSession();

    void rebuild();
    QWidget *body();
    QWidget *status(const QString &text, std::optional<QColor> tint = std::nullopt,
                    std::optional<Action> action = std::nullopt);
    QWidget *qrBlock();
    QWidget *saveGroup();

    AppModel &m_model;
    const MessageSelection m_messages;
    const SendableMessages m_sendable;
    NativeDialogs &m_dialogs;
    const TransferSessionStarter m_startSession;
    QScrollArea *m_scroll;

    // Made once, so that every new code and every saved file carry the same bytes.
    std::optional<PreparedBundle> m_bundle;
    bool m_preparing = false;
    // What waits for the bundle: the session start, and files the user chose meanwhile.
    bool m_startWhenPrepared = false;
    QStringList m_savesWhenPrepared;
    Session m_session;
    std::optional<QString> m_errorText;
    std::optional<QString> m_saveNote;
    bool m_opened = false;
    bool m_closed = false;
};

} // namespace korvis::ui
