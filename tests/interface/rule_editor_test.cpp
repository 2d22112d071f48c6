#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include "app/draft_preview_runner.h"
#include "app/user_rules_file.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/sheet_frame.h"
#include "interface/rule_editor.h"
#include "interface/rule_removal_bar.h"
#include "interface/rules_sheet.h"
#include "interface/window_metrics.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString received = u"Dear Abebe you received ETB 250.00 from Kebede Tola, ref AB12CD34."_s;
const QString cardReady = u"Your card is ready."_s;
const QString receivedPattern = u"received ETB (?<amount>[\\d,.]+\\d)"_s;

// Runs the event loop until `done` holds, for the preview and the load, which run on workers.
template<typename Condition> bool waitUntil(Condition done)
{
    const QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The button labelled `label` among `parent`'s, if it shows there.
BarButton *shownButton(const QWidget &parent, const QString &label)
{
    for (BarButton *button : parent.findChildren<BarButton *>()) {
        if (button->label() == label && button->isVisibleTo(&parent))
            return button;
    }
    return nullptr;
}

QString textOf(const RuleRemovalBar &bar)
{
    return bar.findChild<QLabel *>(u"removalText"_s)->text();
}

class RuleEditorTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The user's rules go to a file of the test's, so that what is kept can be read back.
        model = std::make_unique<AppModel>(
            withUserRules(testConfiguration(), folder.filePath(u"my-rules.json"_s)),
            preferences.get());
        model->setDatabasePath(folder.filePath(u"chat.db"_s));
        load({{u"CBE"_s, received}, {u"Wegagen"_s, cardReady}});
    }

    // Waits for the preview that the editor's last change asked for.
    static bool previewSettled(const RuleEditor &editor)
    {
        const auto *runner = editor.findChild<DraftPreviewRunner *>();
        return runner && waitUntil([runner] { return !runner->isRunning(); });
    }

    // Sets the user's rules and waits for the load they start.
    void setRules(const QList<UserRule> &rules)
    {
        QSignalSpy loaded(model.get(), &AppModel::loadFinished);
        ASSERT_TRUE(model->setUserRules(rules));
        ASSERT_TRUE(loaded.wait(10'000));
    }

    // Waits for the load that a change of the rules started.
    bool settled() const
    {
        return waitUntil([this] { return !isBusy(model->activity()); });
    }

    QList<UserRule> rulesOnDisk() const
    {
        return loadUserRules(folder.filePath(u"my-rules.json"_s)).rules;
    }

    static UserRule mine(const QString &description, const QString &regex)
    {
        return {{.bankId = 2, .type = u"DEBIT"_s, .regex = regex, .description = description}};
    }
};

} // namespace

