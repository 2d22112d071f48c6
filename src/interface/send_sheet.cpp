/*
 * Drives one sheet from two sources: the controller's state and the outcome of the last file save.
 * The constructor builds the widgets with empty styles, and fill() then writes texts, colours and
 * visibility into them, so the build methods must have run before the first fill(). Showing the
 * sheet starts the session; from then on each controller signal goes through changed(), which logs
 * and refills. Saving runs beside the session: saveFile() hands the bundle over, and the outcome
 * returns through saved() into the same fill(). Once done() has set m_closed, neither path touches
 * the widgets again.
 */
#include "interface/send_sheet.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/elided_label.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/sheet_group.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"
#include "interface/qr_code_view.h"
#include "interface/send_sheet_text.h"
#include "text/this_computer.h"

using namespace Qt::StringLiterals;

namespace korvis::ui {

namespace {

using Step = SendController::Step;

constexpr int sheetWidth = 560;
constexpr int sheetHeight = 600;
constexpr int codeSize = 200;
constexpr double bodyLineHeight = 1.45;
constexpr double stepsLineHeight = 1.7;

// The styles take the palette as an argument rather than keeping one, because their colours are
// fixed when they are made. After an appearance change they have to be made anew and applied
// again, which fill() does.
TextStyle bodyStyle(const LedgerPalette &palette)
{
    return {uiFont(12.5), palette.ink};
}

TextStyle captionStyle(const LedgerPalette &palette)
{
    return {uiFont(12), palette.inkMuted};
}

TextStyle noteStyle(const LedgerPalette &palette)
{
    return monoStyle(palette.inkMuted, 10.5);
}

// A new widget's column without margins or spacing; its widget is parentWidget().
QVBoxLayout *newColumn()
{
    // The bare QWidget has no parent yet but owns the layout set on it. The caller has to place
    // parentWidget() in a layout, group or scroll area, or nothing will delete it.
    return bare(new QVBoxLayout(new QWidget));
}

} // namespace

SendToPhoneDialog::SendToPhoneDialog(AppModel &model, std::unique_ptr<SendController> controller,
                                     NativeDialogs &dialogs, QWidget *parent)
    : SheetDialog(u"Send to phone"_s, new QScrollArea, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_controller(std::move(controller))
    , m_dialogs(dialogs)
{
    // Relies on the base constructor having put the scroll area somewhere below this dialog, and
    // runs before any other widget is added here, so the search cannot meet a different scroll
    // area.
    auto *scroll = findChild<QScrollArea *>(); // the content handed to the frame above
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the paragraphs can wrap to it. With the
    // horizontal bar off, only the height can scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's rounded corners show through.
    scroll->viewport()->setAutoFillBackground(false);

    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();
    layout->setContentsMargins(16, 16, 16, 16);
    // The sentence is made once from what the controller offers at this moment; fill() restyles it
    // but never rewrites it.
    m_summary = new ParagraphLabel(sendSummary(m_controller->sendable()), {}, bodyLineHeight);
    layout->addWidget(m_summary);
    layout->addSpacing(16);
    // One of the two shows: the code while the phone has yet to fetch, the status otherwise.
    layout->addWidget(buildStatus());
    layout->addWidget(buildCodeBlock());
    layout->addSpacing(16);
    layout->addWidget(buildSaveGroup());
    layout->addStretch();
    scroll->setWidget(content);
    // Has to come after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);

    connect(m_controller.get(), &SendController::changed, this, &SendToPhoneDialog::changed);
    connect(&Appearance::instance(), &Appearance::changed, this, &SendToPhoneDialog::fill);
    // The session has not been started here, so a controller still at idle gives the "Preparing"
    // status until showEvent() starts it.
    fill();
}

void SendToPhoneDialog::done(int result)
{
    // Set before stop(), so that a change signalled while stopping is dropped by changed() and
    // neither logged nor drawn.
    m_closed = true;
    m_controller->stop();
    SheetDialog::done(result);
}

void SendToPhoneDialog::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // A widget can get several show events. Only the first starts a session, and a sheet that has
    // been closed does not start one when shown again.
    if (!m_opened && !m_closed) {
        m_opened = true;
        m_controller->start();
    }
}

QWidget *SendToPhoneDialog::buildStatus()
{
    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *barSlot = new QWidget;
    // No layout manages the bar inside this slot, so both sizes are fixed by hand: the bar starts
    // 2 pixels down and is 16 high, which ends it exactly at the slot's 18.
    barSlot->setFixedSize(2, 18);
    m_statusTint = new Surface(QColor(), barSlot);
    m_statusTint->setObjectName(u"statusTint"_s);
    m_statusTint->setGeometry(0, 2, 2, 16);
    row->addWidget(barSlot, 0, Qt::AlignTop);
    m_statusText = new ParagraphLabel(QString(), {}, bodyLineHeight);
    row->addWidget(m_statusText, 1, Qt::AlignTop);
    layout->addLayout(row);

    // The action's gap goes with it.
    m_actionRow = new QWidget;
    auto *actionColumn = bare(new QVBoxLayout(m_actionRow));
    actionColumn->addSpacing(12);
    m_action = new BarButton(QString());
    // Both actions ask for a new code: after a failed start and after a session that ended.
    connect(m_action, &BarButton::clicked, m_controller.get(), &SendController::start);
    actionColumn->addWidget(m_action, 0, Qt::AlignLeft);
    layout->addWidget(m_actionRow);

    // The group's column hugs its children; the status text takes the whole width.
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_status = new SheetGroup(u"Status"_s, {content});
    return m_status;
}

QWidget *SendToPhoneDialog::buildCodeBlock()
{
    m_codeBlock = new QWidget;
    auto *row = new QHBoxLayout(m_codeBlock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_code = new QrCodeView(codeSize);
    row->addWidget(m_code, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_codeCaption = styledLabel(u"On your iPhone"_s, {});
    column->addWidget(m_codeCaption);
    column->addSpacing(8);
    m_steps = new ParagraphLabel(u"1. Open Korvis → Tools → Import from Mac.\n"
                                 "2. Tap Scan code and point it here.\n"
                                 "3. Review what’s new, then import."_s,
                                 {}, stepsLineHeight);
    column->addWidget(m_steps);
    column->addSpacing(12);
    m_codeNote = new ParagraphLabel(u"Both need the same Wi-Fi. The connection is encrypted and "
                                    "only this code opens it. Keep this window open until the "
                                    "phone is done."_s,
                                    {}, bodyLineHeight);
    column->addWidget(m_codeNote);
    column->addStretch();
    row->addLayout(column, 1);
    return m_codeBlock;
}

QWidget *SendToPhoneDialog::buildSaveGroup()
{
    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();
    // The adjacent literals join into one string before arg() runs, so the %1 in the second piece
    // is replaced.
    m_saveHint = new ParagraphLabel(u"Save the same messages to a file, get it onto the phone "
                                    "(%1), then in Korvis choose Import from Mac → Choose a "
                                    "saved file."_s.arg(waysOntoThePhone()),
                                    {}, bodyLineHeight);
    layout->addWidget(m_saveHint);
    layout->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_save = new BarButton(u"Save to file…"_s, {.icon = Icon::save});
    // Decided once: with nothing to send the button stays disabled for the life of the sheet.
    m_save->setEnabled(m_controller->sendable().count > 0);
    connect(m_save, &BarButton::clicked, this, &SendToPhoneDialog::saveFile);
    row->addWidget(m_save);
    row->addSpacing(8);
    m_note = new ElidedLabel;
    m_note->setObjectName(u"saveNote"_s);
    row->addWidget(m_note, 1);
    // Takes the width while there is no note.
    row->addStretch();
    layout->addLayout(row);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new SheetGroup(u"No shared Wi-Fi?"_s, {content});
}

void SendToPhoneDialog::changed()
{
    if (m_closed)
        return;
    const SendController::State &state = m_controller->state();
    // Logs on entering the step only. A second change while still waiting finds m_shownStep
    // already at waiting and adds no line; a new code reached by way of another step logs again.
    if (state.step == Step::waiting && m_shownStep != Step::waiting)
        m_model.log(state.servingLine);
    if (state.step == Step::finished)
        m_model.log(state.resultLogLine);
    m_shownStep = state.step;
    fill();
}

// Can be called at any time after construction and repeated freely: it reads only the palette, the
// controller's state and m_saveNote, and logs nothing. That is why an appearance change can call
// it directly.
void SendToPhoneDialog::fill()
{
    const LedgerPalette &palette = ledger();
    const SendController::State &state = m_controller->state();
    applyStyle(m_summary, bodyStyle(palette));

    const bool showsCode = state.step == Step::waiting;
    m_codeBlock->setVisible(showsCode);
    m_status->setVisible(!showsCode);
    // In the other steps the block is hidden and the view keeps the code it had.
    if (showsCode)
        m_code->setCode(state.code);
    applyStyle(m_codeCaption, labelStyle(palette));
    applyStyle(m_steps, bodyStyle(palette));
    applyStyle(m_codeNote, captionStyle(palette));
    fillStatus(state);

    applyStyle(m_saveHint, captionStyle(palette));
    m_note->setVisible(m_saveNote.has_value());
    m_note->setText(m_saveNote.value_or(QString()));
    applyStyle(m_note, noteStyle(palette));
}

void SendToPhoneDialog::fillStatus(const SendController::State &state)
{
    const LedgerPalette &palette = ledger();
    struct Shown
    {
        QString text;
        QColor tint;
        QString action; // none when empty
    };
    // Without a default case, a compiler that checks switches over enums can point out a step
    // added later. The three steps that break share the text below; for waiting it is filled in
    // but not seen, since fill() hides the status then.
    const Shown shown = [&]() -> Shown {
        switch (state.step) {
        case Step::failed:
            return {state.failureText, palette.caution, u"Try again"_s};
        case Step::stopped:
            return {state.failureText, palette.caution, u"New code"_s};
        case Step::finished:
            return {state.resultText, palette.positive, {}};
        case Step::delivered:
            return {u"The phone has the messages. Review and import them there — the result "
                    "shows up here."_s,
                    palette.inkMuted,
                    {}};
        case Step::idle:
        case Step::starting:
        case Step::waiting:
            break;
        }
        return {u"Preparing a secure connection…"_s, palette.inkMuted, {}};
    }();
    m_statusTint->setFill(shown.tint);
    m_statusText->setParagraph(shown.text);
    applyStyle(m_statusText, bodyStyle(palette));
    // An empty action hides the row: failed gives "Try again" and shows it, finished gives no
    // action and hides it.
    m_actionRow->setVisible(!shown.action.isEmpty());
    m_action->setLabel(shown.action);
}

void SendToPhoneDialog::saveFile()
{
    const std::optional<QString> path =
        m_dialogs.chooseSaveLocation(this, bundleFileName(QDate::currentDate()));
    if (!path)
        return;
    // Heard by the model, which outlives the sheet: a save still under way when the sheet
    // closes is logged all the same, saved or not.
    AppModel &model = m_model;
    // Copied now, because the callback may run when the sheet and its controller are gone. For the
    // same reason the callback captures the model through a local reference and not through
    // `this`.
    const qsizetype count = m_controller->sendable().count;
    const QPointer<SendToPhoneDialog> sheet(this);
    saveBundleFile(m_controller->bundle(), *path, &model,
                   [&model, count, sheet](const BundleFileOutcome &outcome) {
                       if (outcome.failure) {
                           model.log(u"Save to file failed: "_s + outcome.failure->sentence,
                                     LogLevel::error);
                       } else {
                           model.log(u"Saved %1 message(s) to %2."_s.arg(QString::number(count),
                                                                         outcome.path));
                       }
                       // The pointer is null once the sheet is destroyed. A sheet that is closed
                       // but still exists is passed on, and saved() ignores the outcome.
                       if (sheet)
                           sheet->saved(outcome);
                   });
}

void SendToPhoneDialog::saved(const BundleFileOutcome &outcome)
{
    if (m_closed)
        return;
    // Replaces the note of an earlier save: the path on success, the short reason on failure,
    // while the log gets the full sentence.
    m_saveNote = outcome.failure ? u"Couldn’t save: "_s + outcome.failure->reason : outcome.path;
    fill();
}

} // namespace korvis::ui
