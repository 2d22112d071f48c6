/*
 * Tests the message list from its arithmetic to its pixels: which columns a width allows and where
 * their cells lie, what text and colours a message gives its row, which pane shows, and how
 * clicks, scrolling, painting and tooltips behave. The column and header tests work on plain
 * values, while the list tests load messages first and then pass setRows their positions in the
 * model, a selected message and whether banks are shown. Tests that click or grab pixels wait
 * until the window is exposed. Many coordinates rest on rows 34 pixels high.
 */
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "interface/bank_accent.h"
#include "interface/empty_state.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/format.h"
#include "interface/ledger_delegate.h"
#include "interface/ledger_header.h"
#include "interface/ledger_model.h"
#include "interface/message_list.h"
#include "parsing/config.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;

namespace {

// The lookup goes by object name and gives null if no child has it, so the list has to keep that
// name.
QListView *ledgerView(const MessageList &list)
{
    return list.findChild<QListView *>(u"ledgerView"_s);
}

const QString debitText =
    u"Dear Abebe your Account 1*****1234 has been debited with ETB 1,500.00 . Service charge of"
    "  ETB10.00 and VAT(15%) of ETB1.50 with a total of ETB1511.50. Your Current Balance is"
    " ETB 10,250.75. Thank you for Banking with CBE! https://apps.cbe.com.et:100/?id=FT24065ABCDE"
    "12341234"_s;
// Opens like the debit above but has no service charge, total, balance or link. The list tests
// count on it staying without a transaction.
const QString unmatchedText = u"Dear Abebe your Account 1*****1234 has been debited with ETB 95.00."
                              " Thank you for Banking with CBE!"_s;

// The amount of 1500 is what the look tests expect to read as "1,500.00". Without an account
// argument the transaction has none.
Transaction transactionOf(const QString &type, std::optional<QString> account = std::nullopt)
{
    return {.amount = 1500, .account = std::move(account), .type = type};
}

// Status and transaction are set apart from each other, so a caller that passes no transaction
// also has to pass the status that goes with it. The fixed date is the one expected later as "09
// Mar 25  08:07", and bank 1 has to exist in the catalog for the tag and accent.
ScannedMessage cbeMessage(std::optional<Transaction> transaction,
                          MatchStatus status = MatchStatus::matched)
{
    return {.rowId = 7,
            .sender = u"CBE"_s,
            .body = u"Dear Abebe, paid"_s,
            .receivedAt = QDateTime(QDate(2025, 3, 9), QTime(8, 7)),
            .bankId = 1,
            .status = status,
            .transaction = std::move(transaction)};
}

ScannedMessage nonBankMessage(const QString &body)
{
    return {.rowId = 8, .sender = u"RIDE"_s, .body = body, .status = MatchStatus::unknownBank};
}

class MessageListTest : public korvis::testing::ViewFixture
{
protected:
    // Looks are built from the light palette, the same one the tests compare against. Selection
    // and hover are plain flags here, so no view is needed.
    LedgerRowLook lookOf(const ScannedMessage &message, bool selected = false,
                         bool hovered = false) const
    {
        return LedgerDelegate::look(message, LedgerPalette::light(), model->config().catalog(),
                                    selected, hovered);
    }

