// The window's load of a Messages database, as the person sees it: from the read's start until
// the model has finished and the ledger has painted its first rows, offscreen. Prints, as
// "name value" lines for bench/bench_table.sh:
//
//   seconds         the load's start to the end of the ledger's first paint with rows
//   indexedSeconds  the load's start to the search index's texts laid out, which follows
//   stallMs         the longest the event loop went without serving a 5 ms heartbeat, from
//                   the load's start until the index is complete
//   peakKiB         the process's peak resident memory then, the window's own included
//   messages        how many messages the load brought
//
//   korvis_window_load_bench DB
#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/app_model.h"
#include "interface/message_list.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"

using namespace korvis;

namespace {

// The longest gap between two turns of a timer that asks for one every `interval`: how long the
// event loop was kept from everything else.
class Heartbeat : public QObject
{
public:
    explicit Heartbeat(int intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceBeat.nsecsElapsed() / 1e6);
            m_sinceBeat.restart();
        });
        m_timer.start(intervalMs);
        m_sinceBeat.start();
    }

    double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
    double m_longestMs = 0;
};

// Ends `loop` once `view` has finished a paint while it showed rows.
class FirstRowsPaint : public QObject
{
public:
    FirstRowsPaint(QListView &view, QEventLoop &loop)
        : m_view(view)
        , m_loop(loop)
    {
        view.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view.model()->rowCount() > 0 && m_armed) {
            m_armed = false;
            // Runs once the paint under way has been delivered.
            QTimer::singleShot(0, &m_loop, &QEventLoop::quit);
        }
        return false;
    }

    // Only a paint after the load has finished counts: the rows of a previous load do not.
    void arm() { m_armed = true; }

private:
    QListView &m_view;
    QEventLoop &m_loop;
    bool m_armed = false;
};

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: korvis_window_load_bench DB\n", stderr);
        return 2;
    }
    QTemporaryDir folder;
    QSettings preferences(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    AppModel model(ConfigDocuments::shipped(), &preferences);
    model.setDatabasePath(QString::fromLocal8Bit(argv[1]));
    ui::RootView root(model, ui::NativeDialogs::system());
    root.resize(1240, 760);
    root.show();
    QCoreApplication::processEvents();

    auto *list = root.findChild<ui::MessageList *>();
    QEventLoop loop;
    FirstRowsPaint firstPaint(*list->findChild<QListView *>(QStringLiteral("ledgerView")), loop);
    QObject::connect(&model, &AppModel::loadFinished, &firstPaint, &FirstRowsPaint::arm);
    const Heartbeat heartbeat(5);
    QElapsedTimer clock;
    clock.start();
    model.load();
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!model.searchIndex().hasTexts()) {
        QObject::connect(&model, &AppModel::searchIndexCompleted, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double indexedSeconds = double(clock.nsecsElapsed()) / 1e9;

    if (!std::holds_alternative<ReadyActivity>(model.activity())) {
        std::fputs("the load did not end ready\n", stderr);
        return 1;
    }
    std::printf("seconds %.4f\nindexedSeconds %.4f\nstallMs %.1f\npeakKiB %ld\nmessages %lld\n",
                seconds, indexedSeconds, heartbeat.longestMs(), peakResidentKiB(),
                static_cast<long long>(model.messages().size()));
    std::fflush(stdout);
    // Tearing down a million messages would only add to the process's time, not the load's.
    std::_Exit(0);
}
