/*
 * Checks the interface's shared widgets and helpers: text formats, bank colours, button looks,
 * elision, popup placement, contrast, focus rings and scroll bars. Some tests call plain functions
 * and compare values; others show real widgets, drive them with simulated keys and clicks, and
 * count or compare pixels in a grab of their window. Tests of a widget's colours first force a
 * brightness on the shared Appearance, and the fixture lifts it again after each test. Widgets
 * handed to themedRow belong to the window it returns and are destroyed with it, so their raw
 * pointers are good only while that window lives.
 */
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "../support/qt_printing.h"
#include "../support/widget_application.h"
#include "interface/bank_accent.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/contrast.h"
#include "interface/kit/elide.h"
#include "interface/kit/filter_chip.h"
#include "interface/kit/focus_ring.h"
#include "interface/kit/format.h"
#include "interface/kit/popup_menu.h"
#include "interface/kit/sheet_group.h"
#include "interface/kit/text_styles.h"
#include "parsing/config.h"
#include "parsing/config_documents.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;

namespace {

class DesignKit : public ::testing::Test
{
protected:
    // Qt aborts when a widget is created before the application object, so it has to exist before
    // the first test body runs.
    static void SetUpTestSuite() { korvis::testing::ensureWidgetApplication(); }
    // Appearance is one shared instance. Without this, a brightness forced by one test would carry
    // over into the next.
    void TearDown() override { Appearance::instance().force(std::nullopt); }
};

const Brightness bothBrightnesses[] = {Brightness::dark, Brightness::light};

const char *nameOf(Brightness brightness)
{
    return brightness == Brightness::dark ? "dark" : "light";
}

// A window in the palette's theme, with the bar's fill, that lays out `widgets` in a row.
std::unique_ptr<QWidget> themedRow(const QList<QWidget *> &widgets)
{
    // Adding a widget to an installed layout makes it a child of the window. The window then
    // deletes it, which is why callers create the widgets with new and never delete them.
    auto window = std::make_unique<QWidget>();
    Appearance::applyTheme(window.get(), ledger());
    auto *row = new QHBoxLayout(window.get());
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    // Keyboard focus only takes effect in a shown, active window. Handling the pending events lets
    // the layout settle, so callers can read sizes and grab the window at once.
    window->show();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    return window;
}

// How many pixels of `image` are exactly `color`, in the band `outset` wide around `area`.
int pixelsAround(const QImage &image, const QRect &area, int outset, const QColor &color)
{
    int count = 0;
    // Clipped to the image, so an area near an edge never leads to a read outside it. The
    // coordinates are image pixels: callers pass widget geometry, which matches a grab at a device
    // pixel ratio of 1. With an area of 100 by 24 and an outset of 3, the band is 106 by 30, and
    // 3180 - 2400 = 780 pixels are looked at.
    const QRect band = area.adjusted(-outset, -outset, outset, outset) & image.rect();
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            count += !area.contains(x, y) && image.pixelColor(x, y).rgb() == color.rgb();
    return count;
}

// The id is fixed at 7, which the catalog lookups below rely on: 7 is found there and 8 is not.
Bank bankWithColors(std::optional<QStringList> colors)
{
    Bank bank;
    bank.id = 7;
    bank.shortName = u"Test"_s;
    bank.colors = std::move(colors);
    return bank;
}

} // namespace