    // Three loaded messages (newest first: non-bank, unmatched, debit) in a list 900 wide.
    void loadThree(MessageList &list)
    {
        // The dates rise in loading order while the model puts the newest first, so the positions
        // come out reversed: 0 is the RIDE code, 1 the unmatched text and 2 the debit.
        load({{u"CBE"_s, debitText, QDateTime(QDate(2025, 3, 7), QTime(9, 0))},
              {u"CBE"_s, unmatchedText, QDateTime(QDate(2025, 3, 8), QTime(9, 0))},
              {u"RIDE"_s, u"Your RIDE verification code is 4821."_s,
               QDateTime(QDate(2025, 3, 9), QTime(9, 0))}});
        list.resize(900, 400);
    }
};

// Cell edges are fractional numbers, and the conversion drops the fraction to name the pixel that
// holds the point.
QColor pixel(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

// Within the rounding of blending one colour over another.
bool near(const QColor &actual, const QColor &expected)
{
    return std::abs(actual.red() - expected.red()) <= 1
           && std::abs(actual.green() - expected.green()) <= 1
           && std::abs(actual.blue() - expected.blue()) <= 1;
}

} // namespace

TEST(LedgerColumns, OptionalColumnsFollowTheListWidthAndTheBankChoice)
{
    // Each threshold is tried on both sides: the account column needs a width of 520 and the
    // received column 360. The bank column follows its flag alone, so even at 1400 it stays away
    // when not asked for.
    const struct
    {
        bool showBank;
        int width;
        LedgerColumns expected;
    } cases[] = {
        {true, 520, {.showAccount = true, .showReceived = true, .showBank = true}},
        {true, 519, {.showAccount = false, .showReceived = true, .showBank = true}},
        {true, 360, {.showAccount = false, .showReceived = true, .showBank = true}},
        {true, 359, {.showAccount = false, .showReceived = false, .showBank = true}},
        {false, 1400, {.showAccount = true, .showReceived = true, .showBank = false}},
    };
    for (const auto &entry : cases) {
        const LedgerColumns columns = LedgerColumns::of(entry.showBank, entry.width);
        EXPECT_EQ(columns, entry.expected) << entry.width << " showBank " << entry.showBank;
    }
}

TEST(LedgerColumns, FixedCellsSitFromTheRightAndTheMainTextTakesTheRest)
{
    // A gap of 8 between neighbouring columns.
    const LedgerCells all = LedgerColumns::of(true, 900).cells(900);
    EXPECT_EQ(all.marker, (CellSpan{0, 2}));
    EXPECT_EQ(all.stamp, (CellSpan{10, 15}));
    EXPECT_EQ(all.amount, (CellSpan{792, 96})); // 12 from the right end
    EXPECT_EQ(all.received, (CellSpan{672, 112}));
    EXPECT_EQ(all.account, (CellSpan{560, 104}));
    EXPECT_EQ(all.bank, (CellSpan{490, 62}));
    EXPECT_EQ(all.primary, (CellSpan{37, 445}));

    // At 300 no optional column is left, so the main text runs up to the gap before the amount:
    // 300 - 12 - 96 = 192, and 192 - 8 - 37 = 147.
    const LedgerCells narrow = LedgerColumns::of(false, 300).cells(300);
    EXPECT_FALSE(narrow.bank || narrow.account || narrow.received);
    EXPECT_EQ(narrow.amount, (CellSpan{192, 96}));
    EXPECT_EQ(narrow.primary, (CellSpan{37, 147}));
}

TEST(LedgerHeader, TitlesAreCapitalsAboveTheirColumns)
{
    // A width of 400 lies between the two thresholds, 360 and 520, so received is kept.
    const LedgerColumns columns = LedgerColumns::of(true, 400); // no account column
    const LedgerCells cells = columns.cells(400);
    const QList<LedgerHeader::Title> titles = LedgerHeader::titles(columns, 400);
    // The loop below runs over the titles and indexes a table of four, so a fifth title would read
    // past its end.
    ASSERT_EQ(titles.size(), 4);
    const struct
    {
        QString text;
        CellSpan cell;
        Qt::Alignment alignment;
    } expected[] = {
        {u"COUNTERPARTY / MESSAGE"_s, cells.primary, Qt::AlignLeft},
        {u"BANK"_s, *cells.bank, Qt::AlignLeft},
        {u"RECEIVED"_s, *cells.received, Qt::AlignLeft},
        {u"AMOUNT"_s, cells.amount, Qt::AlignRight},
    };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i].text, expected[i].text);
        EXPECT_EQ(titles[i].cell, expected[i].cell) << expected[i].text.toStdString();
        EXPECT_EQ(titles[i].alignment, expected[i].alignment) << expected[i].text.toStdString();
    }
}

