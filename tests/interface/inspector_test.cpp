#include <optional>

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "interface/bank_accent.h"
#include "interface/field_cell.h"
#include "interface/inspector.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/format.h"
#include "interface/kit/money.h"
#include "interface/message_text_view.h"
#include "text/standard_trim.h"
#include "text/timestamp.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;
using korvis::testing::SmsRow;

namespace {

// A message of each verdict under the tests' configuration.
const SmsRow creditRow{u"CBE"_s, u"Dear Abebe your Account 1*****1234 has been credited with ETB "
                                 u"8,000.00 from Kebede Alemu."_s};
const SmsRow debitRow{u"CBE"_s, korvis::testing::cbeDebitText};
const SmsRow unmatchedRow{u"CBE"_s, u"CBE notice: branch hours change"_s};
const SmsRow nonBankRow{u"RIDE"_s, u"Your RIDE verification code is 4821."_s};

// A bank of its own with two rules: a debit whose balance text also appears earlier in the
// message, and a credit that has neither reference, account nor balance.
const QString testBanks =
    uR"([{"id": 90, "name": "Test Bank", "shortName": "TB", "codes": ["TESTBANK"],
          "colors": ["#1F6FEB"]}])"_s;
// The raw string needs its own delimiter because a regex here ends in `)"`, which would close a
// plain raw string. The doubled backslashes belong to JSON: `\\d` in this text reaches the regex
// engine as `\d`.
const QString testPatterns = uR"json([
    {"bankId": 90, "type": "DEBIT", "description": "TB: card payment",
     "regex": "Paid ETB (?<amount>\\d+\\.\\d\\d) from account (?<account>\\d+)\\. Balance ETB (?<balance>\\d+\\.\\d\\d)"
},
    {"bankId": 90, "type": "CREDIT", "description": "TB: incoming transfer",
     "regex": "Received ETB (?<amount>[\\d,]+\\.\\d\\d) from (?<creditor>[A-Za-z ]+?) on"},
    {"bankId": 90, "type": "DEBIT", "refRequired": false, "description": "TB: named transfer",
     "regex": "Sent ETB (?<amount>\\d+\\.\\d\\d) to (?<receiver>[A-Za-z ]+?) from account (?<account>\\d+)\\."}
])json"_s;
// The amount 500.00 stands at offset 18 as the limit and again at the end as the balance, so its
// text alone does not say which occurrence was captured.
const QString repeatedBalance =
    u"Your limit is ETB 500.00. Paid ETB 25.00 from account 123456. Balance ETB 500.00."_s;
// The comma in 1,250.50 is accepted by the credit rule's `[\d,]+`, and the word "on" ends its lazy
// creditor capture, which gives "Jane Roe".
const QString bareCredit = u"Received ETB 1,250.50 from Jane Roe on 01/02/2025."_s;
// Without a captured reference the rule makes one from the bank and the time: one long token.
const QString namedTransfer = u"Sent ETB 25.00 to Bole Printing and Stationery Supplies from "
                              u"account 1000123456789012."_s;