TEST_F(DesignKit, FormatsFollowUsEnglishWhateverTheLocale)
{
    // German swaps the two separators, writing 1.234,50, so a formatter that followed the default
    // locale would fail the checks below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime morning(QDate(2025, 3, 9), QTime(8, 7, 5));
    EXPECT_EQ(Format::dateTime(morning), u"09 Mar 25  08:07"_s);
    EXPECT_EQ(Format::dateOnly(morning), u"09 Mar 2025"_s);
    EXPECT_EQ(Format::timeOnly(QDateTime(QDate(2025, 3, 9), QTime(21, 5))), u"21:05"_s);
    EXPECT_EQ(Format::clockTime(morning), u"08:07:05"_s);
    EXPECT_EQ(Format::count(0), u"0"_s);
    EXPECT_EQ(Format::count(1234567), u"1,234,567"_s);
    EXPECT_EQ(Format::amount(1234.5), u"1,234.50"_s);
    EXPECT_EQ(Format::amount(1500), u"1,500.00"_s);
    // The third decimal is rounded, not cut off, which would give -12.34.
    EXPECT_EQ(Format::amount(-12.345), u"-12.35"_s);
    // The default locale belongs to the whole process. The checks above are EXPECTs, which carry
    // on after a failure, so this line is reached even when one of them fails.
    QLocale::setDefault(QLocale::c());
}

