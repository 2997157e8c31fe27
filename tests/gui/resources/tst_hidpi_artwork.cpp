// The toolbar's pictures and the logo on a screen at 100 %, 150 % and 200 % (QT_SCALE_FACTOR,
// one run each): the layout keeps its sizes in device-independent pixels, and what reaches
// the screen is the picture drawn for the screen's ratio, pixel for pixel, not the 1x
// picture enlarged.

#include "app/Quillmoor.h"
#include "app/TImage.h"
#include "app/resources/VisualResources.h"
#include "app/unt_main.h"
#include "platform/qt/QtApplicationWindow.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/ScreenPictures.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using ScreenPictures::showsPictureAt;

// Where in `area` (device pixels) the picture shows, if it does.
std::optional<QPoint> findPicture(const QImage &screen, const QImage &picture, const QRect &area)
{
    for (int y = area.top(); y + picture.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + picture.width() <= area.right() + 1; ++x)
            if (showsPictureAt(screen, picture, QPoint(x, y)))
                return QPoint(x, y);
    return std::nullopt;
}

}  // namespace

class HiDpiArtworkTest : public QObject {
    Q_OBJECT
private:
    FakeDesktop m_desktop;
    std::unique_ptr<Quillmoor> m_program;
    TForm1 *m_form = nullptr;
    qreal m_ratio = 1;

    QImage grabScreen() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // A widget's rectangle on the screen in device pixels, and the pixels a rounding away.
    QRect around(QWidget *widget) const
    {
        const QRectF logical(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        return QRectF(logical.topLeft() * m_ratio, logical.size() * m_ratio).toAlignedRect().adjusted(-2, -2, 2, 2);
    }

private slots:
    void initTestCase()
    {
        m_desktop.startsWithoutTrayHost = false;
        m_program = std::make_unique<Quillmoor>(m_desktop.Services(&QtApplicationWindow::Make));
        m_form = &m_program->MainWindow();
        // Keep the pointer off the toolbar: a hovered button draws a raised frame.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_ratio = m_form->devicePixelRatioF();
        const qreal asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
        QCOMPARE(m_ratio, asked);
        // Painted on the screen: the logo is in place.
        TImage *logo = m_form->findChild<TImage *>(QStringLiteral("img1"));
        const QImage drawn = VisualResources::Logo(VisualResources::PictureScaleFor(m_ratio));
        QTRY_VERIFY_WITH_TIMEOUT(findPicture(grabScreen(), drawn.copy(0, 0, drawn.width(), drawn.height() / 2),
                                             around(logo)),
                                 10000);
    }

    void cleanupTestCase()
    {
        m_form = nullptr;
        m_program.reset();
    }

    // The same sizes as at 100 %, in device-independent pixels. At a fractional ratio the
    // window's odd device size comes back a pixel smaller from the window system.
    void layoutKeepsItsSizes()
    {
        const int rounding = m_ratio == qRound(m_ratio) ? 0 : 1;
        QVERIFY2(std::abs(m_form->width() - 974) <= rounding && std::abs(m_form->height() - 562) <= rounding,
                 qPrintable(QStringLiteral("%1 x %2").arg(m_form->width()).arg(m_form->height())));
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("tlb1"))->height(), 71);
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("btn2"))->geometry(), QRect(71, 2, 55, 67));
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("img1"))->size(), QSize(210, 67));
    }

    void picturesAreDrawnForTheScreen_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("picture");  // a toolbar picture's index; -1: the logo
        QTest::newRow("用户登陆") << "btn3" << 0;
        QTest::newRow("求购信息") << "btn2" << 2;
        QTest::newRow("供应信息") << "btn1" << 1;
        QTest::newRow("企业网店") << "btn9" << 4;
        QTest::newRow("论坛") << "btn7" << 3;
        QTest::newRow("logo") << "img1" << -1;
    }

    void picturesAreDrawnForTheScreen()
    {
        QFETCH(QString, control);
        QFETCH(int, picture);
        QWidget *widget = m_form->findChild<QWidget *>(control);
        QVERIFY(widget);
        const qreal scale = VisualResources::PictureScaleFor(m_ratio);
        QCOMPARE(scale, m_ratio);  // 1, 1.5 and 2 each have pictures of their own

        // What the control hands to the screen carries the screen's ratio.
        QPixmap shown;
        if (auto *button = qobject_cast<QToolButton *>(widget))
            shown = button->icon().pixmap(button->iconSize(), m_ratio);
        else
            shown = static_cast<TImage *>(widget)->pixmap();
        QCOMPARE(shown.devicePixelRatio(), m_ratio);

        // And the screen shows the picture drawn for that ratio, pixel for pixel.
        const QImage drawn = picture < 0 ? VisualResources::Logo(scale) : VisualResources::ToolbarPicture(picture, scale);
        QCOMPARE(drawn.devicePixelRatio(), m_ratio);
        QVERIFY2(findPicture(grabScreen(), drawn, around(widget)), "the drawn picture is not on the screen");
        if (m_ratio > 1) {
            // Not the 1x picture enlarged: that one is nowhere in the control.
            QImage enlarged = (picture < 0 ? VisualResources::Logo(1) : VisualResources::ToolbarPicture(picture, 1))
                                  .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QVERIFY(!findPicture(grabScreen(), enlarged, around(widget)));
        }
    }
};

QUILLMOOR_GUI_TEST_MAIN(HiDpiArtworkTest)
#include "tst_hidpi_artwork.moc"
