#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("ServotrimV1");
    window.resize(860, 720);
    window.show();
    return app.exec();
}
