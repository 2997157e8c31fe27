// One engine view on one page and nothing else: what any program that shows the portal in
// this engine pays at least. The benchmark compares the real program with it.
//
//   engine-floor [address]     (default: the portal's home page)

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QUrl address(args.size() > 1 ? args.at(1) : QStringLiteral("http://www.zorvani.com/?PG=HOME"));

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("engine floor"));
    // The program's main window size, so both engines paint the same area.
    view.resize(974, 562);
    view.load(address);
    view.show();
    return app.exec();
}
