// The reference for the window's cold start: the least a Qt Widgets program does to show a
// window (a label, as large as the program's window), built and linked like korvis-export and
// reporting its first paint the same way.
#include <QApplication>
#include <QLabel>

#include "shell/first_paint.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Korvis Export"));
    label.resize(1240, 760);
    korvis::shell::whenFirstPainted(label, [&label] {
        korvis::shell::reportMoment("firstPaintMs");
        label.close();
    });
    label.show();
    return QApplication::exec();
}
