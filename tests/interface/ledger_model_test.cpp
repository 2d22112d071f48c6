/*
 * Checks LedgerModel in two settings: inside a root view, with Qt's model tester attached while
 * loads, searches and lens changes reshape its rows, and on its own, reading its rows' texts and
 * roles. The tester reports through Qt's logging, so a message handler installed for the test
 * gathers its warnings, and the test expects none. The handler has to be in place before the
 * tester is built.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QStringList>

#include "interface/kit/format.h"
#include "interface/ledger_model.h"
#include "interface/message_list.h"
#include "interface/root_view.h"
#include "root_view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// What QAbstractItemModelTester reports while it lives: in its Warning mode, each broken rule
// of the item model contract is a warning of its own logging category.
class ModelTestWarnings
{
public:
    ModelTestWarnings()
    {
        // A message handler is a plain function without an object, so it reaches the list through
        // this static pointer. That allows one instance at a time.
        s_warnings = &m_warnings;
        m_previous = qInstallMessageHandler(&ModelTestWarnings::record);
    }
    ~ModelTestWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_warnings = nullptr;
    }

    const QStringList &warnings() const { return m_warnings; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // What fails this filter is dropped, not passed to the previous handler, so other Qt
        // messages stay silent meanwhile.
        if (type == QtWarningMsg && s_warnings && context.category
            && qstrcmp(context.category, "qt.modeltest") == 0)
            s_warnings->append(message);
    }

    static inline QStringList *s_warnings = nullptr;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

class LedgerModelTest : public RootViewFixture
{};

TEST_F(LedgerModelTest, KeepsTheItemModelContractThroughLoadsSearchesAndLenses)
{
    const auto root = makeRoot();
    ModelTestWarnings log;
    // Locals die in reverse order: the tester goes first, while the handler and the root that owns
    // its model still live.
    QAbstractItemModelTester tester(root->findChild<MessageList *>()->findChild<LedgerModel *>(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    load({{u"CBE"_s, cbeDebitText}, {u"CBE"_s, u"CBE notice: branch hours change"_s}});
    root->setQuery(u"debited"_s);
    root->setQuery(u"no such words"_s);
    root->setQuery(QString());
    root->setLens(Lens::unmatched());
    root->setLens(Lens::bank(1));
    root->setLens(Lens::all());
    load({{u"CBE"_s, u"CBE notice: branch hours change"_s}});
    load({});

    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(u'\n').toStdString();
}

TEST_F(LedgerModelTest, AnswersTheRowsTextsAndMessage)
{
    load({{u"CBE"_s, cbeDebitText},
          {u"RIDE"_s, u"Your RIDE code\n is   4821."_s,
           QDateTime(QDate(2025, 3, 10), QTime(9, 30))}});
    LedgerModel rows(*model);
    ASSERT_EQ(model->messages().size(), 2);
    // Newest first: the code, then the debit.
    rows.setRows({0, 1});
    const ScannedMessage &code = model->messages().at(0);
    const ScannedMessage &debit = model->messages().at(1);
    // Guards the dereference of the transaction in the table below.
    ASSERT_TRUE(debit.transaction);

    // Display texts are compared by their start and accessible texts by their end, so the debit's
    // long body need not be spelled out. The code's line break and run of spaces each become one
    // space.
    const struct
    {
        int row;
        QString display;
        QString accessible;
    } cases[] = {
        {0, u"Your RIDE code is 4821."_s,
         u"Your RIDE code is 4821., not a bank, "_s + Format::dateTime(code.receivedAt)},
        {1, u"Dear Abebe your Account"_s,
         u", CBE, paid "_s + Format::amount(debit.transaction->amount) + u", "_s
             + Format::dateTime(debit.receivedAt)},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.row);
        const QModelIndex index = rows.index(entry.row, 0);
        EXPECT_TRUE(index.data(Qt::DisplayRole).toString().startsWith(entry.display));
        EXPECT_TRUE(index.data(Qt::AccessibleTextRole).toString().endsWith(entry.accessible));
        const QVariant message = index.data(LedgerModel::MessageRole);
        EXPECT_TRUE(message.canConvert<ScannedMessage>());
        EXPECT_EQ(message.value<ScannedMessage>().id(),
                  index.data(LedgerModel::MessageIdRole).toString());
    }
    // Two rows are set, so row 2 is one past the last.
    EXPECT_FALSE(rows.index(2, 0).data(LedgerModel::MessageRole).isValid());
}

} // namespace
