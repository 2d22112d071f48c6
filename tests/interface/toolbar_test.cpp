#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/filter_panel.h"
#include "interface/kit/bar_button.h"
#include "interface/root_view.h"
#include "interface/toolbar.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

class ToolbarTest : public RootViewFixture
{
protected:
    // `ready` parsed CBE debits and `unmatched` CBE notices.
    void loadCounts(int ready, int unmatched)
    {
        QList<SmsRow> rows;
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
        for (int index = 0; index < ready; ++index)
            rows.append({u"CBE"_s, cbeDebitText, start.addSecs(60 * index)});
        for (int index = 0; index < unmatched; ++index)
            rows.append({u"CBE"_s, u"CBE notice %1: branch hours change"_s.arg(index),
                         start.addSecs(60 * (ready + index))});
        load(rows);
    }

    static QStringList entries(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        return texts;
    }
};

} // namespace

TEST_F(ToolbarTest, LabelsAndEnabledStatesFollowTheCounts)
{
    const auto root = makeRoot();
    Toolbar *bar = root->toolbar();
    EXPECT_EQ(bar->readButton()->label(), u"Read chat.db"_s);
    EXPECT_FALSE(bar->filterButton()->isEnabled());
    EXPECT_FALSE(bar->subtitleLabel()->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), u"All Messages"_s);
    EXPECT_EQ(bar->exportButton()->label(), u"Export"_s);
    EXPECT_FALSE(bar->exportButton()->isEnabled());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    EXPECT_TRUE(bar->sendButton()->options().primary);

    loadCounts(12, 3);
    EXPECT_EQ(bar->readButton()->label(), u"Reload"_s);
    EXPECT_TRUE(bar->filterButton()->isEnabled());
    EXPECT_EQ(bar->exportButton()->label(), u"Export 12"_s);
    EXPECT_TRUE(bar->exportButton()->isEnabled());
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    EXPECT_EQ(bar->subtitleLabel()->text(), u"15 shown"_s);

    loadCounts(0, 3);
    EXPECT_EQ(bar->exportButton()->label(), u"Export"_s);
    EXPECT_FALSE(bar->exportButton()->isEnabled());
    EXPECT_TRUE(bar->sendButton()->isEnabled());
}

TEST_F(ToolbarTest, ExportTooltipNamesThePlatformsKey)
{
    const auto root = makeRoot();
#ifdef Q_OS_MACOS
    EXPECT_EQ(root->toolbar()->exportButton()->toolTip(), u"Write the import files  ⌘E"_s);
#else
    EXPECT_EQ(root->toolbar()->exportButton()->toolTip(), u"Write the import files  Ctrl+E"_s);
#endif
}

TEST_F(ToolbarTest, NarrowShelvesShowIcons)
{
    loadCounts(2, 1);
    const auto root = makeRoot({1000, 700});
    Toolbar *bar = root->toolbar();
    EXPECT_TRUE(bar->exportButton()->options().iconOnly);
    for (BarButton *button :
         {bar->readButton(), bar->bankButton(), bar->filterButton(), bar->sendButton()})
        EXPECT_FALSE(button->options().iconOnly) << button->label().toStdString();
    EXPECT_TRUE(bar->titleLabel()->isVisible());
    EXPECT_EQ(bar->searchBox()->width(), 180);

    root->resize(800, 700);
    QCoreApplication::processEvents();
    for (BarButton *button : {bar->readButton(), bar->bankButton(), bar->filterButton(),
                              bar->exportButton(), bar->sendButton(), bar->moreButton()})
        EXPECT_TRUE(button->options().iconOnly) << button->label().toStdString();
    EXPECT_FALSE(bar->titleLabel()->isVisible());
    EXPECT_FALSE(bar->searchBox()->isVisible());
    EXPECT_TRUE(bar->searchButton()->isVisible());
    QTest::mouseClick(bar->searchButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->searchBox()->isVisible());
    EXPECT_FALSE(bar->searchButton()->isVisible());
}

