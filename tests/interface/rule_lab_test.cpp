#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextCursor>

#include "../support/run_to_end.h"
#include "app/demo_database.h"
#include "interface/draft_preview_pane.h"
#include "interface/field_cell.h"
#include "interface/inspector.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/sheet_frame.h"
#include "interface/message_text_view.h"
#include "interface/overview_sidebar.h"
#include "interface/rule_editor.h"
#include "interface/rule_removal_bar.h"
#include "interface/rules_sheet.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A CBE wording that no rule of the test configuration knows.
const QString newWording = u"Dear Abebe you received ETB 250.00 from Kebede Tola, ref AB12CD34."_s;
const QString newWordingAgain =
    u"Dear Sara you received ETB 1,075.50 from Alem Bekele, ref ZX9Y8W7V."_s;

// The rule editor's fields, by their object names.
struct EditorParts
{
    explicit EditorParts(const RuleEditor &editor)
        : messageText(editor.findChild<MessageTextView *>(u"messageText"_s))
        , patternEdit(editor.findChild<QPlainTextEdit *>(u"patternEdit"_s))
        , errorLabel(editor.findChild<QLabel *>(u"errorLabel"_s))
        , preview(editor.findChild<DraftPreviewPane *>(u"preview"_s))
        , typeBox(editor.findChild<QComboBox *>(u"typeBox"_s))
        , descriptionEdit(editor.findChild<QLineEdit *>(u"descriptionEdit"_s))
    {
        EXPECT_TRUE(patternEdit && errorLabel && preview && typeBox && descriptionEdit);
    }

    MessageTextView *messageText;
    QPlainTextEdit *patternEdit;
    QLabel *errorLabel;
    DraftPreviewPane *preview;
    QComboBox *typeBox;
    QLineEdit *descriptionEdit;
};

class RuleLab : public RootViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        load({{u"CBE"_s, cbeDebitText},
              {u"CBE"_s, newWording},
              {u"CBE"_s, newWordingAgain},
              {u"Wegagen"_s, u"ETB 40.00 was withdrawn from account 1234 at Bole ATM."_s},
              {u"Wegagen"_s, u"Your card is ready."_s},
              {u"MovieClub"_s, u"See you at six."_s}});
    }

    // Runs the event loop until `done` holds, for the preview that runs on a worker.
    template<typename Condition> static bool waitUntil(Condition done)
    {
        const QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Runs `change`, which reloads the messages, and waits until that load has ended; false
    // when the change says it failed or no load ended in time.
    bool reloadsAfter(const std::function<bool()> &change)
    {
        bool changed = false;
        const bool ended =
            runToEnd(*model, &AppModel::loadFinished, [&] { changed = change(); }).has_value();
        return changed && ended;
    }

    // The id of the loaded message whose body is `text`.
    QString idOf(const QString &text) const
    {
        for (const ScannedMessage &message : model->messages()) {
            if (message.body == text)
                return message.id();
        }
        ADD_FAILURE() << "no message " << text.toStdString();
        return {};
    }

    // The sheet of type Sheet that shows over the window; a closed one may linger until
    // its deletion.
    template<typename Sheet> static Sheet *openSheet(const RootView &root)
    {
        for (Sheet *sheet : root.findChildren<Sheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    static void select(MessageTextView &view, const QString &part)
    {
        const qsizetype start = view.text().indexOf(part);
        ASSERT_GE(start, 0) << part.toStdString();
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + part.size()), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
};

} // namespace

// The sheet puts the bank with the most unmatched messages first and tells how each rule did;
// choosing a rule narrows the ledger to what it parsed.
TEST_F(RuleLab, RulesSheetShowsTheGapsAndHowEachRuleDid)
{
    RulesSheet sheet(*model);
    EXPECT_EQ(sheet.unmatchedLines(), (QStringList{u"CBE 2"_s, u"Wegagen 1"_s}));
    ASSERT_EQ(sheet.ruleRows().size(), 4);
    EXPECT_EQ(sheet.ruleRows()[0]->content().figures, u"1 parsed of 3 tried"_s);
    EXPECT_EQ(sheet.ruleRows()[1]->content().figures, u"0 parsed of 2 tried"_s);
    EXPECT_EQ(sheet.ruleRows()[2]->content().figures, u"1 parsed of 2 tried"_s);
    EXPECT_EQ(sheet.ruleRows()[0]->content().state, u"Compiled"_s);
    EXPECT_TRUE(sheet.summary().startsWith(u"4 rules for 2 banks · 0 broken · 0 mine"_s))
        << sheet.summary().toStdString();

    QSignalSpy chosen(&sheet, &RulesSheet::lensChosen);
    emit sheet.ruleRows()[2]->chosen();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<Lens>(), Lens::rule(2, {}));
}

