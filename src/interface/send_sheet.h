#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>

#include "interface/kit/sheet_dialog.h"
#include "parsing/scanned_message.h"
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
class SendToPhoneDialog : public SheetDialog
{
    Q_OBJECT

public:
    // `messages` is the export scope; the sheet picks what it can send. The session starts
    // when the sheet is first shown. `model` only receives log lines.
    SendToPhoneDialog(AppModel &model, QList<ScannedMessage> messages, NativeDialogs &dialogs,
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

    static QFuture<Session> startSession(const QString &bundleText);

    const QList<ScannedMessage> &eligible();
    const QByteArray &bundle();

    void start();
    void started(QFuture<Session> finished);
    void changed();
    void saveFile();
    void dropSession();

    void rebuild();
    QWidget *body();
    QWidget *status(const QString &text, std::optional<QColor> tint = std::nullopt,
                    std::optional<Action> action = std::nullopt);
    QWidget *qrBlock();
    QWidget *saveGroup();

    AppModel &m_model;
    const QList<ScannedMessage> m_messages;
    NativeDialogs &m_dialogs;
    const TransferSessionStarter m_startSession;
    QScrollArea *m_scroll;

    std::optional<QList<ScannedMessage>> m_eligible;
    std::optional<QByteArray> m_bundle;
    Session m_session;
    std::optional<QString> m_errorText;
    std::optional<QString> m_saveNote;
    bool m_opened = false;
    bool m_closed = false;
};

} // namespace korvis::ui
