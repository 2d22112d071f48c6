// The window's response with 200,000 messages loaded: a keystroke in the search (the derived
// sets, the ledger's model reset and the paint of the visible rows) and a click on a row (the
// inspector with its explanation). Runs offscreen.
#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "interface/inspector.h"
#include "interface/message_list.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"

using namespace korvis;

namespace {

constexpr int rows = 200'000;

// One window over one loaded model for the whole process: loading takes far longer than
// what is measured.
struct LoadedWindow
{
    LoadedWindow()
        : preferences(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat),
          documents(ConfigDocuments::shipped()),
          model(documents.banksJson,
                ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson),
                documents.patternsJson, &preferences),
          root(model, ui::NativeDialogs::system())
    {
        model.setDatabasePath(folder.filePath(QStringLiteral("chat.db")));
        DemoDatabase::write(model.databasePath(), rows);
        QEventLoop loop;
        QObject::connect(&model, &AppModel::loadFinished, &loop, &QEventLoop::quit);
        model.load();
        loop.exec();
        root.resize(1240, 760);
        root.show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    QSettings preferences;
    ConfigDocuments documents;
    AppModel model;
    ui::RootView root;
};

LoadedWindow &window()
{
    static LoadedWindow *loaded = new LoadedWindow; // lives until the process ends
    return *loaded;
}

void paintLedger(ui::RootView &root)
{
    root.messageList()->listView()->viewport()->repaint();
}

// Typing "cbe" then "birr" one key at a time, then erasing it again: every step rebuilds.
void searchKeystroke(benchmark::State &state)
{
    ui::RootView &root = window().root;
    const QString typed = QStringLiteral("cbe birr");
    qsizetype length = 0;
    int direction = 1;
    for (auto _ : state) {
        length += direction;
        if (length == typed.size() || length == 0)
            direction = -direction;
        root.setQuery(typed.left(length));
        paintLedger(root);
    }
    state.counters["visible"] = double(root.scope().visibleRows.size());
    root.setQuery(QString());
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Clicking through different rows: each selection explains a new message.
void selectRow(benchmark::State &state)
{
    ui::RootView &root = window().root;
    const QList<ScannedMessage> &messages = window().model.messages();
    qsizetype index = 0;
    for (auto _ : state) {
        index = (index + 7919) % messages.size(); // a prime stride visits varied messages
        root.select(messages.at(index).id());
        root.inspector()->repaint();
        paintLedger(root);
    }
}
BENCHMARK(selectRow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
