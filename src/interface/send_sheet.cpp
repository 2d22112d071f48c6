#include "interface/send_sheet.h"

#include <QCoreApplication>
#include <QDate>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QUnhandledException>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/app_model.h"
#include "export/durable_file.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/elided_label.h"
#include "interface/kit/sheet_group.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"
#include "interface/qr_code_view.h"
#include "transfer/import_bundle.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"
#include "transfer/transfer_result_text.h"

using namespace Qt::StringLiterals;

namespace korvis::ui {

namespace {

constexpr int sheetWidth = 560;
constexpr int sheetHeight = 600;
constexpr int codeSize = 200;

TextStyle bodyStyle(const LedgerPalette &palette)
{
    return {uiFont(12.5), palette.ink};
}

TextStyle captionStyle(const LedgerPalette &palette)
{
    return {uiFont(12), palette.inkMuted};
}

// Wrapping text with a line height, which QLabel offers only through its rich-text engine.
// The text itself stays readable as the "plainText" property.
QLabel *paragraph(const QString &text, const TextStyle &style, double lineHeight)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(u"<div style=\"line-height:%1%\">%2</div>"_s.arg(
        QString::number(qRound(lineHeight * 100)), text.toHtmlEscaped().replace(u'\n', u"<br>"_s)));
    label->setWordWrap(true);
    applyStyle(label, style);
    label->setProperty("plainText", text);
    return label;
}

// A new widget's column without margins or spacing; its widget is parentWidget().
QVBoxLayout *newColumn()
{
    return bare(new QVBoxLayout(new QWidget));
}

// A start that completes after its sheet closed: nobody will ever show it, so its server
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

// What a worker failed with; QtConcurrent wraps whatever is not a QException.
QString reasonOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            return reasonOf(wrapped.exception());
    } catch (const std::exception &known) {
        return QString::fromStdString(known.what());
    } catch (...) {
    }
    return u"an unknown failure"_s;
}

} // namespace

SendToPhoneDialog::SendToPhoneDialog(AppModel &model, MessageSelection messages,
                                     NativeDialogs &dialogs, TransferSessionStarter starter,
                                     QWidget *parent)
    : SheetDialog(u"Send to phone"_s, new QScrollArea, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_messages(std::move(messages))
    , m_sendable(sendableMessages(m_messages))
    , m_dialogs(dialogs)
    , m_startSession(std::move(starter))
    , m_scroll(findChild<QScrollArea *>()) // the content handed to the frame above
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's rounded corners show through.
    m_scroll->viewport()->setAutoFillBackground(false);
    connect(&Appearance::instance(), &Appearance::changed, this, &SendToPhoneDialog::rebuild);
    rebuild();
}

SendToPhoneDialog::~SendToPhoneDialog()
{
    m_closed = true;
    dropSession();
}

QFuture<SendToPhoneDialog::Session> SendToPhoneDialog::startSession(const PreparedBundle &bundle)
{
    return TransferSession::start(bundle);
}

QFuture<PreparedBundle> SendToPhoneDialog::prepareBundle(MessageSelection messages)
{
    return QtConcurrent::run([messages = std::move(messages)] {
        return PreparedBundle::of(ImportBundle::encode(messages, ImportBundle::localDeviceName()));
    });
}

void SendToPhoneDialog::done(int result)
{
    m_closed = true;
    dropSession();
    SheetDialog::done(result);
}

void SendToPhoneDialog::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    if (!m_opened && !m_closed) {
        m_opened = true;
        start();
    }
}

// Half a million messages take seconds to encode and compress, which the sheet spends showing
// that it is preparing rather than frozen.
void SendToPhoneDialog::prepare()
{
    if (m_preparing)
        return;
    m_preparing = true;
    auto *watcher = new QFutureWatcher<PreparedBundle>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        prepared(watcher->future());
    });
    watcher->setFuture(prepareBundle(m_messages));
}