TEST_F(DesignKit, AmountTextShowsADashANumberOrTheTextItself)
{
    // A missing text and an empty one both show the dash. Text that reads as a number gets two
    // decimals, and all else is shown unchanged: the comma in 12,5 does not count as a decimal
    // point, so it is not turned into 12.50.
    const struct
    {
        std::optional<QString> text;
        QString shown;
    } cases[] = {
        {std::nullopt, u"—"_s}, {u""_s, u"—"_s},      {u"12.5"_s, u"12.50"_s},
        {u"12,5"_s, u"12,5"_s}, {u"n/a"_s, u"n/a"_s},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(Format::amountText(entry.text), entry.shown) << entry.shown.toStdString();
}

TEST_F(DesignKit, ColorFromHexTakesSixDigitsWithAnOptionalHash)
{
    // Blanks and line ends around the colour are dropped, and the digits may be of either case.
    EXPECT_EQ(colorFromHex(u" #1a2B3c \n"), QColor(0x1A2B3C));
    EXPECT_EQ(colorFromHex(u"00ff00"), QColor(0x00FF00));
    // In turn: too few digits, a letter that is no hex digit, too many digits, nothing at all, and
    // a second hash. Each gives no colour, rather than black or a colour from part of the text.
    for (const char16_t *bad : {u"FFF", u"#12345G", u"1234567", u"", u"##123456"})
        EXPECT_EQ(colorFromHex(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
}

TEST_F(DesignKit, BankAccentLightensOnTheDarkPaletteAndFallsBackToFaintInk)
{
    // The accent comes from the first of the bank's colours; the white after it plays no part. The
    // light palette takes the black as it is, while the dark one mixes in 22 % white: 0.22 * 255 =
    // 56.1, which gives 56 in each channel.
    const Bank black = bankWithColors(QStringList{u"#000000"_s, u"#FFFFFF"_s});
    EXPECT_EQ(bankAccent(black, LedgerPalette::light()), QColor(0, 0, 0));
    EXPECT_EQ(bankAccent(black, LedgerPalette::dark()), QColor(56, 56, 56)); // 22 % of 255
    // No list, an empty list, and a first colour that cannot be read. In the last case the valid
    // #008080 behind it is not tried.
    for (const auto &colors : {std::optional<QStringList>{}, std::optional(QStringList{}),
                               std::optional(QStringList{u"teal"_s, u"#008080"_s})})
        EXPECT_EQ(bankAccent(bankWithColors(colors), LedgerPalette::dark()),
                  LedgerPalette::dark().inkFaint);

    // An id the catalog does not know and no id at all end in the same faint ink, so callers need
    // not tell the two apart.
    const BankCatalog catalog({bankWithColors(QStringList{u"#336699"_s})});
    EXPECT_EQ(accentForBank(LedgerPalette::light(), catalog, 7), QColor(0x336699));
    EXPECT_EQ(accentForBank(LedgerPalette::light(), catalog, 8), LedgerPalette::light().inkFaint);
    EXPECT_EQ(accentForBank(LedgerPalette::light(), catalog, std::nullopt),
              LedgerPalette::light().inkFaint);
}

TEST_F(DesignKit, DisabledPrimaryButtonIsGreyedAndIgnoresClicks)
{
    Appearance::instance().force(Brightness::light);
    const LedgerPalette &palette = LedgerPalette::light();
    BarButton button(u"Send to phone"_s, {.primary = true});
    button.setEnabled(false);
    QSignalSpy clicks(&button, &BarButton::clicked);
    // mouseClick without a position aims at the widget's centre, so the button is given its
    // natural size first.
    button.resize(button.sizeHint());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    const BarButton::Look look = button.look();
    EXPECT_EQ(look.fill, palette.hairline);
    EXPECT_EQ(look.outline, palette.hairline);
    EXPECT_EQ(look.text, palette.inkFaint);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);

    // The same click on the same button now counts. This shows that the zero above came from the
    // disabled state and not from a click that missed.
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button.look().fill, palette.ink);
    EXPECT_EQ(button.look().text, palette.canvas);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(DesignKit, PlainButtonLooksFollowActiveAndHover)
{
    Appearance::instance().force(Brightness::dark);
    const LedgerPalette &palette = LedgerPalette::dark();
    // Being active and being hovered change different parts of the look: active sets the text and
    // the outline, hover sets the fill. An active button that is not hovered therefore keeps a
    // fully transparent fill.
    BarButton button(u"Filter"_s, {.icon = Icon::funnel, .active = true});
    EXPECT_EQ(button.look().text, palette.ink);
    EXPECT_EQ(button.look().outline, palette.border);
    EXPECT_EQ(button.look().fill.alpha(), 0);
    button.show();
    // An enter event sent by hand makes the hover independent of where the real pointer happens to
    // be.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.look().fill, withOpacity(palette.hover, 0.65));
    // setOptions replaces the whole set, it does not merge: active is left out here and so falls
    // back to false, which mutes the text and the outline.
    button.setOptions({.icon = Icon::funnel});
    EXPECT_EQ(button.look().text, palette.inkMuted);
    EXPECT_EQ(button.look().outline, palette.hairline);
}

TEST_F(DesignKit, TooltipIsGivenTextOrTheLabelOfAnIconOnlyButton)
{
    EXPECT_EQ(BarButton(u"More"_s, {.icon = Icon::more, .iconOnly = true}).toolTip(), u"More"_s);
    // A tooltip that is given wins over the label. A button that already shows its label, as in
    // the next check, gets none.
    EXPECT_EQ(BarButton(u"Export"_s, {.iconOnly = true, .tooltip = u"Write"_s}).toolTip(),
              u"Write"_s);
    EXPECT_EQ(BarButton(u"Reload"_s, {.icon = Icon::reload}).toolTip(), QString());
    // An icon-only button is narrower than the same button with its label.
    EXPECT_LT(
        BarButton(u"Export"_s, {.icon = Icon::exportBox, .iconOnly = true}).sizeHint().width(),
        BarButton(u"Export"_s, {.icon = Icon::exportBox}).sizeHint().width());
    EXPECT_EQ(BarButton(u"Export"_s).sizeHint().height(), 24);
}

// The shortcut through a prefix must cut every text where eliding the whole text cuts it: long
// and short texts, letters far narrower than the average, a surrogate pair astride the prefix's
// end, and texts that just fit.
TEST_F(DesignKit, ElidingThroughAPrefixCutsWhereTheWholeTextIsCut)
{
    const QFontMetricsF metrics(uiFont(12.5));
    const double width = 120;
    // The number of average letters that fill twice the width, plus one. With an average of 7.5
    // this is 2 * 120 / 7.5 + 1 = 33. The cases below are built around this length, so it has to
    // move along if the prefix used for eliding changes.
    const qsizetype prefix = qsizetype(2 * width / metrics.averageCharWidth()) + 1;
    // With prefix - 1 letters in front, the emoji's first half is the last unit inside the prefix
    // and its second half the first unit outside. A cut made there would split the character.
    QString emojiAstride = QString(prefix - 1, u'W');
    emojiAstride += u"\U0001F600 and more after it"_s;
    QString justFits;
    // Stops at the longest run of x that is no wider than the width. One x more, which is a case
    // of its own below, is the shortest run that has to be cut.
    while (metrics.horizontalAdvance(justFits + u'x') <= width)
        justFits += u'x';
    const QString cases[] = {
        u""_s,
        u"Short"_s,
        u"Dear Customer your Account 1*****5678 has been debited with ETB 1,250.00 on "
        "12-Mar-2024 by transfer to Abebe Kebede. Your balance is ETB 9,411.37."_s,
        QString(600, u'i'),
        QString(prefix, u'i') + QString(400, u'W'),
        emojiAstride,
        QString(prefix + 3, u'.') + u"end"_s,
        justFits,
        justFits + u'x',
        u"የኢትዮጵያ ንግድ ባንክ ሂሳብዎ በብር 1,250.00 ተቀናሽ ሆኗል። "_s.repeated(6),
    };
    // Qt's own eliding of the whole text is the reference, so the expected cuts hold for whatever
    // font the machine provides.
    for (const QString &text : cases)
        EXPECT_EQ(elidedToWidth(text, metrics, width),
                  metrics.elidedText(text, Qt::ElideRight, width))
            << text.left(40).toStdString();
}

TEST_F(DesignKit, SheetGroupTitleIsUpperCased)
{
    SheetGroup group(u"Status"_s, {new QLabel(u"child"_s)});
    // The search also finds the child label passed in above, so front() is the title only because
    // the group adds its title before its children.
    const QList<QLabel *> labels = group.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), u"STATUS"_s);
}