// From an unmatched message to a kept rule: mark its fields, see it parse both messages of the
// new wording, keep it, and the load parses them.
TEST_F(RuleLab, ADraftFromAMessageIsPreviewedKeptAndUsed)
{
    RuleEditor editor(*model, newWording, 1);
    const EditorParts parts(editor);
    ASSERT_TRUE(parts.messageText);
    select(*parts.messageText, u"250.00"_s);
    editor.markSelection(DraftField::Amount);
    select(*parts.messageText, u"Kebede Tola"_s);
    editor.markSelection(DraftField::Creditor);
    select(*parts.messageText, u"AB12CD34"_s);
    editor.markSelection(DraftField::Reference);
    ASSERT_FALSE(parts.patternEdit->toPlainText().isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return parts.preview->findChild<QListWidget *>(u"examples"_s)->count() == 2;
    })) << parts.preview->countsText().toStdString();
    EXPECT_TRUE(parts.preview->countsText().contains(u"would newly parse 2"_s))
        << parts.preview->countsText().toStdString();
    EXPECT_EQ(parts.messageText->spans().size(), 3);
    parts.preview->chooseExample(1);
    // The other message of the wording, with its own figures and names, a credit as the
    // message's "received" has it.
    EXPECT_EQ(parts.preview->transactionText(),
              u"Credit 1,075.50 · reference ZX9Y8W7V · creditor Alem Bekele"_s);
    EXPECT_EQ(parts.preview->findChild<MessageTextView *>(u"exampleText"_s)->spans().size(), 3);

    parts.typeBox->setCurrentText(u"CREDIT"_s);
    parts.descriptionEdit->setText(u"CBE: received"_s);
    const nlohmann::json element = nlohmann::json::parse(editor.ruleJson().toStdString());
    EXPECT_EQ(element.at("bankId"), 1);
    EXPECT_EQ(element.at("type"), "CREDIT");
    EXPECT_EQ(element.at("description"), "CBE: received");
    EXPECT_EQ(element.at("regex"), parts.patternEdit->toPlainText().toStdString());

    ASSERT_TRUE(reloadsAfter([&] { return editor.keep(); }));
    EXPECT_EQ(model->stats().unmatched, 1);
    ASSERT_EQ(model->documents().userRules.size(), 1);
    EXPECT_EQ(model->documents().userRules[0].rule.description, u"CBE: received"_s);

    RulesSheet sheet(*model);
    ASSERT_EQ(sheet.ruleRows().size(), 5);
    EXPECT_TRUE(sheet.ruleRows()[4]->content().mine); // after the shipped rules
    EXPECT_EQ(sheet.ruleRows()[4]->content().figures, u"2 parsed of 2 tried"_s);
}

// A pattern that is not ECMAScript says where it breaks, and nothing is tried.
TEST_F(RuleLab, ABrokenPatternShowsWhereItBreaks)
{
    RuleEditor editor(*model, QString(), 1);
    const EditorParts parts(editor);
    EXPECT_FALSE(parts.messageText); // no message to mark
    parts.patternEdit->setPlainText(u"ETB (?<amount>\\d+"_s);
    ASSERT_TRUE(waitUntil([&] { return !parts.errorLabel->text().isEmpty(); }));
    EXPECT_TRUE(parts.errorLabel->text().startsWith(u"At "_s))
        << parts.errorLabel->text().toStdString();
    EXPECT_EQ(parts.preview->findChild<QListWidget *>(u"examples"_s)->count(), 0);
    EXPECT_EQ(parts.preview->countsText(), u"The pattern doesn’t compile, so nothing was tried."_s);
}