TEST_F(MessageListTest, MainTextIsTheTrimmedCounterpartyElseTheBodyOnOneLine)
{
    // The body is deliberately untidy, so a case that falls back to it also shows its white space
    // being folded.
    const auto withReceiver = [](const QString &receiver) {
        Transaction transaction = transactionOf(u"DEBIT"_s);
        transaction.receiver = receiver;
        ScannedMessage message = cbeMessage(transaction);
        message.body = u"  Paid\n\n ETB   20\tto\r\nshop "_s;
        return message;
    };
    const struct
    {
        ScannedMessage message;
        QString primary;
    } cases[] = {
        {withReceiver(u" \u00a0Tigist Alemu\n"_s), u"Tigist Alemu"_s},
        {withReceiver(u" \n\u3000"_s), u"Paid ETB 20 to shop"_s},
        {nonBankMessage(u"Line one\r\n\r\nline\u2028two\u00a0\u00a0three"_s),
         u"Line one line two three"_s},
        // The regular expression's white space leaves U+0085 inside the text; the trim takes it
        // off the ends.
        {nonBankMessage(u"\u0085a\u0085 b\u0085"_s), u"a\u0085 b"_s},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(lookOf(entry.message).primary, entry.primary);
}

TEST_F(MessageListTest, CreditIsATypeContainingCreditInAnyCase)
{
    // The type is searched, not compared whole: "Mobile CrEdIt in" counts as credit, while "CRED
    // IT" does not because the space breaks the word. Whatever is not credit, an empty type
    // included, gets the negative colour.
    const LedgerPalette &palette = LedgerPalette::light();
    const struct
    {
        QString type;
        bool credit;
    } cases[] = {
        {u"CREDIT"_s, true}, {u"credited"_s, true}, {u"Mobile CrEdIt in"_s, true},
        {u"DEBIT"_s, false}, {u""_s, false},        {u"CRED IT"_s, false},
    };
    for (const auto &entry : cases) {
        const LedgerRowLook look = lookOf(cbeMessage(transactionOf(entry.type)));
        EXPECT_TRUE(look.amountIsMoney);
        EXPECT_EQ(look.amount, u"1,500.00"_s);
        EXPECT_EQ(look.amountColor, entry.credit ? palette.positive : palette.negative)
            << entry.type.toStdString();
        EXPECT_EQ(look.primaryColor, palette.ink);
        EXPECT_EQ(look.primaryWeight, 500);
    }
}

TEST_F(MessageListTest, RowsWithoutATransactionShowAFaintWordAndMutedText)
{
    // With no transaction the amount cell holds a word that tells the two statuses apart, and
    // amountIsMoney is false so that the word is not taken for a figure.
    const LedgerPalette &palette = LedgerPalette::light();
    const struct
    {
        ScannedMessage message;
        QString word;
    } cases[] = {
        {cbeMessage(std::nullopt, MatchStatus::unmatched), u"no rule"_s},
        {nonBankMessage(u"Your RIDE code is 4821."_s), u"not a bank"_s},
    };
    for (const auto &entry : cases) {
        const LedgerRowLook look = lookOf(entry.message);
        EXPECT_EQ(look.amount, entry.word);
        EXPECT_FALSE(look.amountIsMoney);
        EXPECT_EQ(look.amountColor, palette.inkFaint);
        EXPECT_EQ(look.primaryColor, palette.inkMuted);
        EXPECT_EQ(look.primaryWeight, 400);
        EXPECT_EQ(look.account, std::nullopt);
    }
}

// A row the database gave no date shows none, not the start of the Messages epoch.
TEST_F(MessageListTest, ARowWithoutADateSaysSo)
{
    // The message keeps a valid receivedAt, so the flag alone has to bring about "No date".
    ScannedMessage undated = cbeMessage(transactionOf(u"DEBIT"_s));
    undated.hasDate = false;
    EXPECT_EQ(lookOf(undated).received, u"No date"_s);
    EXPECT_EQ(lookOf(cbeMessage(transactionOf(u"DEBIT"_s))).received, u"09 Mar 25  08:07"_s);
}

TEST_F(MessageListTest, MissingBankAndAccountShowAsDashesAndNoMarker)
{
    // The account "*1234" gains two middle dots in front. The tag "CBE" comes from the catalog
    // through the message's bank id.
    const LedgerRowLook withAccount = lookOf(cbeMessage(transactionOf(u"DEBIT"_s, u"*1234"_s)));
    EXPECT_EQ(withAccount.account, u"··*1234"_s);
    EXPECT_EQ(withAccount.bankTag, u"CBE"_s);
    EXPECT_EQ(withAccount.received, u"09 Mar 25  08:07"_s);

    EXPECT_EQ(lookOf(cbeMessage(transactionOf(u"DEBIT"_s))).account, std::nullopt);

    const LedgerRowLook noBank = lookOf(nonBankMessage(u"Hello"_s));
    EXPECT_EQ(noBank.bankTag, std::nullopt);
    EXPECT_EQ(noBank.marker, std::nullopt);
}

TEST_F(MessageListTest, MarkerIsTheBankAccentOpaqueOnlyWhenSelected)
{
    const QColor accent = accentForBank(LedgerPalette::light(), model->config().catalog(), 1);
    // Pins the accent to a fixed colour first. Otherwise the checks below would still pass if the
    // catalog gave some other colour, since both sides come from the same lookup.
    ASSERT_EQ(accent, QColor(0x7B2D8E));
    const ScannedMessage message = cbeMessage(transactionOf(u"DEBIT"_s));
    EXPECT_EQ(lookOf(message, true).marker, accent);
    EXPECT_EQ(lookOf(message, false).marker, withOpacity(accent, 0.75));
    // The accent itself keeps its full strength; the 75 % applies to the marker of an unselected
    // row.
    EXPECT_EQ(lookOf(message, false).accent, accent);
}

TEST_F(MessageListTest, SelectionFillWinsOverHover)
{
    const LedgerPalette &palette = LedgerPalette::light();
    const struct
    {
        bool selected;
        bool hovered;
        // No value means the row gets no fill at all, which differs from a fill in the canvas
        // colour.
        std::optional<QColor> fill;
    } cases[] = {
        {false, false, std::nullopt},
        {false, true, withOpacity(palette.hover, 0.5)},
        {true, false, palette.hover},
        {true, true, palette.hover},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(LedgerDelegate::fill(entry.selected, entry.hovered, palette), entry.fill)
            << "selected " << entry.selected << " hovered " << entry.hovered;
}

TEST_F(MessageListTest, ShowsTheEmptyStateUntilMessagesThenNothingMatchesThenTheLedger)
{
    MessageList list(*model);
    list.setRows({}, std::nullopt, true);
    // The list is never shown in this test, so isVisible would be false for every child.
    // isVisibleTo asks whether the child would appear if the list did.
    EXPECT_TRUE(list.emptyState()->isVisibleTo(&list));
    EXPECT_FALSE(ledgerView(list)->isVisibleTo(&list));

    loadThree(list);
    list.setRows({}, std::nullopt, true); // a search that matches nothing
    EXPECT_FALSE(list.emptyState()->isVisibleTo(&list));
    ASSERT_TRUE(list.findChild<EmptyPane *>(u"nothingMatches"_s)->isVisibleTo(&list));
    EXPECT_EQ(list.findChild<EmptyPane *>(u"nothingMatches"_s)->title(), u"Nothing matches"_s);
    EXPECT_EQ(list.findChild<EmptyPane *>(u"nothingMatches"_s)->body(),
              u"Every message is filtered out. Widen the date range, re-enable a sender, or "
              "clear the search."_s);
    // The pane offers advice and no action, so it must not hold a button.
    EXPECT_TRUE(list.findChild<EmptyPane *>(u"nothingMatches"_s)
                    ->findChildren<QAbstractButton *>()
                    .isEmpty());

    list.setRows({0, 2}, std::nullopt, true);
    EXPECT_TRUE(ledgerView(list)->isVisibleTo(&list));
    EXPECT_FALSE(list.findChild<EmptyPane *>(u"nothingMatches"_s)->isVisibleTo(&list));
    EXPECT_EQ(ledgerView(list)->model()->rowCount(), 2);
}

TEST_F(MessageListTest, ColumnsFollowTheListsOwnWidth)
{
    MessageList list(*model);
    loadThree(list);
    list.setRows({0, 1, 2}, std::nullopt, true);
    // A hidden widget gets its resize events only when it is shown, so the list is shown before
    // its width is changed.
    list.show();
    // The steps cross the thresholds both ways: 519 to 520 brings the account column in, 520 to
    // 359 drops both optional columns, and 360 brings received back.
    for (const int width : {519, 520, 359, 360}) {
        list.resize(width, 300);
        EXPECT_EQ(list.columns(), LedgerColumns::of(true, width)) << width;
    }
    // Turning the bank column off takes effect with the new rows, without a resize.
    list.setRows({0, 1, 2}, std::nullopt, false);
    EXPECT_FALSE(list.columns().showBank);
}

TEST_F(MessageListTest, RowsAre34HighAndAClickAnywhereInOneSelectsIt)
{
    MessageList list(*model);
    loadThree(list);
    list.setRows({0, 1, 2}, std::nullopt, true);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QListView *view = ledgerView(list);
    // The rectangle is in viewport coordinates, so a top of 34 means that exactly one row lies
    // above and that the header takes no room inside the viewport.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    EXPECT_EQ(second.top(), 34);
    EXPECT_EQ(second.height(), 34);
    EXPECT_EQ(second.width(), view->viewport()->width());

    // The click lands at y = 34 + 17 = 51, the middle of the second row, and 3 pixels from the
    // right edge, inside the inset of 12 that follows the amount.
    QSignalSpy selected(&list, &MessageList::rowSelected);
    // In the right inset, where nothing is drawn.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(view->viewport()->width() - 3, 34 + 17));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), model->messages()[1].id());
    // A click only announces the message's id. The view's own selection stays empty, because the
    // selected row is the one named to setRows.
    EXPECT_FALSE(view->selectionModel()->hasSelection());
}

TEST_F(MessageListTest, ScrollsInPixelsAndKeepsItsOffsetWhenTheRowsAreSetAgain)
{
    QList<korvis::testing::SmsRow> rows;
    // The messages come one minute apart, from 9:00 to 9:39, so each has a time of its own to be
    // sorted by.
    for (int i = 0; i < 40; ++i)
        rows.append({u"CBE"_s, unmatchedText, QDateTime(QDate(2025, 3, 1), QTime(9, i))});
    load(rows);
    MessageList list(*model);
    list.resize(900, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<qsizetype> all;
    for (qsizetype i = 0; i < 40; ++i)
        all.append(i);
    list.setRows(all, std::nullopt, true);

    QScrollBar *scroll = ledgerView(list)->verticalScrollBar();
    const int viewport = ledgerView(list)->viewport()->height();
    // The range is there at once, for a reveal that follows the new rows straight away.
    EXPECT_EQ(scroll->maximum(), 40 * 34 - viewport);
    // 301 is no multiple of 34: it lies 29 pixels into the ninth row (8 * 34 = 272). A view that
    // scrolled by whole rows could not hold it.
    scroll->setValue(301);
    EXPECT_EQ(scroll->value(), 301);

    list.setRows(all, model->messages()[12].id(), true);
    EXPECT_EQ(scroll->value(), 301);
    // Thirty rows are 30 * 34 = 1020 pixels high. In a list of height 300 the range still reaches
    // well past 301, so the offset has no reason to be cut back.
    list.setRows(all.first(30), model->messages()[12].id(), true);
    EXPECT_EQ(scroll->maximum(), 30 * 34 - viewport);
    EXPECT_EQ(scroll->value(), 301);

    // A click on a row cut by the bottom edge selects it without scrolling to it.
    QSignalSpy selected(&list, &MessageList::rowSelected);
    QTest::mouseClick(ledgerView(list)->viewport(), Qt::LeftButton, {}, QPoint(100, viewport - 2));
    // Lets any scrolling queued by the click happen before the offset is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(scroll->value(), 301);
}

// A long list read from its top is laid out in two turns of the event loop, its first rows
// first; a reveal or a centred selection in between, or a list set while the reader is further
// down, sees the whole list at once.
TEST_F(MessageListTest, LongListsShowTheirFirstRowsFirstYetRevealAnyRow)
{
    MessageList list(*model);
    loadThree(list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Positions in the three loaded messages, sorted as the ledger's rows are: 0s, 1s, then 2s.
    constexpr qsizetype perMessage = 60'000;
    QList<qsizetype> rows;
    for (qsizetype position = 0; position < 3; ++position)
        rows.append(QList<qsizetype>(perMessage, position));
    QListView *view = ledgerView(list);
    // A row counts as shown when all of it lies in the viewport. A row not yet laid out has no
    // valid rectangle, so it counts as not shown.
    const auto shown = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return rect.isValid() && view->viewport()->rect().contains(rect);
    };
    const auto rowCount = [&] { return list.findChild<LedgerModel *>()->rowCount(); };

    list.setRows(rows, std::nullopt, true);
    EXPECT_TRUE(shown(0));
    // The wait turns the event loop, which is what lets the remaining rows arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowCount() == rows.size(); }));

    // The list still stands at its top, so it starts over with its first rows. The reveal has to
    // bring in the others itself, since no turn of the event loop comes before the count is
    // checked.
    list.setRows(rows, std::nullopt, true);
    list.reveal(170'000);
    EXPECT_EQ(rowCount(), rows.size());
    EXPECT_TRUE(shown(170'000));

    // Goes back to the top first, so that the next setRows is laid out in parts again. The second
    // call names message position 2, not row 2, and so has to bring row 120,000 into view.
    list.showFromStart(std::nullopt);
    list.setRows(rows, std::nullopt, true);
    list.showFromStart(2);
    EXPECT_TRUE(shown(2 * perMessage));

    QScrollBar *scroll = view->verticalScrollBar();
    const int offset = scroll->value();
    // The reader is now far down. A partly laid out list would be too short for this offset, so
    // the count has to be complete as soon as setRows returns.
    list.setRows(rows, std::nullopt, true);
    EXPECT_EQ(rowCount(), rows.size());
    EXPECT_EQ(scroll->value(), offset);
    EXPECT_TRUE(shown(2 * perMessage));
}

// A tag or an account as wide as its column, or wider, is cut short inside it: the gap before
// the next column stays clear.
TEST_F(MessageListTest, CellsEndBeforeTheGapToTheNextColumn)
{
    const struct
    {
        QString bank;
        QString account;
    } cases[] = {
        {u"Coopbank"_s, u"9911*****7247"_s},
        {u"Commercial Bank of Ethiopia"_s, u"1000123456789012345678"_s},
    };
    const LedgerPalette &palette = LedgerPalette::light();
    const int width = 900;
    const LedgerColumns columns = LedgerColumns::of(true, width);
    const LedgerCells cells = columns.cells(width);
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.bank.toStdString());
        // The tag is the catalog's short name for the message's bank.
        const ParsingConfig config = ParsingConfig::fromJsonStrings(
            uR"([{"id": 1, "shortName": "%1", "codes": ["CBE"]}])"_s.arg(entry.bank), u"[]"_s);
        // The config gives the long or short name to id 1, the bank id that cbeMessage carries.
        LedgerDelegate delegate(config);
        delegate.setColumns(columns);
        const ScannedMessage message = cbeMessage(transactionOf(u"DEBIT"_s, entry.account));
        // The delegate reads the message from its role, so a plain item model with that one role
        // set can stand behind it. The model owns the row once it is appended.
        QStandardItemModel rows;
        auto *row = new QStandardItem;
        row->setData(QVariant::fromValue(message), LedgerModel::MessageRole);
        rows.appendRow(row);

        // The image starts out in the canvas colour, so any pixel of another colour counts as ink.
        // The option below is neither selected nor hovered, because a fill would put ink in every
        // gap.
        QImage image(width, ledgerRowHeight, QImage::Format_RGB32);
        image.fill(palette.canvas);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            delegate.paint(&painter, option, rows.index(0, 0));
        }
        // Rounding the left edge up and the right edge down leaves out pixel columns that a cell
        // covers in part. The last pixel line is skipped because the hairline runs there. Between
        // bank and account this scans columns 552 to 559.
        const auto inkBetween = [&](double from, double to) {
            int ink = 0;
            for (int x = int(std::ceil(from)); x < int(to); ++x)
                for (int y = 0; y < ledgerRowHeight - 1; ++y)
                    ink += pixel(image, x, y) != palette.canvas;
            return ink;
        };
        // Shows that the cells were drawn at all; a blank row would pass the gap checks below.
        EXPECT_GT(inkBetween(cells.bank->left, cells.bank->right()), 0) << "the tag is drawn";
        EXPECT_GT(inkBetween(cells.account->left, cells.account->right()), 0);
        const std::pair<CellSpan, CellSpan> neighbours[] = {
            {cells.primary, *cells.bank},
            {*cells.bank, *cells.account},
            {*cells.account, *cells.received},
            {*cells.received, cells.amount},
        };
        for (const auto &[left, right] : neighbours) {
            EXPECT_GE(right.left - left.right(), 8) << "after the cell at " << left.left;
            EXPECT_EQ(inkBetween(left.right(), right.left), 0) << "after the cell at " << left.left;
        }
    }
}

TEST_F(MessageListTest, PaintsTheSelectedRowsFillMarkerAndLines)
{
    MessageList list(*model);
    loadThree(list);
    const ScannedMessage &debit = model->messages()[2];
    ASSERT_TRUE(debit.transaction);
    // The debit comes first although its position is the higher one: rows appear in the order
    // given. Both messages belong to a bank, so both rows have a marker to compare.
    list.setRows({2, 1}, debit.id(), true);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    const QImage rows = ledgerView(list)->viewport()->grab().toImage();
    const LedgerPalette &palette = LedgerPalette::light();
    // The cells are worked out from the width of the grabbed viewport, so the points below fall
    // where the delegate painted.
    const LedgerCells cells = list.columns().cells(rows.width());
    const QColor accent = accentForBank(palette, model->config().catalog(), debit.bankId);
    // The middle of the gap of 8, where no text is drawn, so the row's background can be read
    // there.
    const double gap = cells.primary.right() + 4; // between the main text and the bank tag

    EXPECT_EQ(pixel(rows, 1, 17), accent);          // selected: the marker is opaque
    EXPECT_EQ(pixel(rows, gap, 17), palette.hover); // and the row is filled
    EXPECT_EQ(pixel(rows, gap, 34 + 17), palette.canvas);
    EXPECT_TRUE(near(pixel(rows, 1, 34 + 17), mix(palette.canvas, accent, 0.75)))
        << "the marker of an unselected row is at 75 %";
    // Each row's hairline is its last pixel line: 33 for the first row and 34 + 33 = 67 for the
    // second.
    EXPECT_EQ(pixel(rows, gap, 33), palette.hairline);
    EXPECT_EQ(pixel(rows, gap, 67), palette.hairline);

    // The debit's amount is drawn in the negative ink.
    bool negativeInk = false;
    // Letter edges are blended with the fill, so one pixel of the exact colour is enough.
    for (int x = int(cells.amount.left); x < int(cells.amount.right()); ++x)
        for (int y = 8; y < 26; ++y)
            negativeInk = negativeInk || pixel(rows, x, y) == palette.negative;
    EXPECT_TRUE(negativeInk);

    // The pointer over the second row half-fills it; over the selected row it changes nothing.
    QWidget *viewport = ledgerView(list)->viewport();
    QTest::mouseMove(viewport, QPoint(int(gap), 34 + 17));
    // The hover reaches the view through events, so they are processed before each new grab.
    QCoreApplication::processEvents();
    const QImage hovered = viewport->grab().toImage();
    EXPECT_TRUE(near(pixel(hovered, gap, 34 + 17), mix(palette.canvas, palette.hover, 0.5)));
    QTest::mouseMove(viewport, QPoint(int(gap), 17));
    QCoreApplication::processEvents();
    const QImage back = viewport->grab().toImage();
    EXPECT_EQ(pixel(back, gap, 17), palette.hover);
    // The second row has to lose its half fill once the pointer has left it.
    EXPECT_EQ(pixel(back, gap, 34 + 17), palette.canvas);
}

// A row cut short gives its whole text as a tooltip, and its bank's name when the tag is cut;
// a row that fits gives none.
TEST_F(MessageListTest, ARowCutShortNamesWhatItCutsInItsTooltip)
{
    // Both names belong to one catalog, so the two short messages below differ in nothing but the
    // width of their bank's tag.
    const ParsingConfig config = ParsingConfig::fromJsonStrings(
        uR"([{"id": 1, "shortName": "Commercial Bank of Ethiopia", "codes": ["CBE"]},
             {"id": 2, "shortName": "CBE", "codes": ["CB2"]}])"_s,
        u"[]"_s);
    LedgerDelegate delegate(config);
    const int width = 900;
    delegate.setColumns(LedgerColumns::of(true, width));
    const QString longText = u"Dear customer, your account 1000****5678 was debited with ETB "
                             "2,500.00 for a transfer to a person of a long name indeed."_s;
    // Has no bank, so its main text is the one thing that can be cut.
    const ScannedMessage cut = nonBankMessage(longText);
    ScannedMessage tagCut = nonBankMessage(u"Short"_s);
    // The status is still unknownBank; the bank id alone is expected to bring up the tag.
    tagCut.bankId = 1;
    ScannedMessage fits = nonBankMessage(u"Short"_s);
    fits.bankId = 2;
    const struct
    {
        const char *name;
        // The table holds references, so the messages have to be named locals that outlive it.
        const ScannedMessage &message;
        std::optional<QString> tip;
    } cases[] = {
        {"main text cut", cut, longText},
        {"bank tag cut", tagCut, u"Commercial Bank of Ethiopia"_s},
        {"everything fits", fits, std::nullopt},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // No value means the row has no tooltip, which is not the same as an empty text.
        EXPECT_EQ(delegate.cutShortText(entry.message, width), entry.tip);
    }
}
