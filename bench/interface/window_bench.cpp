// The window's response with 200,000 messages loaded: a keystroke in the search (the derived
// sets, the ledger's model reset and the paint of the visible rows), a click on a row (the
// inspector with its explanation, and the repaint of the rows whose fill changed), and the rule
// editor's keystroke and preview result, each until its paint requests are delivered. Runs
// offscreen.
#include <algorithm>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "interface/draft_preview_pane.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "interface/rule_editor.h"
#include "parsing/config_documents.h"
#include "parsing/draft_preview.h"

using namespace korvis;

namespace {

constexpr int rows = 200'000;

// One window over one loaded model for the whole process: loading takes far longer than
// what is measured.
struct LoadedWindow
{
    LoadedWindow()
        : preferences(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat)
        , model(ConfigDocuments::shipped(), &preferences)
        , root(model, ui::NativeDialogs::system())
    {
        model.setDatabasePath(folder.filePath(QStringLiteral("chat.db")));
        DemoDatabase::write(model.databasePath(), rows);
        QEventLoop loop;
        QObject::connect(&model, &AppModel::loadFinished, &loop, &QEventLoop::quit);
        model.load();
        loop.exec();
        // The search reads the index's texts, which follow the load.
        if (!model.searchIndex().hasTexts()) {
            QObject::connect(&model, &AppModel::searchIndexCompleted, &loop, &QEventLoop::quit);
            loop.exec();
        }
        root.resize(1240, 760);
        root.show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    QSettings preferences;
    AppModel model;
    ui::RootView root;
};

LoadedWindow &window()
{
    static LoadedWindow *loaded = new LoadedWindow; // lives until the process ends
    return *loaded;
}

// Counts the paint events that widgets receive, so that each figure shows how much it drew.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }

    double perStep(const benchmark::State &state) const
    {
        return state.iterations() ? double(paints) / double(state.iterations()) : 0;
    }

    qint64 paints = 0;
};

// Delivers the paint requests that the step left, as the event loop does before the person
// sees the result: every widget that changed paints what it marked dirty, and nothing else.
void paintWhatChanged()
{
    QCoreApplication::processEvents();
    // Widgets let go with deleteLater go too, as they would on the event loop's next turn (a
    // bare processEvents leaves them).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Typing "cbe" then "birr" one key at a time, then erasing it again: every step rebuilds.
void searchKeystroke(benchmark::State &state)
{
    ui::RootView &root = window().root;
    const QString typed = QStringLiteral("cbe birr");
    qsizetype length = 0;
    int direction = 1;
    PaintCounter counter;
    for (auto _ : state) {
        length += direction;
        if (length == typed.size() || length == 0)
            direction = -direction;
        root.setQuery(typed.left(length));
        paintWhatChanged();
    }
    state.counters["visible"] = double(root.scope().visibleRows.size());
    state.counters["paints"] = counter.perStep(state);
    root.setQuery(QString());
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Clicking through different rows: each selection explains a new message.
void selectRow(benchmark::State &state)
{
    ui::RootView &root = window().root;
    const QList<ScannedMessage> &messages = window().model.messages();
    qsizetype index = 0;
    PaintCounter counter;
    for (auto _ : state) {
        index = (index + 7919) % messages.size(); // a prime stride visits varied messages
        root.select(messages.at(index).id());
        paintWhatChanged();
    }
    state.counters["paints"] = counter.perStep(state);
}
BENCHMARK(selectRow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The rule editor over the same messages, drafting from a CBE message whose wording no shipped
// rule reads, with a pattern that parses it; shown as a sheet of the window.
ui::RuleEditor &ruleEditor()
{
    static ui::RuleEditor *editor = [] {
        const QList<ScannedMessage> &messages = window().model.messages();
        const auto unread = std::find_if(messages.begin(), messages.end(), [](const auto &message) {
            return message.status == MatchStatus::unmatched && message.bankId == 1
                   && message.body.contains(QStringLiteral("debited with ETB"));
        });
        auto *made = new ui::RuleEditor(
            window().model, unread != messages.end() ? unread->body : QString(), 1, &window().root);
        made->findChild<QPlainTextEdit *>(QStringLiteral("patternEdit"))
            ->setPlainText(QStringLiteral("your\\s+Account\\s+(?<account>[\\w*]+).*?with\\s+ETB\\s+"
                                          "(?<amount>\\d[\\d,]*(?:\\.\\d+)?)"));
        made->show();
        paintWhatChanged();
        return made;
    }();
    return *editor;
}

// A character typed at the pattern's end, then taken away again: the check of the pattern and
// the new request of its preview, which runs on a worker, with the repaint.
void editorKeystroke(benchmark::State &state)
{
    auto *pattern = ruleEditor().findChild<QPlainTextEdit *>(QStringLiteral("patternEdit"));
    bool typed = false;
    PaintCounter counter;
    for (auto _ : state) {
        QTextCursor cursor = pattern->textCursor();
        cursor.movePosition(QTextCursor::End);
        if (typed)
            cursor.deletePreviousChar();
        else
            cursor.insertText(QStringLiteral("?"));
        typed = !typed;
        paintWhatChanged();
    }
    state.counters["paints"] = counter.perStep(state);
    // The pattern as it was, for the repetitions and the benchmarks that follow: with the
    // character left over it parses nothing.
    if (typed) {
        QTextCursor cursor = pattern->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
        paintWhatChanged();
    }
}
BENCHMARK(editorKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A preview's result landing in the editor: the counts, the examples of the chosen group and
// the first example with its captures and transaction, with the repaint.
void editorPreviewShown(benchmark::State &state)
{
    auto *pane = ruleEditor().findChild<ui::DraftPreviewPane *>(QStringLiteral("preview"));
    const ui::RuleEditor &editor = ruleEditor();
    const BankCatalog &catalog = window().model.config().catalog();
    const DraftRule draft = editor.draft();
    const QList<ScannedMessage> &messages = window().model.messages();
    const DraftPreview preview = previewDraft(catalog, draft, messages, {});
    PaintCounter counter;
    for (auto _ : state) {
        pane->show(catalog, draft, preview, messages);
        paintWhatChanged();
    }
    state.counters["examples"] =
        double(pane->findChild<QListWidget *>(QStringLiteral("examples"))->count());
    state.counters["paints"] = counter.perStep(state);
}
BENCHMARK(editorPreviewShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    window();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
