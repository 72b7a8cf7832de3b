// SPDX-License-Identifier: Apache-2.0
// The yardstick of the start-up benchmark: a bare Qt program that shows a
// window of the tool's size with four empty tabs and does nothing else. It
// writes "exposed" when the window is first exposed, as the tool's rig does
// with --announce, and runs until it is stopped.

#include "bench/FirstExpose.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTabWidget window;
    for (const char* caption : {" Informatiom ", "  Parameter ", " Motion Data ", "  Command   "})
        window.addTab(new QWidget, QString::fromLatin1(caption));
    window.move(10, 5);
    window.resize(860, 720);
    servotrim::bench::FirstExpose firstExpose([&window] { return &window; });
    app.installEventFilter(&firstExpose);
    window.show();
    return QApplication::exec();
}
