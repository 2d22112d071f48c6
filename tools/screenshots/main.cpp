// Renders the window on the sample database, offscreen, in every shelf and both palettes,
// with the bank menu and the filter panel open, a chip's narrowing, a search that matches
// nothing, and the first window of a new user: --demo while it reads and once read, the empty
// state without chat.db, and its absence reported:
//   korvis-screenshots OUTPUT_FOLDER
// (The sheets are rendered by their tests when SCREENSHOTS_DIR is set; make screenshots runs
// both.)
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include "app/app_model.h"
#include "app/default_places.h"
#include "app/demo_database.h"
#include "app/source_name.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/native_dialogs.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"

using namespace korvis;

namespace {

struct Scene
{
    const char *name;
    QSize size;
    // Puts the window into the state to show; returns the popup it opened, if any.
    std::function<QWidget *(ui::RootView &)> prepare;
};

// The window with an open popup drawn over it where it stands: popups are windows of their
// own, which a widget grab leaves out.
QImage grabWithPopup(ui::RootView &root, QWidget *popup)
{
    QImage image = root.grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter painter(&image);
        const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - root.mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, popup->grab());
    }
    return image;
}

// A part of the window by its object name. A scene's part is always there: the window makes
// the toolbar's parts with it.
template<typename T> T *part(const ui::RootView &root, const char *name)
{
    return root.findChild<T *>(QString::fromLatin1(name));
}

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
            return message.id();
    return std::nullopt;
}

// The window on a source of its own, as a new user first sees it: `name`-reading as its load
// starts and `name` once it ended, or only `name`, idle, when `reads` is false.
struct FirstWindowScene
{
    const char *name;
    MessageSource source;
    bool reads;
};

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
    const auto save = [&](ui::RootView &root, QWidget *popup, const QString &scene,
                          ui::Brightness brightness) {
        const QString name =
            QStringLiteral("%1-%2.png")
                .arg(scene, brightness == ui::Brightness::dark ? QStringLiteral("dark")
                                                               : QStringLiteral("light"));
        if (!grabWithPopup(root, popup).save(output.filePath(name))) {
            std::fprintf(stderr, "korvis-screenshots: cannot write %s\n", qPrintable(name));
            return false;
        }
        ++written;
        return true;
    };
    DemoDatabase::temporaryCopy();
    // Where no Mac keeps chat.db, it is missing at its usual place.
    const QList<FirstWindowScene> firstWindows{
        {"demo", sampleSource(), true},
        {"empty-no-chat-db", MessageSource::databaseFile(defaultDatabasePath()), false},
        {"chat-db-missing", MessageSource::databaseFile(defaultDatabasePath()), true},
    };
    for (const ui::Brightness brightness : {ui::Brightness::light, ui::Brightness::dark}) {
        ui::Appearance::instance().force(brightness);
        for (const FirstWindowScene &scene : firstWindows) {
            AppModel model(documents, &preferences);
            model.setSource(scene.source);
            ui::RootView root(model, ui::NativeDialogs::system());
            root.resize(1240, 760);
            root.show();
            QCoreApplication::processEvents();
            if (scene.reads) {
                model.load();
                QCoreApplication::processEvents();
                if (!save(root, nullptr,
                          QString::fromLatin1(scene.name) + QStringLiteral("-reading"), brightness))
                    return 1;
                QEventLoop loop;
                QObject::connect(&model, &AppModel::loadFinished, &loop, &QEventLoop::quit);
                loop.exec();
                QCoreApplication::processEvents();
            }
            if (!save(root, nullptr, QString::fromLatin1(scene.name), brightness))
                return 1;
        }
    }
    for (const ui::Brightness brightness : {ui::Brightness::light, ui::Brightness::dark}) {
        // A fresh model for each palette, so that each starts empty.
        AppModel model(documents, &preferences);
        model.setDatabasePath(database);
        const QList<Scene> scenes{
            {"empty", {1240, 760}, [](ui::RootView &) -> QWidget * { return nullptr; }},
            {"wide",
             {1240, 760},
             [&](ui::RootView &root) -> QWidget * {
                 loadToEnd(model);
                 root.select(firstWith(model, MatchStatus::matched));
                 return nullptr;
             }},
            {"bank-menu",
             {1240, 760},
             [](ui::RootView &root) -> QWidget * {
                 part<ui::BarButton>(root, "bankButton")->click();
                 return part<QMenu>(root, "bankMenu");
             }},
            {"filter-menu",
             {1240, 760},
             [](ui::RootView &root) -> QWidget * {
                 part<QMenu>(root, "bankMenu")->hide();
                 part<ui::BarButton>(root, "filterButton")->click();
                 return part<QWidget>(root, "filterPopup");
             }},
            {"mid",
             {1000, 700},
             [](ui::RootView &root) -> QWidget * {
                 part<QWidget>(root, "filterPopup")->hide();
                 return nullptr;
             }},
            {"mid-unmatched",
             {1000, 700},
             [&](ui::RootView &root) -> QWidget * {
                 root.select(firstWith(model, MatchStatus::unmatched));
                 return nullptr;
             }},
            {"tight", {760, 560}, [](ui::RootView &) -> QWidget * { return nullptr; }},
            {"tight-search",
             {760, 560},
             [](ui::RootView &root) -> QWidget * {
                 root.select(std::nullopt);
                 root.setSearchOpen(true);
                 root.setQuery(QStringLiteral("telebirr"));
                 return nullptr;
             }},
            {"rule-chip",
             {1240, 760},
             [&](ui::RootView &root) -> QWidget * {
                 root.setQuery(QString());
                 root.setSearchOpen(false);
                 const std::optional<QString> parsed = firstWith(model, MatchStatus::matched);
                 for (const ScannedMessage &message : model.messages())
                     if (message.hasId(parsed.value_or(QString())))
                         root.setLens(Lens::rule(message.ruleIndex, QString()));
                 return nullptr;
             }},
            {"mid-unmatched-chip",
             {1000, 700},
             [&](ui::RootView &root) -> QWidget * {
                 for (const ScannedMessage &message : model.messages())
                     if (message.status == MatchStatus::unmatched && message.bankId) {
                         root.showUnmatchedOf(*message.bankId);
                         break;
                     }
                 return nullptr;
             }},
            {"tight-chip", {760, 560}, [](ui::RootView &) -> QWidget * { return nullptr; }},
            {"nothing-matches-search",
             {1240, 760},
             [](ui::RootView &root) -> QWidget * {
                 root.removeLensChip();
                 root.setQuery(QStringLiteral("no such words"));
                 return nullptr;
             }},
        };

        ui::Appearance::instance().force(brightness);
        ui::RootView root(model, ui::NativeDialogs::system());
        for (const Scene &scene : scenes) {
            root.resize(scene.size);
            root.show();
            QCoreApplication::processEvents();
            QWidget *popup = scene.prepare(root);
            QCoreApplication::processEvents();
            if (!save(root, popup, QString::fromLatin1(scene.name), brightness))
                return 1;
        }
    }
    std::printf("wrote %d screenshots to %s\n", written, qPrintable(output.path()));
    return 0;
}