// The user's rule is turned off, edited and removed from its row; each change reaches the load.
TEST_F(RuleLab, MyRulesAreTurnedOffEditedAndRemoved)
{
    UserRule mine;
    mine.rule = {.bankId = 2,
                 .type = u"DEBIT"_s,
                 .regex = u"card is (?<reference>\\w+)"_s,
                 .description = u"Wegagen: card ready"_s};
    ASSERT_TRUE(reloadsAfter([&] { return model->setUserRules({mine}); }));

    RulesSheet sheet(*model);
    const auto mineRow = [&] {
        for (RuleRow *row : sheet.ruleRows()) {
            if (row->content().mine)
                return row;
        }
        return static_cast<RuleRow *>(nullptr);
    };
    ASSERT_TRUE(mineRow());
    EXPECT_EQ(mineRow()->content().state, u"Compiled"_s);

    ASSERT_TRUE(
        runToEnd(*model, &AppModel::loadFinished, [&] { emit mineRow()->enabledToggled(); }));
    EXPECT_FALSE(model->documents().userRules[0].enabled);
    EXPECT_EQ(mineRow()->content().place, u"off"_s);
    EXPECT_EQ(sheet.ruleRows().size(), 5); // the four shipped ones and the turned-off one

    RuleEditor editor(*model, 0);
    const EditorParts parts(editor);
    EXPECT_EQ(parts.patternEdit->toPlainText(), mine.rule.regex);
    parts.patternEdit->setPlainText(u"card is (?<reference>\\w+)\\."_s);
    ASSERT_TRUE(reloadsAfter([&] { return editor.keep(); }));
    EXPECT_EQ(model->documents().userRules[0].rule.regex, u"card is (?<reference>\\w+)\\."_s);
    EXPECT_FALSE(model->documents().userRules[0].enabled); // editing keeps it off

    ASSERT_TRUE(runToEnd(*model, &AppModel::loadFinished, [&] {
        emit mineRow()->removeRequested();
        emit sheet.findChild<RuleRemovalBar *>()->removeConfirmed();
    }));
    EXPECT_TRUE(model->documents().userRules.isEmpty());
    EXPECT_EQ(sheet.ruleRows().size(), 4);
}

// The sheet opens from the More menu and from the sidebar, and its choices narrow the ledger
// behind it; the editor opens from the inspector of a bank's message with that message.
TEST_F(RuleLab, TheLabOpensFromTheWindowAndItsChoicesNarrowTheLedger)
{
    const auto root = makeRoot();
    root->findChild<BarButton *>(u"moreButton"_s)->click();
    QAction *rulesEntry = nullptr;
    for (QAction *entry : root->findChild<QMenu *>(u"moreMenu"_s)->actions()) {
        if (entry->text() == u"Rules"_s)
            rulesEntry = entry;
    }
    ASSERT_TRUE(rulesEntry);
    rulesEntry->trigger();
    QPointer<RulesSheet> sheet = openSheet<RulesSheet>(*root);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    emit sheet->ruleRows()[2]->chosen();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet makes way for the ledger";
    EXPECT_EQ(root->state().lens, Lens::rule(2, {}));
    ASSERT_EQ(root->scope().visibleRows.size(), 1);
    EXPECT_EQ(model->messages()[root->scope().visibleRows[0]].ruleIndex, 2);

    BarButton *sidebarEntry = nullptr;
    for (BarButton *button : root->findChild<OverviewSidebar *>()->findChildren<BarButton *>()) {
        if (button->label() == u"Rules"_s)
            sidebarEntry = button;
    }
    ASSERT_TRUE(sidebarEntry);
    sidebarEntry->click();
    sheet = openSheet<RulesSheet>(*root);
    ASSERT_TRUE(sheet);
    emit sheet->unmatchedBankChosen(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(root->state().lens, Lens::unmatched());
    EXPECT_EQ(root->state().narrowBankId, std::optional<qint64>(1));
    QStringList shown;
    for (const qsizetype row : root->scope().visibleRows)
        shown.append(model->messages()[row].body);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.contains(newWording) && shown.contains(newWordingAgain));

    root->select(idOf(u"See you at six."_s));
    auto *draftRule = root->findChild<Inspector *>()->findChild<BarButton *>(u"draftRuleButton"_s);
    ASSERT_TRUE(draftRule);
    EXPECT_FALSE(draftRule->isVisibleTo(root->findChild<Inspector *>()))
        << "a message of no bank has no bank to draft a rule for";
    root->select(idOf(newWording));
    ASSERT_TRUE(draftRule->isVisibleTo(root->findChild<Inspector *>()));
    draftRule->click();
    auto *editor = openSheet<RuleEditor>(*root);
    ASSERT_TRUE(editor);
    const MessageTextView *text = EditorParts(*editor).messageText;
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), newWording);
    EXPECT_EQ(editor->draft().rule.bankId, 1);
    editor->close();
}

