#pragma once

#include <QImage>
#include <QLabel>
#include <QList>

// A picture control that reports a click. The picture is drawn unscaled at its top-left
// corner; what it does not cover shows the parent behind it.
//
// It can be pressed without a mouse too: it takes the focus from the keyboard (never from a
// mouse press), Enter and Space press it, and assistive technologies see a button with the
// control's accessible name and a press action.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // What a click does: reports it.
    void Press();

    // The picture drawn for several device pixel ratios (each image carries its own): the
    // control shows the one drawn for its screen, the nearest at or above the screen's ratio,
    // and changes it when the window moves to a screen of another ratio.
    void SetPictures(const QList<QImage> &pictures);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showPictureForScreen();

    bool m_pressed = false;
    QList<QImage> m_pictures;
    qreal m_shownRatio = 0;
};
