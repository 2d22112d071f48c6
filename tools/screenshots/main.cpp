// Renders the window on the sample database, offscreen, in every shelf and both palettes:
//   korvis-screenshots OUTPUT_FOLDER
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "interface/kit/appearance.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"

using namespace korvis;

namespace {

struct Scene
{
    const char *name;
    QSize size;
    // Puts the window into the state to show.
    std::function<void(ui::RootView &)> prepare;
};

void loadToEnd(AppModel &model)
{
    QEventLoop loop;
    QObject::connect(&model, &AppModel::loadFinished, &loop, &QEventLoop::quit);
    model.load();
    loop.exec();
}

// The first message of the given status in the ledger's order.
std::optional<QString> firstWith(const AppModel &model, MatchStatus status)
{
    for (const ScannedMessage &message : model.messages())
        if (message.status == status)
            return message.id;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvis-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "korvis-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir scratch;
    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")),
                          QSettings::IniFormat);
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const QString database = scratch.filePath(QStringLiteral("chat.db"));
    DemoDatabase::write(database);

    int written = 0;
    for (const ui::Brightness brightness : {ui::Brightness::light, ui::Brightness::dark}) {
        // A fresh model for each palette, so that each starts empty.
        AppModel model(documents.banksJson,
                       ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson),
                       documents.patternsJson, &preferences);
        model.setDatabasePath(database);
        const QList<Scene> scenes{
            {"empty", {1240, 760}, [](ui::RootView &) {}},
            {"wide",
             {1240, 760},
             [&](ui::RootView &root) {
                 loadToEnd(model);
                 root.select(firstWith(model, MatchStatus::matched));
             }},
            {"mid", {1000, 700}, [](ui::RootView &) {}},
            {"mid-unmatched",
             {1000, 700},
             [&](ui::RootView &root) { root.select(firstWith(model, MatchStatus::unmatched)); }},
            {"tight", {760, 560}, [](ui::RootView &) {}},
            {"tight-search",
             {760, 560},
             [](ui::RootView &root) {
                 root.select(std::nullopt);
                 root.setSearchOpen(true);
                 root.setQuery(QStringLiteral("telebirr"));
             }},
        };

        ui::Appearance::instance().force(brightness);
        ui::RootView root(model, ui::NativeDialogs::system());
        for (const Scene &scene : scenes) {
            root.resize(scene.size);
            scene.prepare(root);
            root.show();
            QCoreApplication::processEvents();
            const QString name =
                QStringLiteral("%1-%2.png")
                    .arg(QString::fromLatin1(scene.name), brightness == ui::Brightness::dark
                                                              ? QStringLiteral("dark")
                                                              : QStringLiteral("light"));
            if (!root.grab().save(output.filePath(name))) {
                std::fprintf(stderr, "korvis-screenshots: cannot write %s\n", qPrintable(name));
                return 1;
            }
            ++written;
        }
    }
    std::printf("wrote %d screenshots to %s\n", written, qPrintable(output.path()));
    return 0;
}