void SendToPhoneDialog::prepared(QFuture<PreparedBundle> finished)
{
    m_preparing = false;
    const bool starts = std::exchange(m_startWhenPrepared, false);
    const QStringList saves = std::exchange(m_savesWhenPrepared, {});
    if (m_closed)
        return;
    try {
        m_bundle = finished.takeResult();
    } catch (...) {
        const QString reason = reasonOf(std::current_exception());
        if (starts)
            m_errorText = u"Couldn’t prepare the messages: "_s + reason;
        for (const QString &path : saves)
            saveFailed(reason, u"Couldn’t prepare %1: %2"_s.arg(path, reason));
        rebuild();
        return;
    }
    for (const QString &path : saves)
        save(path);
    if (starts)
        startWithBundle();
}

void SendToPhoneDialog::start()
{
    dropSession();
    m_errorText.reset();
    rebuild();
    if (m_bundle) {
        startWithBundle();
        return;
    }
    m_startWhenPrepared = true;
    prepare();
}

void SendToPhoneDialog::startWithBundle()
{
    // Watched from the application rather than from the sheet, so that a start that ends after
    // the sheet is gone still has its session let go. (A continuation with a context cannot
    // take a result that can only be moved.)
    const QPointer<SendToPhoneDialog> sheet(this);
    auto *watcher = new QFutureWatcher<Session>(QCoreApplication::instance());
    connect(watcher, &QFutureWatcherBase::finished, watcher, [sheet, watcher] {
        if (sheet && !sheet->m_closed)
            sheet->started(watcher->future());
        else
            disposeUnwanted(watcher->future());
        watcher->deleteLater();
    });
    watcher->setFuture(m_startSession(*m_bundle));
}

void SendToPhoneDialog::started(QFuture<Session> finished)
{
    try {
        finished.waitForFinished(); // throws what the start failed with
    } catch (const TransferException &failure) {
        m_errorText = failure.message();
    } catch (const SocketException &failure) {
        m_errorText = u"Couldn’t start: "_s + failure.message();
    } catch (const std::exception &failure) {
        // The certificate tool missing, no temporary folder: as plain as the others, and as
        // worth another try.
        m_errorText = QString::fromStdString(failure.what());
    }
    if (m_errorText) {
        rebuild();
        return;
    }
    if (finished.resultCount() == 0)
        return; // cancelled by its maker: nothing was started
    m_session = finished.takeResult();
    connect(m_session.get(), &TransferSession::changed, this, &SendToPhoneDialog::changed);
    m_model.log(u"Send to phone: serving %1 message(s) on %2:%3."_s.arg(
        QString::number(m_sendable.count), m_session->addresses().join(u", "_s),
        QString::number(m_session->port())));
    rebuild();
}

void SendToPhoneDialog::changed()
{
    if (m_closed)
        return;
    if (m_session->stage() == TransferStage::finished)
        m_model.log(transferResultLogLine(m_session->result()));
    rebuild();
}

void SendToPhoneDialog::saveFile()
{
    const std::optional<QString> path =
        m_dialogs.chooseSaveLocation(this, bundleFileName(QDate::currentDate()));
    if (!path)
        return;
    if (m_bundle) {
        save(*path);
        return;
    }
    m_savesWhenPrepared.append(*path);
    prepare();
}

void SendToPhoneDialog::save(const QString &path)
{
    try {
        replaceFileDurably(path, path + u".tmp"_s, m_bundle->bytes);
    } catch (const FileWriteError &failure) {
        if (m_closed)
            return;
        const QString whole = QString::fromStdString(failure.what());
        saveFailed(failure.systemReason().isEmpty() ? whole : failure.systemReason(), whole);
        rebuild();
        return;
    }
    if (m_closed)
        return;
    m_saveNote = path;
    m_model.log(u"Saved %1 message(s) to %2."_s.arg(QString::number(m_sendable.count), path));
    rebuild();
}

void SendToPhoneDialog::saveFailed(const QString &reason, const QString &whole)
{
    m_saveNote = u"Couldn’t save: "_s + reason;
    m_model.log(u"Save to file failed: "_s + whole, LogLevel::error);
}

void SendToPhoneDialog::dropSession()
{
    if (!m_session)
        return;
    m_session->dispose(); // also drops this sheet's listener
    m_session.reset();
}

