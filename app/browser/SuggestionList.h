#pragma once

#include <QFrame>
#include <QStringList>

class QListWidget;

// The list of remembered values under a page's field: a widget of the program's own, drawn
// over the window, never part of the page. It never takes the keyboard focus: the user keeps
// typing in the page while it shows, and its keys (Down, Up, Enter, Escape, Shift+Delete) are
// given to it by the view before the page sees them.
class SuggestionList : public QFrame {
    Q_OBJECT
public:
    explicit SuggestionList(QWidget *window);

    // Shows values under the field (its rectangle in the window's coordinates), or above it
    // when there is no room below; nothing highlighted yet.
    void ShowFor(const QStringList &values, const QRect &field);
    bool IsOpen() const { return isVisible(); }

    // Moves the highlight (Down: 1, Up: -1), wrapping through "nothing highlighted".
    void MoveHighlight(int step);
    // The highlighted value, or none.
    QString Highlighted() const;
    // Takes the highlighted value out of the list (the list closes when it empties).
    void RemoveHighlighted();

signals:
    // A value was clicked.
    void Clicked(const QString &value);

private:
    QListWidget *m_list;
};
