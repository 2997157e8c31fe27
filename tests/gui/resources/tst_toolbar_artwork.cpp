// The pictures as they reach the screen: the real main window is shown and the screen grabbed,
// so what is checked is what a user sees on the toolbar.

#include "app/browser/BrowserProfile.h"
#include "app/resources/VisualResources.h"
#include "app/unt_main.h"
#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/MessageWindows.h"
#include "platform/SessionEnd.h"
#include "platform/qt/QtApplicationWindow.h"
#include "platform/qt/x11/QtNotifyArea.h"
#include "platform/qt/QtSessionEvents.h"
#include "platform/qt/QtTrayPlatform.h"
#include "tests/support/ScreenPictures.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using ScreenPictures::sameColour;
using ScreenPictures::showsPictureAt;

// Where a picture would stand in a 55 x 67 button: centred across, near the top.
QList<QPoint> placesInButton(QPoint buttonTopLeft)
{
    QList<QPoint> places;
    for (int dy = 0; dy <= 10; ++dy)
        for (int dx : {3, 4})
            places.append(buttonTopLeft + QPoint(dx, dy));
    return places;
}

}  // namespace

class ToolbarArtworkTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Application> m_application;
    std::unique_ptr<BrowserProfile> m_browsing;
    std::unique_ptr<MessageWindows> m_messageWindows;
    std::unique_ptr<QtNotifyArea> m_notifyArea;
    std::unique_ptr<QtTrayPlatform> m_tray;
    QtSessionEvents m_sessionEvents;
    std::unique_ptr<SessionEnd> m_session;
    std::unique_ptr<TForm1> m_form;
    QList<QImage> m_pictures;
    QPoint m_toolbar;  // the toolbar's top-left in screen coordinates

    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    void initTestCase()
    {
        TImageList list(48, 48);
        VisualResources::LoadToolbarPictures(list);
        for (int i = 0; i < list.Count(); ++i)
            m_pictures.append(list.Image(i).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(m_pictures.size(), 5);

        m_application = std::make_unique<Application>();
        m_application->SetIcon(VisualResources::MainIcon());
        m_browsing = std::make_unique<BrowserProfile>();
        m_messageWindows = std::make_unique<MessageWindows>();
        m_notifyArea = std::make_unique<QtNotifyArea>(*m_messageWindows);
        m_tray = std::make_unique<QtTrayPlatform>(*m_application, *m_messageWindows, *m_notifyArea);
        m_session = std::make_unique<SessionEnd>(m_sessionEvents, *m_messageWindows);
        m_form = std::make_unique<TForm1>(*m_application, *m_browsing, *m_tray, *m_session,
                                          &QtApplicationWindow::Make);
        // Keep the pointer off the toolbar: a hovered button draws a raised frame.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QWidget *toolbar = m_form->findChild<QWidget *>(QStringLiteral("tlb1"));
        QVERIFY(toolbar);
        m_toolbar = toolbar->mapToGlobal(QPoint(0, 0));
        // Wait until the window is painted on the screen: the logo's first row is in place.
        const QImage logo = VisualResources::Logo();
        QTRY_VERIFY_WITH_TIMEOUT(showsPictureAt(grab(), logo.copy(0, 0, 210, 30), m_toolbar + QPoint(307, 2)), 10000);
    }

    void cleanupTestCase()
    {
        m_form.reset();
        m_session.reset();
        m_tray.reset();
        m_notifyArea.reset();
        m_messageWindows.reset();
        m_browsing.reset();
        m_application.reset();
    }

    void commandButtonsShowTheirPictures_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("picture");
        // Left to right; picture order is not toolbar order.
        QTest::newRow("user login") << 8 << 0;
        QTest::newRow("buy requests") << 71 << 2;
        QTest::newRow("supply information") << 126 << 1;
        QTest::newRow("enterprise shops") << 181 << 4;
        QTest::newRow("forum") << 244 << 3;
    }

    void commandButtonsShowTheirPictures()
    {
        QFETCH(int, left);
        QFETCH(int, picture);
        const QImage screen = grab();
        const QPoint button = m_toolbar + QPoint(left, 2);

        QPoint found(-1, -1);
        for (const QPoint place : placesInButton(button)) {
            if (showsPictureAt(screen, m_pictures[picture], place)) {
                found = place;
                break;
            }
        }
        QVERIFY2(found.x() >= 0, "the button does not show its picture");
        for (int other = 0; other < m_pictures.size(); ++other) {
            if (other == picture)
                continue;
            for (const QPoint place : placesInButton(button))
                QVERIFY2(!showsPictureAt(screen, m_pictures[other], place), qPrintable(QStringLiteral("picture %1 shows too").arg(other)));
        }

        // Where the picture is transparent the toolbar shows through; the forum's white tile
        // covers its square.
        const QImage &image = m_pictures[picture];
        const QRgb toolbarColour = screen.pixel(button + QPoint(1, 1));
        const QRgb corner = screen.pixel(found + QPoint(1, 1));
        if (picture == 3) {
            QVERIFY(sameColour(corner, qRgb(255, 255, 255)));
            QVERIFY(!sameColour(toolbarColour, qRgb(255, 255, 255)));
        } else {
            QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
            QVERIFY(sameColour(corner, toolbarColour));
        }
    }

    void separatorsShowNoPicture_data()
    {
        QTest::addColumn<int>("left");
        QTest::newRow("btn4") << 0;
        QTest::newRow("btn5") << 63;
        QTest::newRow("btn6") << 236;
        QTest::newRow("btn8") << 299;
    }

    void separatorsShowNoPicture()
    {
        QFETCH(int, left);
        const QImage screen = grab();
        const QPoint top = m_toolbar + QPoint(left, 2);
        const QRgb background = screen.pixel(top);
        for (int y = 0; y < 67; ++y)
            for (int x = 0; x < 8; ++x)
                QVERIFY2(sameColour(screen.pixel(top + QPoint(x, y)), background), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // The logo stands unscaled at the top-left of its 210 x 67 area; its lowest six rows show
    // the panel behind it.
    void logoAtTheToolbarsRightEnd()
    {
        const QImage screen = grab();
        const QImage logo = VisualResources::Logo();
        const QPoint area = m_toolbar + QPoint(307, 2);
        QVERIFY(showsPictureAt(screen, logo, area));

        QWidget *panel = m_form->findChild<QWidget *>(QStringLiteral("pnl1"));
        QVERIFY(panel);
        const QRgb panelColour = panel->palette().color(QPalette::Window).rgb();
        QVERIFY(!sameColour(panelColour, qRgb(255, 255, 255)));
        for (int y = 61; y < 67; ++y)
            for (int x = 0; x < 210; ++x)
                QVERIFY2(sameColour(screen.pixel(area + QPoint(x, y)), panelColour), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
};

int main(int argc, char *argv[])
{
    // A home of its own, so the engine's persistent state never leaks between runs.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillmoor-art-XXXXXX"));
    const QByteArray path = home.path().toLocal8Bit();
    qputenv("HOME", path);
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    // The engine refuses to start as root with its sandbox on.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The home page must not be fetched from anywhere: a closed port answers every request.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=http://127.0.0.1:9");

    QApplication app(argc, argv);
    ToolbarArtworkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolbar_artwork.moc"