class InspectorTest : public korvis::testing::ViewFixture
{
protected:
    // Loads `rows` and shows the first of them in a new inspector, laid out at the width of
    // the wide shelf.
    void show(const QList<SmsRow> &rows, bool closable = false)
    {
        load(rows);
        // A failed ASSERT returns from this helper only, not from the test that called it. It also
        // requires the helper to return void.
        ASSERT_FALSE(model->messages().isEmpty());
        inspector = std::make_unique<Inspector>(*model);
        inspector->resize(372, 700);
        inspector->setMessage(messageAt(0), closable);
        inspector->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector.get()));
    }

    ScannedMessage messageAt(int row) const
    {
        // Row 0 is the message with id "1", row 1 the one with id "2". Searching by id keeps the
        // result independent of the order in which the model lists its messages.
        const QString id = QString::number(row + 1);
        for (const ScannedMessage &message : model->messages())
            if (message.id() == id)
                return message;
        // ADD_FAILURE is used because the ASSERT macros cannot appear in a function that returns a
        // value. The test goes on with a default message.
        ADD_FAILURE() << "no message " << id.toStdString();
        return {};
    }

    void useTestBank()
    {
        // The path is copied before the assignment below destroys the old model, and is then set
        // on the new one so that both use the same database.
        const QString path = model->databasePath();
        model =
            std::make_unique<AppModel>(ConfigDocuments{testBanks, testPatterns}, preferences.get());
        model->setDatabasePath(path);
    }

    // The widgets of type T that the pane shows: the parts that do not apply to the message
    // are there, hidden.
    template<typename T> QList<T *> shown() const
    {
        // isVisibleTo() asks whether a widget would be visible if the inspector were, so this also
        // works in tests that never show the pane on screen.
        QList<T *> visible;
        for (T *widget : inspector->findChildren<T *>())
            if (widget->isVisibleTo(inspector.get()))
                visible.append(widget);
        return visible;
    }

    // A label of the view outside the field cells (a cell's caption can read like one).
    const QLabel *label(const QString &text) const
    {
        // The text must match in full and in case, so "CREDIT" does not find a "Creditor" caption.
        // The walk up the parents goes on until it meets a FieldCell or runs out, so a label
        // nested at any depth in a cell is passed over.
        for (const QLabel *label : shown<QLabel>()) {
            bool inCell = false;
            for (const QObject *up = label->parent(); up && !inCell; up = up->parent())
                inCell = qobject_cast<const FieldCell *>(up) != nullptr;
            if (label->text() == text && !inCell)
                return label;
        }
        return nullptr;
    }

    // Gives null when no visible cell has the caption; a hidden cell counts as absent. Tests that
    // dereference the result directly rely on the cell being shown for their message.
    FieldCell *cell(const QString &caption) const
    {
        for (FieldCell *cell : shown<FieldCell>())
            if (cell->label() == caption)
                return cell;
        return nullptr;
    }

    // The message's text, while the pane shows one.
    MessageTextView *messageText() const
    {
        auto *text = inspector->findChild<MessageTextView *>(u"messageText"_s);
        return text && text->isVisibleTo(inspector.get()) ? text : nullptr;
    }

    // Null means "not offered to the reader", whether the button is missing or hidden, which is
    // what the tests compare against.
    BarButton *button(const QString &name) const
    {
        for (BarButton *button : shown<BarButton>())
            if (button->label() == name)
                return button;
        return nullptr;
    }

    QStringList spanGroups() const
    {
        QStringList groups;
        for (const Capture &span : messageText()->spans())
            groups.append(span.groupName);
        return groups;
    }

    // Gives -1 for a group that has no span, so the result may be passed on as an index only for a
    // highlighted group.
    qsizetype spanIndex(const QString &group) const { return spanGroups().indexOf(group); }

    QTextCharFormat spanFormat(const QString &group) const
    {
        const auto [from, to] = messageText()->documentRange(spanIndex(group));
        QTextCursor cursor(messageText()->document());
        cursor.setPosition(to); // the format of the character before the cursor
        return cursor.charFormat();
    }

    // Sends the event straight to the widget, so the real pointer's position plays no part.
    // sendEvent() delivers before it returns, which lets a test check the effect on its next line
    // and lets the event live on the stack.
    void hover(QWidget *widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }

    // Null until show() or the test itself creates it. As a member of the derived class it is
    // destroyed before the members of ViewFixture.
    std::unique_ptr<Inspector> inspector;
};

TEST_F(InspectorTest, ShowsOnlyTheEmptyPaneWithoutAMessage)
{
    inspector = std::make_unique<Inspector>(*model);
    inspector->setMessage(std::nullopt, false);

    const auto panes = shown<EmptyPane>();
    ASSERT_EQ(panes.size(), 1);
    EXPECT_EQ(panes[0]->title(), u"No message selected"_s);
    EXPECT_EQ(panes[0]->body(),
              u"Pick a row to see every field the rule pulled out, and where it found them."_s);
    EXPECT_EQ(shown<BankTag>().size(), 0);
    EXPECT_EQ(shown<BarButton>().size(), 0);
    EXPECT_EQ(messageText(), nullptr);
}

