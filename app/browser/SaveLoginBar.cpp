#include "app/browser/SaveLoginBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SaveLoginBar::SaveLoginBar(QWidget *parent, QWidget *page)
    : QFrame(parent), m_page(page), m_question(new QLabel(this)), m_remember(new QPushButton(this)),
      m_notNow(new QPushButton(tr("本次不"), this)), m_never(new QPushButton(tr("此网站永不"), this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The host and the user name come from the page: shown as they are, never as markup.
    m_question->setTextFormat(Qt::PlainText);
    // A long user name must not widen the window.
    m_question->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_question, 1);
    layout->addWidget(m_remember);
    layout->addWidget(m_notNow);
    layout->addWidget(m_never);
    for (QPushButton *button : {m_remember, m_notNow, m_never})
        button->setAutoDefault(false);
    connect(m_notNow, &QPushButton::clicked, this, [this] { answer(Answer::NotNow); });
    connect(m_never, &QPushButton::clicked, this, [this] { answer(Answer::Never); });
    connect(m_remember, &QPushButton::clicked, this, [this] { answer(Answer::Remember); });
    hide();
}

void SaveLoginBar::Ask(const QString &host, const QString &user, bool update)
{
    const QString question = update ? tr("要更新 %1 上 %2 的密码吗？").arg(host, user)
                                    : tr("要让 Quillmoor 记住 %1 上 %2 的密码吗？").arg(host, user);
    m_question->setText(question);
    // A screen reader reads the bar by its question, whichever button has the focus.
    setAccessibleName(question);
    m_remember->setText(update ? tr("更新") : tr("记住"));
    m_never->setVisible(!update);
    show();
}

QString SaveLoginBar::Question() const { return m_question->text(); }

void SaveLoginBar::FocusFirstButton() { m_remember->setFocus(Qt::ShortcutFocusReason); }

void SaveLoginBar::answer(Answer given)
{
    // The page takes the keyboard back from a button that goes away with the bar.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_page)
        m_page->setFocus(Qt::OtherFocusReason);
    emit Answered(given);
}
