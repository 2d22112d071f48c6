#pragma once

#include <memory>

#include "app/bundle_file.h"
#include "app/send_controller.h"
#include "interface/kit/sheet_dialog.h"

class QLabel;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class BarButton;
class NativeDialogs;
class ParagraphLabel;
class QrCodeView;
class Surface;

// The sheet behind "Send to phone": serves the offered messages to the phone over the local
// network as a QR code, follows the transfer until the phone reports its import, and offers
// the same bundle as a file for when the two devices share no network. It shows what its
// controller is at; its pages are built once and filled at every change. It owns the
// controller and so the session: closing the sheet (Done, Esc or destruction) stops the
// server, also one still starting.
class SendToPhoneDialog : public SheetDialog
{
    Q_OBJECT

public:
    // The session starts when the sheet is first shown. `model` only receives log lines.
    SendToPhoneDialog(AppModel &model, std::unique_ptr<SendController> controller,
                      NativeDialogs &dialogs, QWidget *parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildStatus();
    QWidget *buildCodeBlock();
    QWidget *buildSaveGroup();

    void changed();
    void fill();
    void fillStatus(const SendController::State &state);
    void saveFile();
    void saved(const BundleFileOutcome &outcome);

    AppModel &m_model;
    const std::unique_ptr<SendController> m_controller;
    NativeDialogs &m_dialogs;
    SendController::Step m_shownStep = SendController::Step::idle;
    std::optional<QString> m_saveNote;
    bool m_opened = false;
    bool m_closed = false;

    ParagraphLabel *m_summary;
    QWidget *m_status;
    Surface *m_statusTint;
    ParagraphLabel *m_statusText;
    QWidget *m_actionRow;
    BarButton *m_action;
    QWidget *m_codeBlock;
    QrCodeView *m_code;
    QLabel *m_codeCaption;
    ParagraphLabel *m_steps;
    ParagraphLabel *m_codeNote;
    ParagraphLabel *m_saveHint;
    BarButton *m_save;
    QLabel *m_note;
};

} // namespace korvis::ui
