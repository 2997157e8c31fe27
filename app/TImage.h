#pragma once

#include <QImage>
#include <QLabel>

#include <functional>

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

    // The picture drawn for a screen's device pixel ratio (the image carries the ratio it is
    // drawn for). Asked for the control's screen, and again when the window moves to a screen
    // of another ratio.
    using PictureForRatio = std::function<QImage(qreal devicePixelRatio)>;
    void SetPictures(PictureForRatio picture);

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
    PictureForRatio m_picture;
    qreal m_shownRatio = 0;
};
