#pragma once

#include <QLabel>

// A picture control that reports a click. The picture is drawn unscaled at its top-left
// corner; what it does not cover shows the parent behind it.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