TEST_F(DesignKit, PopupsOpenBelowTheirAnchorInsideTheWindow)
{
    // A popup opens 4 below its anchor: 10 + 24 + 4 = 38. Starting at 940, one 200 wide would end
    // at 1140, past the window, so it ends with the anchor instead: 940 + 50 - 200 = 790. One 1200
    // wide would then start at -210 and is held at 0. Near the bottom, 560 + 24 + 4 + 150 = 738 is
    // past 600, so the popup moves up to 600 - 150 = 450, where it covers its anchor.
    const QRect window(0, 0, 1000, 600);
    const struct
    {
        const char *what;
        QRect anchor;
        QSize popup;
        QPoint position;
    } cases[] = {
        {"left-aligned when it fits", {100, 10, 60, 24}, {200, 150}, {100, 38}},
        {"right-aligned at the right edge", {940, 10, 50, 24}, {200, 150}, {790, 38}},
        {"at the left edge when wider than the window", {940, 10, 50, 24}, {1200, 150}, {0, 38}},
        {"lifted to end at the window's bottom", {100, 560, 60, 24}, {200, 150}, {100, 450}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(popupPosition(entry.popup, entry.anchor, window), entry.position) << entry.what;
}

TEST_F(DesignKit, ContrastRatiosFollowTheWcagFormula)
{
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(0x336699), QColor(0x336699)), 1.0);
    // These two greys lie on either side of the 4.5 that WCAG asks of normal text. Giving white
    // second and then first also shows that the order of the colours does not matter.
    EXPECT_NEAR(contrastRatio(QColor(0x777777), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0x767676)), 4.54, 0.01);
    // A colour that reads already is left as it is.
    EXPECT_EQ(legibleTint(LedgerPalette::light().positive, LedgerPalette::light()),
              LedgerPalette::light().positive);
}