struct VerdictCase
{
    // Also becomes the suffix of the test's name, so it must be unique among the cases and consist
    // of letters, digits and underscores.
    const char *name;
    SmsRow row;
    QString caption;
    QString amountLabel; // empty: the reason instead of an amount
    bool tagged;
};

// Names the case in test listings, which would otherwise show the struct's bytes.
void PrintTo(const VerdictCase &verdictCase, std::ostream *out)
{
    *out << verdictCase.name;
}

// Takes the parameter interface as a second base because InspectorTest already brings in the test
// class itself.
class InspectorVerdict : public InspectorTest, public ::testing::WithParamInterface<VerdictCase>
{};

TEST_P(InspectorVerdict, ShowsTheVerdictAndWhatGoesWithIt)
{
    const VerdictCase &verdict = GetParam();
    show({verdict.row});
    const ScannedMessage message = messageAt(0);
    const bool matched = message.status == MatchStatus::matched;

    EXPECT_NE(label(verdict.caption), nullptr) << verdict.caption.toStdString();
    const auto tags = shown<BankTag>();
    if (verdict.tagged) {
        ASSERT_EQ(tags.size(), 1);
        const Bank *bank = model->config().catalog().bank(*message.bankId);
        EXPECT_EQ(tags[0]->label(), bank->shortName);
        EXPECT_EQ(tags[0]->color(), bankAccent(*bank, ledger()));
    } else {
        EXPECT_TRUE(tags.isEmpty());
    }

    // Amount, Copy JSON, grid and Rule come only with a transaction; the reason only without.
    const auto money = shown<Money>();
    EXPECT_EQ(money.size(), matched ? 1 : 0);
    EXPECT_EQ(button(u"Copy JSON"_s) != nullptr, matched);
    EXPECT_EQ(label(u"EXTRACTED"_s) != nullptr, matched);
    EXPECT_EQ(cell(u"Account"_s) != nullptr, matched);
    EXPECT_EQ(cell(u"Rule"_s) != nullptr, matched);
    if (matched) {
        const bool credit = verdict.amountLabel == u"RECEIVED"_s;
        EXPECT_NE(label(verdict.amountLabel), nullptr);
        EXPECT_EQ(money[0]->text(), Format::amount(message.transaction->amount));
        EXPECT_EQ(money[0]->palette().color(QPalette::WindowText),
                  credit ? ledger().positive : ledger().negative);
        EXPECT_EQ(cell(u"Rule"_s)->shownValue(),
                  model->config().patterns().at(message.ruleIndex).pattern.description);
        EXPECT_EQ(button(u"Copy JSON"_s)->toolTip(), u"Copy the line this message exports as"_s);
    } else {
        EXPECT_EQ(label(u"RECEIVED"_s), nullptr);
        EXPECT_EQ(label(u"PAID"_s), nullptr);
        const QString reason =
            message.status == MatchStatus::unknownBank
                ? u"The sender does not map to any bank in the config, so this message is left "
                  u"out of the export."_s
                : u"The sender resolved to %1, but no rule matched this wording. It exports to "
                  u"failed_parsings.txt so it can be reviewed on the phone."_s.arg(
                      model->config().catalog().bank(*message.bankId)->shortName);
        EXPECT_NE(label(reason), nullptr) << reason.toStdString();
        // Nothing was explained, so nothing is counted.
        EXPECT_TRUE(inspector->captures().isEmpty());
        for (const QLabel *shownLabel : shown<QLabel>())
            EXPECT_FALSE(shownLabel->text().endsWith(u" captured"_s));
    }

    EXPECT_NE(label(u"MESSAGE"_s), nullptr);
    EXPECT_EQ(messageText()->text(), standardTrim(verdict.row.text));
    EXPECT_EQ(cell(u"Sender"_s)->shownValue(), message.sender);
    EXPECT_EQ(cell(u"Received"_s)->shownValue(), Format::dateTime(message.receivedAt));
    EXPECT_EQ(button(u"Close"_s), nullptr);
}

