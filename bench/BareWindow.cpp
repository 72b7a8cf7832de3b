// SPDX-License-Identifier: Apache-2.0
// The yardstick of the start-up benchmark: a bare Qt program that shows a
// window of the tool's size with four empty tabs and does nothing else. It
// writes "exposed" when the window is first exposed, as the tool's rig does
// with --announce, and runs until it is stopped.

#include <QApplication>
#include <QTabWidget>
#include <QWindow>

#include <cstdio>

namespace {

class FirstExpose : public QObject {
public:
    explicit FirstExpose(const QWidget& window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!told_ && event->type() == QEvent::Expose && watched == window_.windowHandle() &&
            window_.windowHandle()->isExposed()) {
            told_ = true;
            std::fputs("exposed\n", stdout);
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& window_;
    bool told_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTabWidget window;
    for (const char* caption : {" Informatiom ", "  Parameter ", " Motion Data ", "  Command   "})
        window.addTab(new QWidget, QString::fromLatin1(caption));
    window.move(10, 5);
    window.resize(860, 720);
    FirstExpose firstExpose(window);
    app.installEventFilter(&firstExpose);
    window.show();
    return QApplication::exec();
}