// Each tag is drawn at twice the pixel density, so that whole pixels of its letters show the
// colour they are drawn in.
TEST_F(DesignKit, EveryShippedBankTagReadsOnEverySurfaceOfBothPalettes)
{
    const korvis::ConfigDocuments shipped = korvis::ConfigDocuments::shipped();
    const korvis::ParsingConfig config =
        korvis::ParsingConfig::fromJsonStrings(shipped.banksJson, shipped.patternsJson);
    const std::vector<Bank> &banks = config.catalog().banks();
    // With an empty or nearly empty catalog the loops below would pass having checked next to
    // nothing.
    ASSERT_GE(banks.size(), 10u);
    for (const Brightness brightness : bothBrightnesses) {
        Appearance::instance().force(brightness);
        const LedgerPalette &palette = LedgerPalette::of(brightness);
        for (const QColor &surface : {palette.canvas, palette.bar, palette.well, palette.hover}) {
            for (const Bank &bank : banks) {
                // At a ratio of 2, these 160 by 40 pixels are 80 by 20 in the painter's
                // coordinates, in which the tag's position is given.
                QImage image(QSize(160, 40), QImage::Format_ARGB32);
                image.setDevicePixelRatio(2);
                image.fill(surface);
                QPainter painter(&image);
                BankTag::paint(painter, QPointF(2, 2), bank.shortName, bankAccent(bank, palette));
                painter.end();
                // Starts at 1, the contrast of the surface with itself. Only the best pixel
                // counts, because the softened edges of letters blend into the surface and would
                // drag down an average.
                double best = 1;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        best = std::max(best, contrastRatio(image.pixelColor(x, y), surface));
                EXPECT_GE(best, minimumTextContrast)
                    << bank.shortName.toStdString() << " on " << surface.name().toStdString()
                    << " (" << nameOf(brightness) << ")";
            }
        }
    }
}

TEST_F(DesignKit, KeyboardFocusRingsEveryKindOfControlInBothPalettes)
{
    const struct
    {
        const char *kind;
        // A function and not a widget, because each brightness needs a new one: the window of the
        // round before has deleted its own.
        std::function<QWidget *()> make;
    } controls[] = {
        {"bar button", [] { return new BarButton(u"Export"_s, {.icon = Icon::exportBox}); }},
        {"primary bar button", [] { return new BarButton(u"Send"_s, {.primary = true}); }},
        {"text field", [] { return new QLineEdit; }},
        {"list",
         [] {
             auto *list = new QListWidget;
             list->addItems({u"CBE"_s, u"Awash"_s});
             list->setFixedSize(120, 60);
             return list;
         }},
    };
    for (const Brightness brightness : bothBrightnesses) {
        Appearance::instance().force(brightness);
        const QColor ring = LedgerPalette::of(brightness).inkMuted;
        for (const auto &control : controls) {
            SCOPED_TRACE(std::string(control.kind) + ", " + nameOf(brightness));
            // Gives the focus a place to start from, so that a single Tab moves it to the control
            // under test.
            auto *before = new QLineEdit;
            QWidget *widget = control.make();
            const auto window = themedRow({before, widget});
            // Focus given by the mouse draws no ring, so this first grab is the picture without
            // one.
            before->setFocus(Qt::MouseFocusReason);
            const QImage plain = window->grab().toImage();

            QTest::keyClick(before, Qt::Key_Tab);
            EXPECT_TRUE(widget->hasFocus()) << "Tab reaches it";
            EXPECT_EQ(FocusRing::target(), widget);
            const QImage focused = window->grab().toImage();
            EXPECT_NE(focused, plain);
            // Asking for more pixels than the control is wide rules out a line along one edge
            // only. For the list of 120 by 60, a one-pixel ring on all four sides has about 360.
            EXPECT_GT(pixelsAround(focused, widget->geometry(), FocusRing::outset, ring),
                      widget->width());

            // A click gives the focus without a ring.
            before->setFocus(Qt::MouseFocusReason);
            widget->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(FocusRing::target(), nullptr);
            EXPECT_EQ(
                pixelsAround(window->grab().toImage(), widget->geometry(), FocusRing::outset, ring),
                0);
        }
    }
}