// "Add to my rules" refuses a rule it knows to be unusable: the reason shows beside the field
// to change, which takes the focus, and stays through the preview of that draft until the
// field changes. Nothing is kept and the editor stays open.
TEST_F(RuleEditorTest, KeepingIsRefusedBesideTheFieldToChange)
{
    const struct
    {
        const char *name;
        QString message; // the draft's; empty: drafted from no message
        QString description;
        QString pattern;
        QString field; // the one refused, focused
        QString note;  // the label beside it
        QString reason;
    } cases[] = {
        {"no description",
         received,
         {},
         receivedPattern,
         u"descriptionEdit"_s,
         u"descriptionNote"_s,
         u"Give the rule a description: the rules list names it by that."_s},
        {"a description of white space", received, u"  \t "_s, receivedPattern,
         u"descriptionEdit"_s, u"descriptionNote"_s,
         u"Give the rule a description: the rules list names it by that."_s},
        {"no pattern",
         received,
         u"CBE: received"_s,
         {},
         u"patternEdit"_s,
         u"errorLabel"_s,
         u"Write a pattern, or select a part of the message and mark it."_s},
        {"a pattern of white space, no message",
         {},
         u"CBE: received"_s,
         u" \n "_s,
         u"patternEdit"_s,
         u"errorLabel"_s,
         u"Write a pattern for the rule to match."_s},
        {"a pattern that does not compile", received, u"CBE: received"_s, u"ETB (?<amount>\\d+"_s,
         u"patternEdit"_s, u"errorLabel"_s, u"At 4: unterminated group at offset 4"_s},
        {"a pattern that misses the message", received, u"CBE: received"_s,
         u"paid (?<amount>\\d+)"_s, u"patternEdit"_s, u"errorLabel"_s,
         u"The pattern matches nothing in the message, so the rule would not parse it."_s},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        RuleEditor editor(*model, test.message, 1);
        editor.show();
        editor.findChild<QLineEdit *>(u"descriptionEdit"_s)->setText(test.description);
        auto *pattern = editor.findChild<QPlainTextEdit *>(u"patternEdit"_s);
        pattern->setPlainText(test.pattern);
        // Asked at once, while the preview of the draft may still be on its way.
        EXPECT_FALSE(editor.keep());
        auto *note = editor.findChild<QLabel *>(test.note);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), test.reason);
        EXPECT_TRUE(note->isVisibleTo(&editor));
        ASSERT_NE(editor.focusWidget(), nullptr);
        EXPECT_EQ(editor.focusWidget()->objectName(), test.field);
        ASSERT_TRUE(previewSettled(editor));
        EXPECT_EQ(note->text(), test.reason) << "the preview leaves the refusal in place";
        EXPECT_TRUE(editor.isVisible());
        EXPECT_TRUE(model->documents().userRules.isEmpty());

        if (test.field == u"descriptionEdit"_s)
            editor.findChild<QLineEdit *>(u"descriptionEdit"_s)->setText(u"CBE: received"_s);
        else
            pattern->setPlainText(receivedPattern);
        ASSERT_TRUE(previewSettled(editor));
        EXPECT_EQ(note->text(), QString()) << "a changed field is judged again when kept";
    }
}

// A draft from a message that says money came in starts as a credit; any other as a debit.
TEST_F(RuleEditorTest, ANewDraftsTypeStartsFromItsMessage)
{
    for (const auto &[message, type] :
         {std::pair{received, u"CREDIT"_s}, std::pair{cardReady, u"DEBIT"_s}}) {
        RuleEditor editor(*model, message, 1);
        EXPECT_EQ(editor.findChild<QComboBox *>(u"typeBox"_s)->currentText(), type)
            << message.toStdString();
        EXPECT_EQ(editor.draft().rule.type, type);
    }
}

