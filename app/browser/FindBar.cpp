#include "app/browser/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

FindBar::FindBar(BrowserView *view)
    : QWidget(view), m_view(view), m_field(new QLineEdit(this)), m_previous(new QPushButton(QStringLiteral("上一个"), this)),
      m_next(new QPushButton(QStringLiteral("下一个"), this)), m_count(new QLabel(this)),
      m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("查找"));
    // The page shows through a bar that paints nothing of its own.
    setAutoFillBackground(true);
    setFocusProxy(m_field);

    m_field->setAccessibleName(QStringLiteral("查找"));
    m_field->setPlaceholderText(QStringLiteral("查找"));
    m_field->setMinimumWidth(200);
    m_field->installEventFilter(this);
    m_count->setMinimumWidth(110);
    for (QPushButton *button : {m_previous, m_next, m_close}) {
        // Enter in the bar means "next match", never "press the button that last had the focus".
        button->setAutoDefault(false);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    row->addWidget(m_field);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(m_close);

    connect(m_field, &QLineEdit::textChanged, this, [this] { search(false); });
    connect(m_previous, &QPushButton::clicked, this, [this] { search(true); });
    connect(m_next, &QPushButton::clicked, this, [this] { search(false); });
    connect(m_close, &QPushButton::clicked, this, &FindBar::close);
    // A new page has none of the old one's matches.
    connect(view, &QWebEngineView::urlChanged, this, [this] {
        ++m_searches;
        m_count->clear();
    });
    hide();
}

QString FindBar::CountText(int activeMatch, int numberOfMatches)
{
    if (numberOfMatches <= 0)
        return QStringLiteral("无结果");
    return QStringLiteral("第 %1 个，共 %2 个").arg(qBound(1, activeMatch, numberOfMatches)).arg(numberOfMatches);
}

bool FindBar::Handle(PageCommand command)
{
    switch (command) {
    case PageCommand::Find: {
        const bool wasOpen = isVisible();
        open();
        // Closing cleared the marks: they come back with the bar.
        if (!wasOpen && !m_field->text().isEmpty())
            search(false);
        return true;
    }
    case PageCommand::FindNext:
    case PageCommand::FindPrevious:
        open();
        search(command == PageCommand::FindPrevious);
        return true;
    case PageCommand::Stop:
        if (!isVisible())
            return false;
        close();
        return true;
    default:
        return false;
    }
}

void FindBar::open()
{
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void FindBar::close()
{
    ++m_searches;
    hide();
    m_count->clear();
    if (!m_view)
        return;
    m_view->page()->findText(QString());
    m_view->setFocus(Qt::OtherFocusReason);
}

void FindBar::search(bool backward)
{
    if (!m_view)
        return;
    const quint64 search = ++m_searches;
    const QString text = m_field->text();
    if (text.isEmpty()) {
        m_view->page()->findText(QString());
        m_count->clear();
        return;
    }
    const QWebEnginePage::FindFlags flags = backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    // The page keeps the callback after the bar is gone, if the window closes during a search.
    QPointer<FindBar> bar(this);
    m_view->page()->findText(text, flags, [bar, search](const QWebEngineFindTextResult &result) {
        if (bar && bar->m_searches == search)
            bar->showResult(result);
    });
}

void FindBar::showResult(const QWebEngineFindTextResult &result)
{
    m_count->setText(CountText(result.activeMatch(), result.numberOfMatches()));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (held == Qt::NoModifier || held == Qt::ShiftModifier)) {
            search(held == Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape anywhere in the bar (its field lets it through) closes it, and goes no further:
    // a dialog holding the view would take it as its own way out.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