// The chip's × is a control like the bar's buttons: Tab reaches it, the ring shows around it
// in both palettes, and Space removes the chip. A name wider than the chip gives way.
TEST_F(DesignKit, FilterChipCutsItsNameShortAndItsCrossTakesTheKeyboard)
{
    const QString name = u"CBE: account debited, reference from the receipt link"_s;
    for (const Brightness brightness : bothBrightnesses) {
        SCOPED_TRACE(nameOf(brightness));
        Appearance::instance().force(brightness);
        auto *before = new QLineEdit;
        auto *chip = new FilterChip;
        chip->setText(name);
        // Far narrower than the name needs, so the chip has to shorten it. The layout gives the
        // chip exactly this width.
        chip->setMaximumWidth(160);
        const auto window = themedRow({before, chip});
        EXPECT_EQ(chip->width(), 160);
        EXPECT_TRUE(chip->shownText().endsWith(u'…')) << chip->shownText().toStdString();
        EXPECT_TRUE(name.startsWith(chip->shownText().chopped(1)));
        EXPECT_EQ(chip->toolTip(), name);

        QAbstractButton *cross = chip->removeButton();
        QSignalSpy removed(chip, &FilterChip::removeRequested);
        before->setFocus(Qt::MouseFocusReason);
        // One Tab goes straight from the field to the cross, so the chip itself is no stop on the
        // way.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(cross->hasFocus());
        EXPECT_EQ(FocusRing::target(), cross);
        // The cross is a child of the chip, so its own geometry is relative to the chip. The grab
        // shows the window, and the area has to be mapped to it.
        const QRect area(cross->mapTo(window.get(), QPoint(0, 0)), cross->size());
        EXPECT_GT(pixelsAround(window->grab().toImage(), area, FocusRing::outset,
                               LedgerPalette::of(brightness).inkMuted),
                  cross->width());
        QTest::keyClick(cross, Qt::Key_Space);
        EXPECT_EQ(removed.size(), 1);
    }
    // Runs after the loop and so in the brightness forced last, which is light. No maximum width
    // is set here.
    auto *chip = new FilterChip;
    chip->setText(u"Unmatched · CBE"_s);
    const auto window = themedRow({chip});
    EXPECT_EQ(chip->shownText(), u"Unmatched · CBE"_s) << "a short name shows whole";
}

TEST_F(DesignKit, ScrollBarsAreThinWithoutArrowsAndTheThumbStandsOutOfTheTrack)
{
    for (const Brightness brightness : bothBrightnesses) {
        SCOPED_TRACE(nameOf(brightness));
        Appearance::instance().force(brightness);
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        // Taller than the area, so a vertical bar is needed, but narrower than it, so no
        // horizontal bar comes to take up the bottom.
        content->setFixedSize(100, 4000);
        area->setWidget(content);
        area->setFixedSize(160, 300);
        const auto window = themedRow({area});
        QScrollBar *bar = area->verticalScrollBar();
        // ADD_FAILURE with continue, unlike an ASSERT, still lets the other brightness be checked,
        // and it keeps the grab below from reading a bar that is not there.
        if (!bar->isVisible()) {
            ADD_FAILURE() << "the content is taller than the area, yet it has no scroll bar";
            continue;
        }
        EXPECT_LE(bar->width(), 10);

        // As it shows over what is behind it.
        const QImage image =
            window->grab(QRect(bar->mapTo(window.get(), QPoint(0, 0)), bar->size())).toImage();
        const int middle = image.width() / 2;
        // Nothing has been scrolled, so the thumb is at the top. About 300 of 4000 are in view,
        // which by proportion makes it some 22 long: 12 lies within it, and half the height is
        // well past its end.
        const QColor thumb = image.pixelColor(middle, 12);
        const QColor track = image.pixelColor(middle, image.height() / 2);
        // Nothing but track at the far end, where an arrow button would be.
        EXPECT_EQ(image.pixelColor(middle, image.height() - 3), track);
        EXPECT_GT(contrastRatio(thumb, track), 1.3);
        // Contrast alone does not tell which of the two is lighter, so the direction is checked
        // for each palette: towards light on dark, towards dark on light.
        if (brightness == Brightness::dark)
            EXPECT_GT(thumb.lightnessF(), track.lightnessF());
        else
            EXPECT_LT(thumb.lightnessF(), track.lightnessF());
    }
}
