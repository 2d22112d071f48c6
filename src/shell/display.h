#pragma once

#include <memory>

#include <QApplication>

namespace korvis::shell {

// Whether the window has somewhere to open: a display server named in the environment, or a
// platform plug-in chosen on the command line or in QT_QPA_PLATFORM (offscreen, say), which
// Qt then starts or refuses. Always so on macOS and Windows.
bool hasDisplay(int argc, char **argv);

// For a program that found no display: answers --help and --version as usual (status 0) and
// anything else with one line that says why no window opens (status 1). Qt would end such a
// program with abort() and a core dump instead.
int answerWithoutDisplay(int argc, char **argv);

// The application. A platform plug-in that fails to start (a display that cannot be reached)
// ends the program with the same one line and status 1, where Qt would abort().
std::unique_ptr<QApplication> startApplication(int &argc, char **argv);

} // namespace korvis::shell