// Remove asks first; Cancel keeps the rule. Once removed, the rule is gone from the file at
// once, and Undo, offered once the reload lets the rules change again, puts it back in its
// place, on disk too. The offer ends after a while.
TEST_F(RuleEditorTest, RemovingMyRuleAsksFirstAndCanBeUndoneInPlace)
{
    const QList<UserRule> rules = {mine(u"First"_s, u"card is (?<reference>\\w+)"_s),
                                   mine(u"Second"_s, u"card (?<reference>\\w+) ready"_s),
                                   mine(u"Third"_s, u"your (?<reference>\\w+) is"_s)};
    setRules(rules);
    RulesSheet sheet(*model);
    auto *bar = sheet.findChild<RuleRemovalBar *>(u"removalBar"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&sheet));
    const auto requestRemoval = [&](const QString &title) {
        for (RuleRow *row : sheet.ruleRows()) {
            if (row->content().title == title + u" · mine"_s) {
                emit row->removeRequested();
                return true;
            }
        }
        return false;
    };

    ASSERT_TRUE(requestRemoval(u"Second"_s));
    EXPECT_EQ(textOf(*bar), u"Remove “Second” from your rules?"_s);
    EXPECT_TRUE(bar->isVisibleTo(&sheet));
    EXPECT_EQ(model->documents().userRules, rules) << "nothing goes before the answer";
    ASSERT_NE(shownButton(*bar, u"Cancel"_s), nullptr);
    shownButton(*bar, u"Cancel"_s)->click();
    EXPECT_FALSE(bar->isVisibleTo(&sheet));
    EXPECT_EQ(model->documents().userRules, rules);

    ASSERT_TRUE(requestRemoval(u"Second"_s));
    QSignalSpy loaded(model.get(), &AppModel::loadFinished);
    ASSERT_NE(shownButton(*bar, u"Remove"_s), nullptr);
    shownButton(*bar, u"Remove"_s)->click();
    const QList<UserRule> without = {rules[0], rules[2]};
    EXPECT_EQ(model->documents().userRules, without);
    EXPECT_EQ(rulesOnDisk(), without);
    EXPECT_EQ(textOf(*bar), u"Removed “Second” from your rules."_s);
    BarButton *undo = shownButton(*bar, u"Undo"_s);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "the reload of the new rules is running";
    ASSERT_TRUE(loaded.wait(10'000));
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_EQ(model->documents().userRules, rules);
    EXPECT_EQ(rulesOnDisk(), rules);
    EXPECT_FALSE(bar->isVisibleTo(&sheet));
    ASSERT_TRUE(loaded.wait(10'000));

    bar->setOfferTime(std::chrono::milliseconds(50));
    ASSERT_TRUE(requestRemoval(u"First"_s));
    shownButton(*bar, u"Remove"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisibleTo(&sheet); }));
    EXPECT_EQ(model->documents().userRules, (QList<UserRule>{rules[1], rules[2]}));
    EXPECT_TRUE(settled());
}

// A removal the model refuses says why, and nothing is offered to undo.
TEST_F(RuleEditorTest, ARefusedRemovalSaysWhy)
{
    setRules({mine(u"First"_s, u"card is (?<reference>\\w+)"_s)});
    RulesSheet sheet(*model);
    auto *bar = sheet.findChild<RuleRemovalBar *>(u"removalBar"_s);
    emit sheet.ruleRows().last()->removeRequested();
    model->load(); // busy: the model takes no change of the rules while it loads
    emit bar->removeConfirmed();
    EXPECT_TRUE(bar->isVisibleTo(&sheet));
    EXPECT_EQ(textOf(*bar), u"Your rules weren’t changed: wait for the running work to finish."_s);
    EXPECT_EQ(shownButton(*bar, u"Undo"_s), nullptr);
    EXPECT_NE(shownButton(*bar, u"Dismiss"_s), nullptr);
    EXPECT_EQ(model->documents().userRules.size(), 1);
    EXPECT_TRUE(settled());
}

// The editor hangs below the top of the window, or of the Rules sheet it opens over, and ends
// above the window's bottom edge in a short window, its content scrolling; in a tall window it
// has its full height, and it follows the window as it changes size.
TEST_F(RuleEditorTest, TheEditorEndsAboveTheWindowsBottomEdge)
{
    constexpr int fullHeight = 700;
    for (const bool overRulesSheet : {false, true}) {
        SCOPED_TRACE(overRulesSheet ? "over the rules sheet" : "over the window");
        QWidget window;
        window.setGeometry(QRect(QPoint(40, 30), window_metrics::minimumSize));
        window.show();
        RulesSheet rules(*model, &window);
        if (overRulesSheet)
            rules.show();
        RuleEditor editor(*model, received, 1, overRulesSheet ? &rules : &window);
        editor.show();
        const auto scrollRange = [&] {
            QCoreApplication::processEvents();
            return editor.findChild<QScrollArea *>()->verticalScrollBar()->maximum();
        };
        EXPECT_LE(editor.geometry().bottom(), window.geometry().bottom());
        EXPECT_EQ(editor.geometry().bottom(),
                  window.geometry().bottom() - SheetDialog::bottomMargin);
        EXPECT_EQ(editor.frame()->height(), editor.height());
        EXPECT_GT(scrollRange(), 0) << "what does not fit scrolls";

        window.resize(window.width(), 1000);
        EXPECT_EQ(editor.frame()->height(), fullHeight);
        EXPECT_EQ(scrollRange(), 0);
        window.resize(window_metrics::minimumSize);
        EXPECT_LE(editor.geometry().bottom(), window.geometry().bottom());
    }
}

// The editor with a refusal, with the type box's list open and over the rules sheet of a short
// window, and the rules sheet asking about a removal and then offering to undo it, in both
// palettes. Also writes them as PNGs into
// $SCREENSHOTS_DIR when that is set, to look at.
class RuleEditorScreenshots : public RuleEditorTest
{};

TEST_F(RuleEditorScreenshots, ARefusalAndARemoval)
{
    setRules({mine(u"Wegagen: card ready"_s, u"card is (?<reference>\\w+)"_s)});
    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    const auto save = [&](QWidget *widget, const QString &name) {
        if (!shots.isEmpty()) {
            EXPECT_TRUE(widget->grab().save(QDir(shots).filePath(name + u".png"_s)));
        }
    };
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        Appearance::instance().force(brightness);
        const QString suffix = brightness == Brightness::dark ? u"-dark"_s : u"-light"_s;

        RuleEditor editor(*model, received, 1);
        editor.show();
        editor.findChild<QPlainTextEdit *>(u"patternEdit"_s)->setPlainText(receivedPattern);
        EXPECT_FALSE(editor.keep());
        ASSERT_TRUE(previewSettled(editor));
        EXPECT_TRUE(editor.findChild<QLabel *>(u"descriptionNote"_s)->isVisibleTo(&editor));
        save(editor.frame(), u"rule-editor-refused"_s + suffix);
        editor.findChild<QLineEdit *>(u"descriptionEdit"_s)->setText(u"CBE: received"_s);
        editor.findChild<QPlainTextEdit *>(u"patternEdit"_s)->setPlainText(u"paid (\\d+)"_s);
        EXPECT_FALSE(editor.keep());
        ASSERT_TRUE(previewSettled(editor));
        save(editor.frame(), u"rule-editor-no-match"_s + suffix);
        auto *type = editor.findChild<QComboBox *>(u"typeBox"_s);
        type->showPopup();
        QCoreApplication::processEvents();
        EXPECT_TRUE(type->view()->isVisible());
        save(type->view()->window(), u"rule-editor-type-list"_s + suffix);
        type->hidePopup();

        QWidget window;
        window.setGeometry(QRect(QPoint(40, 30), window_metrics::minimumSize));
        window.show();
        RulesSheet under(*model, &window);
        under.show();
        RuleEditor over(*model, received, 1, &under);
        over.show();
        ASSERT_TRUE(previewSettled(over));
        EXPECT_LE(over.geometry().bottom(), window.geometry().bottom());
        save(over.frame(), u"rule-editor-short-window"_s + suffix);
        over.close();
        under.close();

        RulesSheet sheet(*model);
        auto *bar = sheet.findChild<RuleRemovalBar *>(u"removalBar"_s);
        emit sheet.ruleRows().last()->removeRequested();
        EXPECT_NE(shownButton(*bar, u"Remove"_s), nullptr);
        save(sheet.frame(), u"rules-sheet-removal-question"_s + suffix);
        emit bar->removeConfirmed();
        EXPECT_NE(shownButton(*bar, u"Undo"_s), nullptr);
        ASSERT_TRUE(settled());
        save(sheet.frame(), u"rules-sheet-removal-undo"_s + suffix);
        emit bar->undoRequested();
        EXPECT_EQ(model->documents().userRules.size(), 1);
        ASSERT_TRUE(settled());
    }
    Appearance::instance().force(Brightness::light);
}
