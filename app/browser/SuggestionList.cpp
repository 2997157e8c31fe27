/*
 * Keeps a frameless list in a child frame of the window and sizes that frame to its rows. ShowFor
 * refills the list and places it; MoveHighlight, Highlighted and RemoveHighlighted then work on
 * the list's current row, the one record of what is highlighted. A click is passed on as Clicked
 * and hides nothing here, so closing the list is left to the receiver.
 */
#include "app/browser/SuggestionList.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {
constexpr int MinimumWidth = 180;
}

SuggestionList::SuggestionList(QWidget *window) : QFrame(window), m_list(new QListWidget(this))
{
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setAccessibleName(tr("已记住的输入"));
    m_list->setAccessibleName(tr("已记住的输入"));
    // A press in the list must leave the focus in the page's field.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { emit Clicked(item->text()); });
    hide();
}

void SuggestionList::ShowFor(const QStringList &values, const QRect &field)
{
    if (values.isEmpty()) {
        hide();
        return;
    }
    m_list->clear();
    m_list->addItems(values);
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    const int rowHeight = std::max(m_list->sizeHintForRow(0), fontMetrics().height() + 4);
    // With scroll bars off, the frame has to hold all rows; the last 2 are the layout's margins.
    // Three rows of 20 with a frame width of 1 need 64.
    const int height = rowHeight * int(values.size()) + 2 * frameWidth() + 2;
    const QWidget *window = parentWidget();
    const int width = std::min(std::max(field.width(), MinimumWidth), window->width());
    int y = field.bottom() + 1;
    // Goes above only if the whole list fits there, otherwise it stays below even when cut off. In
    // a window 600 high, a 64 high list for a field at 560 to 579 moves from 580 to 496.
    if (y + height > window->height() && field.top() - height >= 0)
        y = field.top() - height;
    const int x = std::clamp(field.left(), 0, std::max(0, window->width() - width));
    setGeometry(x, y, width, height);
    show();
    raise();
}

void SuggestionList::MoveHighlight(int step)
{
    const int count = m_list->count();
    if (count == 0)
        return;
    // Rows 0..count-1, and count for "none".
    const int at = m_list->currentRow() < 0 ? count : m_list->currentRow();
    // The added count + 1 makes up for a negative remainder. With 3 rows, Up from row 0 gives 3,
    // "none"; Down from there gives row 0.
    const int next = ((at + step) % (count + 1) + count + 1) % (count + 1);
    if (next == count) {
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    } else {
        m_list->setCurrentRow(next);
    }
}

QString SuggestionList::Highlighted() const
{
    const QListWidgetItem *item = m_list->currentRow() >= 0 ? m_list->currentItem() : nullptr;
    return item ? item->text() : QString();
}

void SuggestionList::RemoveHighlighted()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, who must delete it.
    delete m_list->takeItem(row);
    if (m_list->count() == 0) {
        hide();
        return;
    }
    // The highlight falls on the value that moved up into the gap, or on the new last row.
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    resize(width(), height() - std::max(m_list->sizeHintForRow(0), fontMetrics().height() + 4));
}
