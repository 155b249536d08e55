// The least a Qt program does, for the start-up benchmark's comparison:
//
//   bench_bare core     a QCoreApplication that prints a line and ends
//   bench_bare window   a QApplication that shows an empty window and ends once it is shown

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "window") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.resize(682, 628);
        window.show();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QCoreApplication::applicationName()));
    return 0;
}