// The message shown while the user's rule is kept is shown anew as that rule parses it: its
// captures marked, and the rule named as the user's.
TEST_F(RuleLab, TheInspectorShowsTheMessageAsMyRuleParsesIt)
{
    const auto root = makeRoot();
    const auto ruleCell = [&] {
        for (FieldCell *cell : root->findChild<Inspector *>()->findChildren<FieldCell *>()) {
            if (cell->label() == u"Rule"_s)
                return cell->shownValue();
        }
        return QString();
    };
    root->select(idOf(newWording));
    ASSERT_EQ(root->findChild<Inspector *>()->message()->status, MatchStatus::unmatched);
    EXPECT_TRUE(root->findChild<Inspector *>()->captures().isEmpty());

    UserRule mine;
    mine.rule = {.bankId = 1,
                 .type = u"CREDIT"_s,
                 .regex = u"received ETB (?<amount>[\\d,.]+\\d)"_s,
                 .description = u"CBE: received"_s};
    ASSERT_TRUE(reloadsAfter([&] { return model->setUserRules({mine}); }));
    QCoreApplication::processEvents();
    // The ledger paints on with the new configuration, the one it was made with being gone
    // (the sanitizer build stops at any read of the old one).
    EXPECT_FALSE(root->grab().isNull());
    ASSERT_EQ(root->findChild<Inspector *>()->message()->status, MatchStatus::matched);
    ASSERT_EQ(root->findChild<Inspector *>()->captures().size(), 1);
    EXPECT_EQ(root->findChild<Inspector *>()->captures()[0].groupName, u"amount"_s);
    EXPECT_EQ(ruleCell(), u"CBE: received · mine"_s);

    root->select(idOf(cbeDebitText));
    EXPECT_FALSE(ruleCell().isEmpty());
    EXPECT_FALSE(ruleCell().contains(u"mine"_s)) << ruleCell().toStdString();
}

// On the sample database with the shipped rules: a draft from the first unmatched message with
// its first amount marked finds that message, in both palettes. Also writes the rule editor and
// the rules sheet as PNGs into $SCREENSHOTS_DIR when that is set, to look at.
TEST(RuleLabScreenshots, EditorAndSheetOnTheSampleDatabase)
{
    ensureWidgetApplication();
    QTemporaryDir folder;
    QSettings preferences(folder.filePath(u"prefs.ini"_s), QSettings::IniFormat);
    AppModel model(ConfigDocuments::shipped(), &preferences);
    model.setDatabasePath(DemoDatabase::temporaryCopy());
    ASSERT_TRUE(loadToEnd(model));
    const auto unmatched = std::find_if(
        model.messages().begin(), model.messages().end(), [](const ScannedMessage &message) {
            return message.status == MatchStatus::unmatched
                   && QRegularExpression(u"\\d[\\d,]*\\.\\d\\d"_s).match(message.body).hasMatch();
        });
    ASSERT_NE(unmatched, model.messages().end());

    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        Appearance::instance().force(brightness);
        const QString suffix = brightness == Brightness::dark ? u"dark"_s : u"light"_s;
        RuleEditor editor(model, unmatched->body, *unmatched->bankId);
        const EditorParts parts(editor);
        const QString amount = QRegularExpression(u"\\d[\\d,]*\\.\\d\\d"_s)
                                   .match(parts.messageText->text())
                                   .captured();
        const qsizetype start = parts.messageText->text().indexOf(amount);
        QTextCursor cursor = parts.messageText->textCursor();
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + amount.size()), QTextCursor::KeepAnchor);
        parts.messageText->setTextCursor(cursor);
        editor.markSelection(DraftField::Amount);
        parts.descriptionEdit->setText(u"New wording"_s);
        const QDeadlineTimer deadline(10'000);
        while (parts.preview->findChild<QListWidget *>(u"examples"_s)->count() == 0
               && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(parts.preview->countsText().contains(u"would newly parse"_s))
            << parts.preview->countsText().toStdString();
        EXPECT_GE(parts.preview->findChild<QListWidget *>(u"examples"_s)->count(), 1);

        RulesSheet sheet(model);
        EXPECT_FALSE(sheet.unmatchedLines().isEmpty());
        if (!shots.isEmpty()) {
            editor.frame()->grab().save(QDir(shots).filePath(u"rule-editor-%1.png"_s.arg(suffix)));
            sheet.frame()->grab().save(QDir(shots).filePath(u"rules-sheet-%1.png"_s.arg(suffix)));
        }
    }
    Appearance::instance().force(Brightness::light);
}