void SendToPhoneDialog::rebuild()
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(paragraph(sendSummary(m_sendable), bodyStyle(palette), 1.45));
    layout->addSpacing(16);
    layout->addWidget(body());
    layout->addSpacing(16);
    layout->addWidget(saveGroup());
    layout->addStretch();

    // The old content may hold the button whose click led here, so it goes once that is done.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
}

QWidget *SendToPhoneDialog::body()
{
    const LedgerPalette &palette = ledger();
    if (m_errorText)
        return status(*m_errorText, palette.caution, Action{u"Try again"_s, [this] { start(); }});
    if (!m_session)
        return status(u"Preparing a secure connection…"_s);
    switch (m_session->stage()) {
    case TransferStage::stopped:
        return status(m_session->stopMessage().value_or(u"The session ended."_s), palette.caution,
                      Action{u"New code"_s, [this] { start(); }});
    case TransferStage::finished:
        return status(transferResultText(m_session->result()), palette.positive);
    case TransferStage::delivered:
        return status(u"The phone has the messages. Review and import them there — the result "
                      "shows up here."_s);
    case TransferStage::waiting:
        break;
    }
    return qrBlock();
}

QWidget *SendToPhoneDialog::status(const QString &text, std::optional<QColor> tint,
                                   std::optional<Action> action)
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *barSlot = new QWidget;
    barSlot->setFixedSize(2, 18);
    auto *bar = new Surface(tint.value_or(palette.inkMuted), barSlot);
    bar->setObjectName(u"statusTint"_s);
    bar->setGeometry(0, 2, 2, 16);
    row->addWidget(barSlot, 0, Qt::AlignTop);
    row->addWidget(paragraph(text, bodyStyle(palette), 1.45), 1, Qt::AlignTop);
    layout->addLayout(row);

    if (action) {
        layout->addSpacing(12);
        auto *button = new BarButton(action->label);
        connect(button, &BarButton::clicked, this, action->handler);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    // The group's column hugs its children; the status text takes the whole width.
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new SheetGroup(u"Status"_s, {content});
}

QWidget *SendToPhoneDialog::qrBlock()
{
    const LedgerPalette &palette = ledger();
    auto *block = new QWidget;
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new QrCodeView(m_session->link(), codeSize), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(styledLabel(u"On your iPhone"_s, labelStyle(palette)));
    column->addSpacing(8);
    column->addWidget(paragraph(u"1. Open Korvis → Tools → Import from Mac.\n"
                                "2. Tap Scan code and point it here.\n"
                                "3. Review what’s new, then import."_s,
                                bodyStyle(palette), 1.7));
    column->addSpacing(12);
    column->addWidget(paragraph(u"Both need the same Wi-Fi. The connection is encrypted and only "
                                "this code opens it. Keep this window open until the phone is "
                                "done."_s,
                                captionStyle(palette), 1.45));
    column->addStretch();
    row->addLayout(column, 1);
    return block;
}

QWidget *SendToPhoneDialog::saveGroup()
{
    const LedgerPalette &palette = ledger();
    QVBoxLayout *layout = newColumn();
    QWidget *content = layout->parentWidget();
    layout->addWidget(paragraph(u"Save the same messages to a file, get it onto the phone "
                                "(AirDrop, Files), then in Korvis choose Import from Mac → "
                                "Choose a saved file."_s,
                                captionStyle(palette), 1.45));
    layout->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *save = new BarButton(u"Save to file…"_s, {.icon = Icon::save});
    save->setEnabled(m_sendable.count > 0);
    connect(save, &BarButton::clicked, this, &SendToPhoneDialog::saveFile);
    row->addWidget(save);
    if (m_saveNote) {
        row->addSpacing(8);
        auto *note = new ElidedLabel(*m_saveNote);
        note->setObjectName(u"saveNote"_s);
        applyStyle(note, monoStyle(palette.inkMuted, 10.5));
        row->addWidget(note, 1);
    } else {
        row->addStretch();
    }
    layout->addLayout(row);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new SheetGroup(u"No shared Wi-Fi?"_s, {content});
}

} // namespace korvis::ui
