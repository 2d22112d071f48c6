#pragma once

#include <functional>
#include <optional>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace korvis {

// `--backup [PATH]`, the same for the window program and the command-line tool. Its path is
// optional, which QCommandLineParser cannot express, so a `--backup` that no path follows is
// turned into a hidden flag before the line is parsed.
namespace BackupOption {

// Adds `--backup PATH`, described by `description`, and the hidden flag.
void addTo(QCommandLineParser &parser, const QString &description);

// `arguments` (the program name first) with every `--backup` that stands alone turned into the
// hidden flag: one followed by nothing, by another option (`--` included) or by a word that
// `isCommandName` accepts. What follows `--` is no option and is left as it is. A folder named
// like a command is given as ./NAME or --backup=NAME.
QStringList resolved(QStringList arguments,
                     const std::function<bool(const QString &)> &isCommandName = {});

// Whether a line parsed with these options gave `--backup`, with or without a path.
bool isGiven(const QCommandLineParser &parser);

// The path that `--backup` was given, which may be empty; none when it stood alone (the
// standard backup folders) or was not given.
std::optional<QString> folder(const QCommandLineParser &parser);

// The parser's help, with the path of `--backup` shown as the optional part it is
// ("--backup [PATH]", where QCommandLineParser writes "--backup <PATH>").
QString helpText(const QCommandLineParser &parser);

} // namespace BackupOption

} // namespace korvis
