#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The toolbar without a mouse, as in a browser: F6 (or Shift+F6) goes from the page to the
// toolbar's first command and from anywhere on the toolbar back to the page. On the toolbar,
// Tab and the Right arrow go to the next control, Shift+Tab and the Left arrow to the one
// before, Home and End to the first and last; Tab from the last control (the logo) goes on
// into the page. Inside the page Tab belongs to the page's own links and fields.
class ToolbarKeyboard : public QObject {
    Q_OBJECT
public:
    // `controls` in the order they stand on the toolbar; `page` is the view below it.
    ToolbarKeyboard(QWidget &window, const QList<QWidget *> &controls, QWidget &page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void switchArea();
    void moveTo(int index);

    QList<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_page;
};
