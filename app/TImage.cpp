#include "app/TImage.h"

#include "app/FocusMark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// What a screen reader sees: a button with the control's name, pressed through its action.
class TImageAccessible : public QAccessibleWidget {
public:
    explicit TImageAccessible(TImage *image) : QAccessibleWidget(image, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &actionName) override
    {
        // After the assistive technology's call has been answered, as a click would come.
        if (actionName == pressAction())
            QMetaObject::invokeMethod(static_cast<TImage *>(widget()), &TImage::Press, Qt::QueuedConnection);
    }
};

QAccessibleInterface *accessibleTImage(const QString &className, QObject *object)
{
    if (className == QLatin1String("TImage") && object && object->isWidgetType())
        return new TImageAccessible(static_cast<TImage *>(object));
    return nullptr;
}

}  // namespace

TImage::TImage(QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleTImage);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    setFocusPolicy(Qt::TabFocus);
}

void TImage::Press() { emit clicked(); }

void TImage::SetPictures(PictureForRatio picture)
{
    m_picture = std::move(picture);
    m_shownRatio = 0;
    showPictureForScreen();
}

void TImage::showPictureForScreen()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_picture || ratio == m_shownRatio)
        return;
    m_shownRatio = ratio;
    setPixmap(QPixmap::fromImage(m_picture(ratio)));
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and release of the left button over the picture.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        Press();
}

void TImage::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        Press();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TImage::paintEvent(QPaintEvent *event)
{
    // The screen's ratio is known for certain only once the window is on it.
    showPictureForScreen();
    QLabel::paintEvent(event);
    FocusMark::Paint(*this);
}
