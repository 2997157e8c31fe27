// One engine view on one page and nothing else: what any program that shows the portal in
// this engine pays at least. The benchmark compares the real program with it.
//
//   engine-floor [--software] [address]     (default: the portal's home page)
//
// --software draws the view in software, as the program does: the floor of the program's own
// way of drawing.

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QWebEngineView>

#include <cstring>

int main(int argc, char *argv[])
{
    QString address = QStringLiteral("http://www.zorvani.com/?PG=HOME");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        else
            address = QString::fromLocal8Bit(argv[i]);
    }
    QApplication app(argc, argv);

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("engine floor"));
    // The program's main window size, so both engines paint the same area.
    view.resize(974, 562);
    view.load(QUrl(address));
    view.show();
    return app.exec();
}
