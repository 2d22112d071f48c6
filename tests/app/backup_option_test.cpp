#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>

#include "../support/qt_printing.h"
#include "app/backup_option.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// What a command line asks of --backup once parsed as the programs parse it, beside another
// option with a value and whatever is left for positional arguments.
struct Parsed
{
    bool given = false;
    std::optional<QString> folder;
    QString device;
    QStringList positional;
};

Parsed parse(const QStringList &words, bool withCommandNames)
{
    QCommandLineParser parser;
    BackupOption::addTo(parser, u"A phone backup."_s);
    parser.addOption({u"device"_s, u"The device."_s, u"ID"_s});
    // The tool's command names; the window has none.
    std::function<bool(const QString &)> isCommandName;
    if (withCommandNames)
        isCommandName = [](const QString &word) {
            return word == u"scan"_s || word == u"backups"_s;
        };
    const bool parsed =
        parser.parse(BackupOption::resolved(QStringList{u"program"_s} + words, isCommandName));
    EXPECT_TRUE(parsed) << parser.errorText().toStdString();
    return {BackupOption::isGiven(parser), BackupOption::folder(parser), parser.value(u"device"_s),
            parser.positionalArguments()};
}

} // namespace

// The tool names commands after its options; the window has none, so there the word after
// --backup is its path unless it is an option.
TEST(BackupOption, TellsAPathFromTheStandardFoldersAsEachProgramReadsTheWordAfterIt)
{
    const struct
    {
        QStringList words;
        bool withCommandNames;
        Parsed expected;
    } cases[] = {
        {{}, true, {false}},
        {{u"scan"_s}, true, {false, std::nullopt, {}, {u"scan"_s}}},
        {{u"--backup"_s}, true, {true}},
        {{u"--backup"_s}, false, {true}},
        {{u"--backup"_s, u"/backups"_s, u"scan"_s}, true, {true, u"/backups"_s, {}, {u"scan"_s}}},
        {{u"--backup"_s, u"/backups"_s}, false, {true, u"/backups"_s}},
        {{u"--backup=/backups"_s, u"scan"_s}, true, {true, u"/backups"_s, {}, {u"scan"_s}}},
        {{u"--backup=scan"_s}, true, {true, u"scan"_s}},
        {{u"--backup"_s, u"./scan"_s, u"scan"_s}, true, {true, u"./scan"_s, {}, {u"scan"_s}}},
        // `--` ends the options: what follows is positional, even a --backup.
        {{u"--backup"_s, u"--"_s, u"/backups"_s}, true, {true, std::nullopt, {}, {u"/backups"_s}}},
        {{u"--backup"_s, u"--"_s, u"/backups"_s}, false, {true, std::nullopt, {}, {u"/backups"_s}}},
        {{u"--"_s, u"--backup"_s}, true, {false, std::nullopt, {}, {u"--backup"_s}}},
        {{u"--"_s, u"--backup"_s}, false, {false, std::nullopt, {}, {u"--backup"_s}}},
        {{u"--backup"_s, u"scan"_s}, true, {true, std::nullopt, {}, {u"scan"_s}}},
        {{u"--backup"_s, u"scan"_s}, false, {true, u"scan"_s}},
        {{u"--backup"_s, u"--device"_s, u"phone"_s}, true, {true, std::nullopt, u"phone"_s}},
        {{u"--backup"_s, u"--device"_s, u"phone"_s}, false, {true, std::nullopt, u"phone"_s}},
        {{u"--device"_s, u"phone"_s, u"--backup"_s}, false, {true, std::nullopt, u"phone"_s}},
        // An empty path is a path, which each program refuses in its own words, not a request
        // for the standard folders.
        {{u"--backup="_s, u"scan"_s}, true, {true, u""_s, {}, {u"scan"_s}}},
        {{u"--backup"_s, u""_s}, true, {true, u""_s}},
        {{u"--backup"_s, u""_s}, false, {true, u""_s}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(
            (test.words.join(u' ') + (test.withCommandNames ? u" (tool)"_s : u" (window)"_s))
                .toStdString());
        const Parsed parsed = parse(test.words, test.withCommandNames);
        EXPECT_EQ(parsed.given, test.expected.given);
        EXPECT_EQ(parsed.folder, test.expected.folder);
        EXPECT_EQ(parsed.device, test.expected.device);
        EXPECT_EQ(parsed.positional, test.expected.positional);
    }
}

// The help shows the path as the optional part it is, and the hidden flag not at all, with the
// descriptions still in one column.
TEST(BackupOption, HelpShowsThePathAsOptional)
{
    QCommandLineParser parser;
    BackupOption::addTo(parser, u"A phone backup."_s);
    parser.addOption({u"device"_s, u"The device."_s, u"ID"_s});
    const QString help = BackupOption::helpText(parser);
    EXPECT_TRUE(help.contains(u"--backup [PATH]"_s)) << help.toStdString();
    EXPECT_FALSE(help.contains(u"<PATH>"_s)) << help.toStdString();
    EXPECT_FALSE(help.contains(u"standard-roots"_s)) << help.toStdString();
    const auto column = [&](const QString &description) {
        for (const QString &line : help.split(u'\n'))
            if (line.contains(description))
                return line.indexOf(description);
        return qsizetype(-1);
    };
    EXPECT_GT(column(u"A phone backup."_s), 0);
    EXPECT_EQ(column(u"A phone backup."_s), column(u"The device."_s));
}