TEST_F(ToolbarTest, BankMenuListsTheLensScopeByCount)
{
    const struct
    {
        QList<SmsRow> rows;
        QStringList names;
    } cases[] = {
        // By count, whatever the catalog's order; a sender of no bank is not listed.
        {{{u"CBE"_s, cbeDebitText},
          {u"CBE"_s, u"CBE notice"_s},
          {u"Wegagen"_s, u"Wegagen notice"_s},
          {u"Shop"_s, u"hello"_s}},
         {u"CBE   2"_s, u"Wegagen   1"_s}},
        // A tie keeps catalog order, where Wegagen comes first.
        {{{u"CBE"_s, cbeDebitText}, {u"Wegagen"_s, u"Wegagen notice"_s}},
         {u"Wegagen   1"_s, u"CBE   1"_s}},
    };
    std::unique_ptr<RootView> root;
    QStringList names;
    for (const auto &entry : cases) {
        load(entry.rows);
        root = makeRoot();
        names.clear();
        for (const auto &[bank, count] : root->toolbar()->scopeBanks())
            names.append(u"%1   %2"_s.arg(bank->shortName).arg(count));
        EXPECT_EQ(names, entry.names);
    }
    Toolbar *bar = root->toolbar();
    ASSERT_TRUE(bar->bankButton()->isVisible());

    QTest::mouseClick(bar->bankButton(), Qt::LeftButton);
    ASSERT_TRUE(bar->bankMenu()->isVisible());
    QStringList shown = entries(bar->bankMenu());
    EXPECT_EQ(shown.first(), u"All banks"_s);
    EXPECT_EQ(shown.mid(1), names);
    bar->bankMenu()->actions().at(1)->trigger();
    EXPECT_TRUE(root->state().narrowBankId.has_value());
    EXPECT_TRUE(bar->bankButton()->options().active);

    // The non-bank lens keeps the choice but hides the menu, and shows "0 shown · bank".
    root->setLens(Lens::nonBank());
    EXPECT_FALSE(bar->bankButton()->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), u"Non-bank"_s);
    EXPECT_TRUE(bar->subtitleLabel()->text().startsWith(u"0 shown · "_s));
    root->setLens(Lens::all());
    EXPECT_TRUE(bar->bankButton()->isVisible());
    root->setLens(Lens::bank(1));
    EXPECT_FALSE(bar->bankButton()->isVisible());
    EXPECT_EQ(root->state().narrowBankId, std::nullopt);
}

TEST_F(ToolbarTest, ASearchOfOneSpaceShowsTheCrossButNarrowsNothing)
{
    loadCounts(3, 2);
    const auto root = makeRoot();
    QLineEdit *box = root->toolbar()->searchBox();
    box->setFocus();
    QTest::keyClicks(box, u" "_s);
    EXPECT_EQ(root->state().query, u" "_s);
    EXPECT_EQ(root->scope().visibleRows.size(), 5);
    const QList<QAction *> actions = box->actions();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](QAction *action) {
        return action->isVisible() && action->toolTip() == u"Clear the search"_s;
    }));
}

TEST_F(ToolbarTest, ExportAsksForAFolderWhenTheStoredOneIsGone)
{
    loadCounts(2, 1);
    QTemporaryDir gone;
    model->setExportFolder(gone.path());
    gone.remove();
    const auto root = makeRoot();

    dialogs.folderAnswers.push_back(std::nullopt); // the user cancels
    root->toolbar()->exportNow();
    EXPECT_EQ(dialogs.folderQuestions, 1);
    EXPECT_EQ(model->exportFolder(), gone.path()) << "a cancel changes nothing";

    QTemporaryDir chosen;
    dialogs.folderAnswers.push_back(chosen.path());
    QEventLoop loop;
    QObject::connect(model.get(), &AppModel::exportFinished, &loop, &QEventLoop::quit);
    root->toolbar()->exportNow();
    loop.exec();
    EXPECT_EQ(model->exportFolder(), chosen.path());
    EXPECT_TRUE(QFile::exists(chosen.filePath(u"transactions.txt"_s)));
}

TEST_F(ToolbarTest, FilterPanelEditsReachTheLedgerAndDroppedSendersStayExcluded)
{
    load({{u"CBE"_s, cbeDebitText}, {u"Awash"_s, u"Awash notice"_s}});
    const auto root = makeRoot();
    Toolbar *bar = root->toolbar();
    EXPECT_EQ(bar->senders(), (QStringList{u"Awash"_s, u"CBE"_s}));
    QTest::mouseClick(bar->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(bar->filterPopup()->isVisible());
    ASSERT_NE(bar->filterPanel(), nullptr);
    emit bar->filterPanel()->changed(ExportFilter{.excluded = {u"Awash"_s}});
    EXPECT_EQ(root->state().filter.excluded, (QSet<QString>{u"Awash"_s}));
    EXPECT_TRUE(bar->filterButton()->options().active);
    EXPECT_TRUE(bar->filterPopup()->isVisible()) << "the popup stays open across rebuilds";

    // A reload without that sender keeps it excluded though the panel no longer lists it.
    load({{u"CBE"_s, cbeDebitText}});
    EXPECT_EQ(bar->senders(), (QStringList{u"CBE"_s}));
    EXPECT_EQ(root->state().filter.excluded, (QSet<QString>{u"Awash"_s}));
}

TEST_F(ToolbarTest, SendOffersEverythingTheFilterAdmits)
{
    loadCounts(2, 1);
    const auto root = makeRoot();
    root->setQuery(u"notice"_s);
    root->setLens(Lens::unmatched());
    EXPECT_EQ(root->scope().exportScope(model->messages()).size(), 3);
}