// The last argument turns each case's name into a suffix, as in
// Statuses/InspectorVerdict.ShowsTheVerdictAndWhatGoesWithIt/credit. The two cases without a
// transaction leave the amount label empty.
INSTANTIATE_TEST_SUITE_P(
    Statuses, InspectorVerdict,
    ::testing::Values(VerdictCase{"credit", creditRow, u"CREDIT"_s, u"RECEIVED"_s, true},
                      VerdictCase{"debit", debitRow, u"DEBIT"_s, u"PAID"_s, true},
                      VerdictCase{"unmatched", unmatchedRow, u"NO RULE MATCHED"_s, {}, true},
                      VerdictCase{"nonBank", nonBankRow, u"NOT A BANK SENDER"_s, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InspectorTest, FillsTheGridFromTheTransactionAndLinksTheCapturedCells)
{
    // The debit carries an account, balance, reference, service charge and VAT.
    show({debitRow});
    const ScannedMessage message = messageAt(0);
    const Transaction &transaction = *message.transaction;

    const auto shown = [&](const QString &caption) { return cell(caption)->shownValue(); };
    EXPECT_EQ(shown(u"Account"_s), u"1*****1234"_s);
    EXPECT_EQ(shown(u"Balance"_s), u"10,250.75"_s);
    EXPECT_EQ(shown(u"Reference"_s), u"FT24065ABCDE"_s);
    EXPECT_EQ(shown(u"Receiver"_s), u"—"_s);
    EXPECT_EQ(shown(u"Creditor"_s), u"—"_s);
    EXPECT_EQ(shown(u"Service charge"_s), u"10.00"_s);
    EXPECT_EQ(shown(u"VAT"_s), u"1.50"_s);
    EXPECT_EQ(shown(u"Timestamp"_s), Timestamp::iso(*transaction.timestamp));
    EXPECT_EQ(cell(u"Receiver"_s)->findChild<SelectableText *>(u"value"_s)->textColor(),
              ledger().inkFaint);
    EXPECT_EQ(cell(u"Account"_s)->findChild<SelectableText *>(u"value"_s)->textColor(),
              ledger().ink);
    EXPECT_TRUE(QFontInfo(cell(u"Account"_s)->findChild<SelectableText *>(u"value"_s)->font())
                    .fixedPitch());
    EXPECT_FALSE(QFontInfo(cell(u"Receiver"_s)->findChild<SelectableText *>(u"value"_s)->font())
                     .fixedPitch());

    // Every highlighted span sits on the text its group captured, and exactly the cells of
    // the highlighted groups carry the accent dot.
    const QString text = messageText()->text();
    const QColor accent = accentForBank(ledger(), model->config().catalog(), message.bankId);
    ASSERT_FALSE(messageText()->spans().isEmpty());
    for (const Capture &span : messageText()->spans()) {
        const QString captured = text.mid(span.start, span.end - span.start);
        if (span.groupName == u"account"_s) {
            EXPECT_TRUE(captured.endsWith(*transaction.account));
        }
        if (span.groupName == u"reference"_s) {
            EXPECT_EQ(captured, *transaction.reference);
        }
    }
    const QStringList groups = spanGroups();
    for (const auto &[caption, group] :
         {std::pair(u"Account"_s, u"account"_s), std::pair(u"Balance"_s, u"balance"_s),
          std::pair(u"Reference"_s, u"reference"_s), std::pair(u"VAT"_s, u"vat"_s),
          std::pair(u"Receiver"_s, u"receiver"_s)}) {
        EXPECT_EQ(cell(caption)->dotColor(),
                  groups.contains(group) ? std::optional(accent) : std::nullopt)
            << caption.toStdString();
    }
    EXPECT_FALSE(cell(u"Timestamp"_s)->dotColor());
    EXPECT_FALSE(cell(u"Sender"_s)->dotColor());
    EXPECT_NE(label(u"%1 captured"_s.arg(groups.size())), nullptr);
}

TEST_F(InspectorTest, LeavesAValueThatOccursTwiceUnmarked)
{
    useTestBank();
    show({{u"TESTBANK"_s, repeatedBalance}});

    // The balance is extracted and shown in its cell, but 500.00 occurs twice in the message, so
    // it gets no span. That leaves two highlighted groups, and the count label follows them with
    // "2 captured" instead of three.
    EXPECT_EQ(spanGroups(), (QStringList{u"amount"_s, u"account"_s}));
    EXPECT_EQ(cell(u"Balance"_s)->shownValue(), u"500.00"_s);
    EXPECT_FALSE(cell(u"Balance"_s)->dotColor());
    EXPECT_TRUE(cell(u"Account"_s)->dotColor());
    EXPECT_NE(label(u"2 captured"_s), nullptr);
}

TEST_F(InspectorTest, CallsABankMissingFromTheCatalogABank)
{
    ScannedMessage message;
    message.rowId = 7;
    message.sender = u"GONEBANK"_s;
    message.body = u"Hello"_s;
    message.receivedAt = QDateTime(QDate(2025, 3, 9), QTime(8, 7));
    // The id is set but the catalog has no bank for it. The message therefore still counts as
    // coming from a bank, the tag is left out, and the reason says "a bank" where the short name
    // would stand.
    message.bankId = 999;
    message.status = MatchStatus::unmatched;
    inspector = std::make_unique<Inspector>(*model);
    inspector->setMessage(message, false);

    EXPECT_NE(label(u"NO RULE MATCHED"_s), nullptr);
    EXPECT_TRUE(shown<BankTag>().isEmpty());
    EXPECT_NE(label(u"The sender resolved to a bank, but no rule matched this wording. It exports "
                    u"to failed_parsings.txt so it can be reviewed on the phone."_s),
              nullptr);
}

// The phone's SMS filter tags the sender with the folder it filed the message in; a row without
// a date is not shown as the start of the Messages epoch that its import line carries.
TEST_F(InspectorTest, NamesThePhonesFolderAndAMissingDate)
{
    const struct
    {
        QString sender;
        bool hasDate;
        std::optional<QString> folder; // the Phone folder cell's value; none: no such cell
        QString received;
    } cases[] = {
        {u"CBE(smsft)"_s, true, u"Transactions"_s, u"09 Mar 25  08:07"_s},
        {u"56249(smsfp)"_s, true, u"Promotions"_s, u"09 Mar 25  08:07"_s},
        {u"53849(smsft_fi)"_s, false, u"smsft_fi"_s, u"No date"_s},
        {u"CBE"_s, false, std::nullopt, u"No date"_s},
        {u"+251 (91) 123 4567"_s, true, std::nullopt, u"09 Mar 25  08:07"_s},
    };
    inspector = std::make_unique<Inspector>(*model);
    for (const auto &testCase : cases) {
        ScannedMessage message;
        message.rowId = 7;
        message.sender = testCase.sender;
        message.body = u"Hello"_s;
        message.receivedAt = QDateTime(QDate(2025, 3, 9), QTime(8, 7));
        message.hasDate = testCase.hasDate;
        inspector->setMessage(message, false);
        const std::string name = testCase.sender.toStdString();
        ASSERT_NE(cell(u"Sender"_s), nullptr) << name;
        EXPECT_EQ(cell(u"Sender"_s)->shownValue(), testCase.sender) << name;
        EXPECT_EQ(cell(u"Received"_s)->shownValue(), testCase.received) << name;
        const FieldCell *folder = cell(u"Phone folder"_s);
        EXPECT_EQ(folder ? std::optional(folder->shownValue()) : std::nullopt, testCase.folder)
            << name;
    }
}

TEST_F(InspectorTest, SkipsCapturesThatNoLongerFitTheText)
{
    useTestBank();
    show({{u"TESTBANK"_s, repeatedBalance}, {u"TESTBANK"_s, u"Paid ETB 1.00"_s}});
    ASSERT_EQ(inspector->captures().size(), 2);

    // The same id read again with a shorter text, by the same rule, keeps the old captures,
    // which now run past the end: they are dropped, not drawn out of range, and nothing is
    // counted.
    ScannedMessage shorter = messageAt(0);
    shorter.body = messageAt(1).body;
    inspector->setMessage(shorter, false);

    EXPECT_EQ(inspector->captures().size(), 2);
    EXPECT_TRUE(messageText()->spans().isEmpty());
    EXPECT_EQ(messageText()->text(), u"Paid ETB 1.00"_s);
    for (const QLabel *shownLabel : shown<QLabel>())
        EXPECT_FALSE(shownLabel->text().endsWith(u" captured"_s));
}

// The rows of pixels below the baseline, under the middle of span `index`, that differ from
// the span's own background: the underline.
int underlineRows(MessageTextView &view, qsizetype index)
{
    // Both ends of the span are measured on the line that holds `from`, so the span must sit on a
    // single line.
    const auto [from, to] = view.documentRange(index);
    const QTextBlock block = view.document()->findBlock(from);
    // A block's layout counts from the start of the block, so the block's position is subtracted
    // from the document position here and below.
    const QTextLine line = block.layout()->lineForTextPosition(from - block.position());
    const QPointF origin = view.document()->documentLayout()->blockBoundingRect(block).topLeft();
    const int x = int(
        origin.x()
        + (line.cursorToX(from - block.position()) + line.cursorToX(to - block.position())) / 2);
    const int top = int(std::ceil(origin.y() + line.y()));
    const int baseline = int(origin.y() + line.y() + line.ascent());
    const int bottom = int(origin.y() + line.y() + line.height());
    // Layout coordinates serve directly as pixel coordinates of the grabbed image, which holds for
    // an unscrolled view at a device pixel ratio of 1.
    const QImage image = view.viewport()->grab().toImage();
    // The top row of the line, above the glyphs, gives the plain background. Rounding `top` up
    // avoids a row that the line covers only in part.
    const QRgb background = image.pixel(x, top);
    int rows = 0;
    // Starts one row under the baseline to keep the feet of the glyphs out of the count. A glyph
    // that reaches below the baseline at `x` would be counted too; the digits of the account do
    // not.
    for (int y = baseline + 1; y < bottom; ++y)
        rows += image.pixel(x, y) != background ? 1 : 0;
    return rows;
}

TEST_F(InspectorTest, PointerOverALinkedCellEmphasisesItsSpan)
{
    useTestBank();
    show({{u"TESTBANK"_s, repeatedBalance}});
    MessageTextView &text = *messageText();
    const QColor accent = QColor(u"#1F6FEB"_s);
    const qsizetype account = spanIndex(u"account"_s);

    const auto expectResting = [&](const QString &group) {
        const QTextCharFormat format = spanFormat(group);
        EXPECT_EQ(format.fontWeight(), 500) << group.toStdString();
        EXPECT_EQ(format.background().color(), withOpacity(accent, 0.1)) << group.toStdString();
    };
    expectResting(u"account"_s);
    expectResting(u"amount"_s);
    EXPECT_EQ(underlineRows(text, account), 1);

    hover(cell(u"Account"_s), true);
    EXPECT_EQ(inspector->focusedGroup(), u"account"_s);
    EXPECT_EQ(spanFormat(u"account"_s).fontWeight(), 700);
    EXPECT_EQ(spanFormat(u"account"_s).background().color(), withOpacity(accent, 0.3));
    EXPECT_EQ(text.underline(account).first, withOpacity(accent, 0.9));
    EXPECT_EQ(underlineRows(text, account), 2);
    expectResting(u"amount"_s);
    // Only the span changed style, not its text or the plain runs around it.
    EXPECT_EQ(text.text(), repeatedBalance);
    QTextCursor plain(text.document());
    plain.setPosition(1);
    EXPECT_EQ(plain.charFormat().background().style(), Qt::NoBrush);

    hover(cell(u"Account"_s), false);
    EXPECT_FALSE(inspector->focusedGroup());
    expectResting(u"account"_s);
    EXPECT_EQ(underlineRows(text, account), 1);

    // A cell without a span has no pointer behaviour.
    hover(cell(u"Balance"_s), true);
    EXPECT_FALSE(inspector->focusedGroup());
}

// Where a value's lines break in its cell: offsets into the text.
QList<int> lineStarts(const SelectableText &value)
{
    // Covers soft wraps and separate blocks alike, so a value kept on one line gives exactly {0}
    // and each further line adds an entry.
    QList<int> starts;
    for (QTextBlock block = value.document()->begin(); block.isValid(); block = block.next())
        for (int line = 0; line < block.layout()->lineCount(); ++line)
            starts.append(block.position() + block.layout()->lineAt(line).textStart());
    return starts;
}

// At the widths of the wide and mid panes and of a floating one on a narrow window, a value
// that is one token (a time stamp, a reference, an account) keeps to one line, cut short where
// it does not fit; a value of several words breaks only between them.
TEST_F(InspectorTest, OneTokenValuesNeverWrapInsideTheToken)
{
    useTestBank();
    show({{u"TESTBANK"_s, namedTransfer, QDateTime(QDate(2024, 12, 24), QTime(5, 22, 41, 873))}});
    ASSERT_EQ(cell(u"Reference"_s)->shownValue(), u"90_2024-12-24T05:22:41.873"_s);
    ASSERT_EQ(cell(u"Timestamp"_s)->shownValue(), u"2024-12-24T05:22:41.873"_s);
    for (const int width : {372, 336, 252}) {
        SCOPED_TRACE(width);
        inspector->resize(width, 700);
        QCoreApplication::processEvents();
        for (const QString &caption :
             {u"Reference"_s, u"Timestamp"_s, u"Account"_s, u"Sender"_s, u"Balance"_s}) {
            const SelectableText &value = *cell(caption)->findChild<SelectableText *>(u"value"_s);
            SCOPED_TRACE(caption.toStdString());
            EXPECT_TRUE(value.isOneToken());
            EXPECT_EQ(lineStarts(value), QList<int>{0});
            const bool fits = QFontMetricsF(value.font()).horizontalAdvance(value.text())
                              <= value.viewport()->width();
            EXPECT_EQ(value.isElided(), !fits);
            EXPECT_EQ(value.toolTip(), fits ? QString() : value.text());
        }
        const SelectableText &receiver =
            *cell(u"Receiver"_s)->findChild<SelectableText *>(u"value"_s);
        EXPECT_FALSE(receiver.isOneToken());
        EXPECT_GT(lineStarts(receiver).size(), 1) << "narrower than its words";
        for (const int start : lineStarts(receiver).mid(1))
            EXPECT_EQ(receiver.text().at(start - 1), u' ') << start;
    }
    EXPECT_TRUE(cell(u"Reference"_s)->findChild<SelectableText *>(u"value"_s)->isElided())
        << "even on the narrowest pane";
}

TEST_F(InspectorTest, CopiesTheImportLineWithSortedKeys)
{
    useTestBank();
    show({{u"TESTBANK"_s, bareCredit, QDateTime(QDate(2025, 3, 9), QTime(8, 7, 5, 40))}});
    ASSERT_EQ(shown<Money>().size(), 1);
    EXPECT_NE(label(u"CREDIT"_s), nullptr);
    // A known text in the clipboard beforehand shows that the click is what replaced it.
    QGuiApplication::clipboard()->setText(u"before"_s);

    QTest::mouseClick(button(u"Copy JSON"_s), Qt::LeftButton);

    // The amount 1,250.50 is written as the string "1250.5", without the separator and the
    // trailing zero. The time is that of receipt, with 40 ms padded to .040, not the date in the
    // message. Account, balance and reference have no value here and are left out instead of being
    // written as null.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"{\n"
              u"  \"amount\": \"1250.5\",\n"
              u"  \"bankId\": 90,\n"
              u"  \"creditor\": \"Jane Roe\",\n"
              u"  \"timestamp\": \"2025-03-09T08:07:05.040\",\n"
              u"  \"type\": \"CREDIT\"\n"
              u"}"_s);
}

TEST_F(InspectorTest, OffersCloseOnlyWhenClosable)
{
    show({unmatchedRow}, true);
    QSignalSpy closed(inspector.get(), &Inspector::closeRequested);
    BarButton *close = button(u"Close"_s);
    ASSERT_NE(close, nullptr);
    // The button shows only an icon, yet keeps its label, by which it is found here, and repeats
    // it as a tooltip.
    EXPECT_TRUE(close->options().iconOnly);
    EXPECT_EQ(close->toolTip(), u"Close"_s);

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed.size(), 1);

    // The same message with another flag must still update the buttons. The lookup is repeated
    // instead of using `close`, so the check holds whether the button is hidden or deleted.
    inspector->setMessage(messageAt(0), false);
    EXPECT_EQ(button(u"Close"_s), nullptr);
}

