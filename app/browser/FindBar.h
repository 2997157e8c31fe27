#pragma once

#include "app/browser/BrowserView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineFindTextResult;

// The bar under a view's page that finds text in it: a field searched as one types, the
// previous and next match, how many there are, and a close button. It carries out the find
// commands of its view (Ctrl+F, F3, Shift+F3) and, while it is open, Escape.
class FindBar : public QWidget, public PageCommandHandler {
    Q_OBJECT
public:
    explicit FindBar(BrowserView *view);

    bool Handle(PageCommand command) override;

    // The count shown for a search's answer: "第 N 个，共 M 个", "无结果", or nothing when
    // nothing is searched for.
    static QString CountText(int activeMatch, int numberOfMatches);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open();
    void close();
    // Searches the page for the field's text: the next match (or the first, for new text),
    // or the one before.
    void search(bool backward);
    void showResult(const QWebEngineFindTextResult &result);

    QPointer<BrowserView> m_view;
    QLineEdit *m_field;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_count;
    QPushButton *m_close;
    // Only the latest search's answer is shown: the engine answers a search it abandoned for a
    // newer one with no matches.
    quint64 m_searches = 0;
};
