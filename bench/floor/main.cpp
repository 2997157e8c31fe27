// One engine view on one page and nothing else: what any program that shows the portal in
// this engine pays at least. The benchmark compares the real program with it.
//
//   engine-floor [--software] [--form-watch] [address]     (default: the portal's home page)
//
// --software draws the view in software, as the program does: the floor of the program's own
// way of drawing. --form-watch puts the program's form watcher into each page, in the
// program's own world with its web channel, as the program does: what the watcher costs a page.

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QVariantMap>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "app/browser/FormWatch.h"

#include <cstring>

namespace {
// Takes the watcher's reports and keeps nothing: the page's side is what is measured.
class ReportSink : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Report(const QVariantMap &) {}
};
}  // namespace

int main(int argc, char *argv[])
{
    bool formWatch = false;
    QString address = QStringLiteral("http://www.zorvani.com/?PG=HOME");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        else if (std::strcmp(argv[i], "--form-watch") == 0)
            formWatch = true;
        else
            address = QString::fromLocal8Bit(argv[i]);
    }
    QApplication app(argc, argv);

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("engine floor"));
    // The program's main window size, so both engines paint the same area.
    view.resize(974, 562);
    ReportSink sink;
    if (formWatch) {
        auto *channel = new QWebChannel(view.page());
        channel->registerObject(QString::fromLatin1(FormWatch::ChannelObjectName), &sink);
        view.page()->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
        view.page()->scripts().insert(FormWatch::Script());
    }
    view.load(QUrl(address));
    view.show();
    return app.exec();
}

#include "main.moc"