TEST_F(InspectorTest, KeepsCapturesAndFocusWhileTheSameMessageStaysSelected)
{
    useTestBank();
    show({{u"TESTBANK"_s, repeatedBalance}, {u"TESTBANK"_s, bareCredit}});
    hover(cell(u"Account"_s), true);
    ASSERT_EQ(inspector->focusedGroup(), u"account"_s);
    // Kept to compare addresses later: the same pointer means the cell was reused, not rebuilt.
    FieldCell *accountCell = cell(u"Account"_s);

    // Called again as on every keystroke: nothing is rebuilt.
    inspector->setMessage(messageAt(0), false);
    EXPECT_EQ(cell(u"Account"_s), accountCell);
    EXPECT_EQ(inspector->focusedGroup(), u"account"_s);

    // The same id with a new flag or a new palette keeps the focus and shows it.
    inspector->setMessage(messageAt(0), true);
    EXPECT_NE(button(u"Close"_s), nullptr);
    // Two palette changes in a row, ending on light because Appearance::instance() is shared by
    // the whole process.
    Appearance::instance().force(Brightness::dark);
    Appearance::instance().force(Brightness::light);
    EXPECT_EQ(cell(u"Account"_s), accountCell);
    EXPECT_EQ(inspector->focusedGroup(), u"account"_s);
    EXPECT_EQ(spanFormat(u"account"_s).fontWeight(), 700);

    // Another message clears it and explains afresh; coming back explains again, unfocused.
    inspector->setMessage(messageAt(1), true);
    EXPECT_FALSE(inspector->focusedGroup());
    EXPECT_EQ(spanGroups(), (QStringList{u"amount"_s, u"creditor"_s}));
    // Returning to the first message does not bring back its earlier focus, even though its
    // account cell was hovered before.
    inspector->setMessage(messageAt(0), true);
    EXPECT_FALSE(inspector->focusedGroup());
    EXPECT_EQ(spanFormat(u"account"_s).fontWeight(), 500);
}

} // namespace

