#pragma once

#include <QToolButton>

// A toolbar command reached from the keyboard: Enter and Space press it, and it shows the
// focus mark while it has the focus. It takes the focus from the keyboard only (Qt::TabFocus),
// so a press with the mouse leaves the focus where it was, in a page's field being typed in.
class ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolbarButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