namespace {

// The pane is not made anew for the same message, so the reader's place in a long body stays;
// another message starts at the top.
TEST_F(InspectorTest, KeepsTheReadersPlaceOnlyForTheSameMessage)
{
    useTestBank();
    // repeat() applies only to the second literal, giving one line that the debit rule matches and
    // 80 lines of filler.
    const QString longBody = u"Paid ETB 25.00 from account 123456. Balance ETB 500.00.\n"_s
                             + u"More words of a long notice.\n"_s.repeated(80);
    show({{u"TESTBANK"_s, longBody}, {u"TESTBANK"_s, bareCredit}});
    QScrollBar *scroll = inspector->findChild<QScrollArea *>()->verticalScrollBar();
    // The scroll range is known only after layout. setValue() clamps to that range, so the maximum
    // is asserted before 100 is set.
    QCoreApplication::processEvents();
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(100);

    inspector->setMessage(messageAt(0), true);
    Appearance::instance().force(Brightness::dark);
    Appearance::instance().force(Brightness::light);
    // Lets any layout work caused by the new flag and palettes finish, so that a late jump would
    // be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->value(), 100);

    inspector->setMessage(messageAt(1), true);
    // Read without processing events first, so the view must be back at the top by the time
    // setMessage() returns.
    EXPECT_EQ(scroll->value(), 0);
}

} // namespace
