/*
 * Connects the form reports of a page to the stores of entries and logins. A script in the page
 * calls Report through the web channel: a field report leads to a suggestion list, a submit report
 * to remembered entries and perhaps a question in the bar. m_suggesting holds the field the list
 * belongs to and m_pending the login being asked about; a pick or an answer without them does
 * nothing. The login store answers through callbacks, which check that this object still exists
 * before using it, and the page's origin is compared again before a list is shown or a field
 * filled.
 */
#include "app/browser/FormCompletion.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/FormMemory.h"
#include "app/browser/SaveLoginBar.h"
#include "app/browser/SuggestionList.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineScriptCollection>

namespace {
// The one object on the page's web channel, in the program's own world only.
class FormReports : public QObject {
    Q_OBJECT
public:
    explicit FormReports(FormCompletion *completion) : QObject(completion), m_completion(completion) {}
    Q_INVOKABLE void Report(const QVariantMap &report) { m_completion->Report(report); }

private:
    FormCompletion *m_completion;
};

// Keeps the order of `users` and ignores case: "an" matches both "Anna" and "andy". With nothing
// typed every name matches, up to MaxSuggestions.
QStringList namesBeginningWith(const QStringList &users, const QString &typed)
{
    QStringList matching;
    for (const QString &user : users)
        if (user.startsWith(typed, Qt::CaseInsensitive) && matching.size() < FormEntryStore::MaxSuggestions)
            matching.append(user);
    return matching;
}
}  // namespace

FormCompletion::FormCompletion(BrowserView *view, BrowserPage *page, FormMemory &memory)
    : QObject(view), m_view(view), m_page(page), m_memory(memory)
{
    // The channel and its object are in place before the script that reports through them is
    // inserted. The page owns the channel, while the report object is a child of this one.
    auto *channel = new QWebChannel(page);
    channel->registerObject(QString::fromLatin1(FormWatch::ChannelObjectName), new FormReports(this));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    page->scripts().insert(FormWatch::Script());
    connect(page, &QWebEnginePage::loadStarted, this, &FormCompletion::closeList);
    view->AddKeyHandler(this);
}

QString FormCompletion::pageOrigin() const { return FormWatch::OriginOf(m_page->url()); }

void FormCompletion::Report(const QVariantMap &report)
{
    switch (FormWatch::KindOf(report)) {
    case FormWatch::ReportKind::Field:
        if (const auto field = FormWatch::ParseField(report))
            onField(*field);
        break;
    case FormWatch::ReportKind::Submit:
        if (const auto submit = FormWatch::ParseSubmit(report))
            onSubmit(*submit);
        break;
    case FormWatch::ReportKind::Leave:
        // Only the field the list was opened for may close it: a late leave report from field A
        // must not close the list already showing for field B.
        if (m_suggesting && m_suggesting->field.token == FormWatch::LeaveToken(report))
            closeList();
        break;
    case FormWatch::ReportKind::None:
        break;
    }
}

void FormCompletion::onField(const FormWatch::FieldReport &field)
{
    // The page's own world tells its location; the page in the view must be at the same origin
    // (a report of a page being left is too late).
    const QString origin = pageOrigin();
    if (origin.isEmpty() || field.origin != origin || !m_view || !m_view->isVisible()) {
        closeList();
        return;
    }
    if (field.composing) {
        closeList();
        return;
    }
    const QStringList entries = m_memory.Entries().Suggestions(origin, field.name, field.value);
    // Other fields, and login fields while the keyring is out of reach, get the plain entries at
    // once, with no callback.
    if (!field.login || !m_memory.Logins().KeyringReachable()) {
        showList(field, entries, false);
        return;
    }
    QPointer<FormCompletion> self(this);
    m_memory.Logins().UserNames(origin, [self, field, entries](const QStringList &users) {
        if (!self || self->pageOrigin() != field.origin)
            return;
        // Matching user names replace the entries instead of joining them: a list is of one kind,
        // and its `logins` flag tells pick and removeHighlighted which store the values came from.
        const QStringList names = namesBeginningWith(users, field.value);
        if (names.isEmpty())
            self->showList(field, entries, false);
        else
            self->showList(field, names, true);
    });
}

void FormCompletion::showList(const FormWatch::FieldReport &field, const QStringList &values, bool logins)
{
    if (values.isEmpty() || !m_view) {
        closeList();
        return;
    }
    QWidget *pageWidget = m_view->focusProxy() ? m_view->focusProxy() : m_view.data();
    const qreal zoom = m_page->zoomFactor();
    // The reported rectangle is in the page's own units, which the zoom scales: at 1.5, a field at
    // 100,40 of size 200x20 becomes 150,60 and 300x30 in the widget. It is then mapped to the
    // window, the list's parent.
    const QRect inPage(qRound(field.rect.x() * zoom), qRound(field.rect.y() * zoom), qRound(field.rect.width() * zoom),
                       qRound(field.rect.height() * zoom));
    QWidget *window = m_view->window();
    const QRect inWindow(pageWidget->mapTo(window, inPage.topLeft()), inPage.size());
    m_suggesting = Suggesting{field, logins};
    list()->ShowFor(values, inWindow);
}

void FormCompletion::closeList()
{
    m_suggesting.reset();
    if (m_list)
        m_list->hide();
}

SuggestionList *FormCompletion::list()
{
    if (!m_list) {
        // The list is a child of the window, which can outlive the view, so the view's end has to
        // delete it explicitly.
        m_list = new SuggestionList(m_view->window());
        connect(m_list, &SuggestionList::Clicked, this, &FormCompletion::pick);
        connect(m_view, &QObject::destroyed, m_list, &QObject::deleteLater);
    }
    return m_list;
}

// Only answers whether a key is of use now and changes nothing; TakeKey does the work and checks
// the state again for itself.
bool FormCompletion::WantsKey(const QKeyEvent &event) const
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_F6 && modifiers == Qt::NoModifier)
        return m_bar && m_bar->isVisible();
    if (!m_suggesting || !m_list || !m_list->IsOpen())
        return false;
    const bool highlighted = !m_list->Highlighted().isEmpty();
    switch (event.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::NoModifier && highlighted;
    case Qt::Key_Delete:
        return modifiers == Qt::ShiftModifier && highlighted;
    default:
        return false;
    }
}

bool FormCompletion::TakeKey(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_F6 && event.modifiers() == Qt::NoModifier && m_bar && m_bar->isVisible()) {
        m_bar->FocusFirstButton();
        return true;
    }
    if (!m_suggesting || !m_list || !m_list->IsOpen())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (modifiers != Qt::NoModifier)
            return false;
        m_list->MoveHighlight(event.key() == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no value highlighted, Return closes the list but is reported as not taken: the user
        // is keeping what they typed.
        if (modifiers != Qt::NoModifier || m_list->Highlighted().isEmpty()) {
            closeList();
            return false;
        }
        pick(m_list->Highlighted());
        return true;
    case Qt::Key_Escape:
        closeList();
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ShiftModifier || m_list->Highlighted().isEmpty())
            return false;
        removeHighlighted();
        return true;
    // The list closes, yet the key is not taken, so it can still move the focus.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        closeList();
        return false;
    default:
        return false;
    }
}

void FormCompletion::pick(const QString &value)
{
    if (!m_suggesting)
        return;
    // A copy, because closeList resets m_suggesting while the field's token and origin are still
    // needed below.
    const Suggesting picked = *m_suggesting;
    closeList();
    if (pageOrigin() != picked.field.origin)
        return;
    if (!picked.logins) {
        m_page->runJavaScript(FormWatch::FillCall(picked.field.token, value), QWebEngineScript::ApplicationWorld);
        return;
    }
    // The password leaves the keyring now, for this pick, and goes to the page's field only.
    QPointer<FormCompletion> self(this);
    m_memory.Logins().Password(picked.field.origin, value, [self, picked, value](std::optional<QString> password) {
        if (!self || !password || self->pageOrigin() != picked.field.origin)
            return;
        self->m_page->runJavaScript(FormWatch::FillCall(picked.field.token, value, *password),
                                    QWebEngineScript::ApplicationWorld);
    });
}

void FormCompletion::removeHighlighted()
{
    // Reached only from TakeKey, which has made sure that a list is open with a value highlighted.
    // The value is read before RemoveHighlighted takes it off the list.
    const QString value = m_list->Highlighted();
    if (m_suggesting->logins)
        m_memory.Logins().Remove(m_suggesting->field.origin, value, [](bool) {});
    else
        m_memory.Entries().Forget(m_suggesting->field.origin, m_suggesting->field.name, value);
    m_list->RemoveHighlighted();
    // Once the list has closed for want of values, no field is being suggested for.
    if (!m_list->IsOpen())
        m_suggesting.reset();
}

void FormCompletion::onSubmit(const FormWatch::SubmitReport &submit)
{
    const QString origin = pageOrigin();
    // A form a script submits on its own, with no press of the user's before it, is not the
    // user's: nothing of it is remembered and no question is asked about it.
    const quint64 actions = m_page->UserActions();
    // With the counter at 5 when a submission was taken, another one still at 5 is dropped, and
    // the next press makes it 6 and lets one through. Starting from 0, a submission before any
    // user action is dropped as well.
    if (origin.isEmpty() || submit.origin != origin || actions == m_actionsAtSubmit)
        return;
    m_actionsAtSubmit = actions;
    closeList();
    m_memory.Entries().Remember(origin, submit.fields);
    // The entries above are remembered even for an origin that is never asked about; only the
    // question about the login is left out.
    if (submit.user.isEmpty() || m_memory.Entries().NeverAsksForLogin(origin)
        || !m_memory.Logins().KeyringReachable())
        return;
    QPointer<FormCompletion> self(this);
    const QString user = submit.user;
    const QString password = submit.password;
    m_memory.Logins().UserNames(origin, [self, origin, user, password](const QStringList &users) {
        if (!self)
            return;
        if (!users.contains(user)) {
            self->ask(origin, user, password, false);
            return;
        }
        // A remembered user: asked again only when the password changed.
        self->m_memory.Logins().Password(origin, user, [self, origin, user, password](std::optional<QString> kept) {
            // If the kept password cannot be read there is nothing to compare with, so no question
            // is asked.
            if (self && kept && *kept != password)
                self->ask(origin, user, password, true);
        });
    });
}

void FormCompletion::ask(const QString &origin, const QString &user, const QString &password, bool update)
{
    // A newer login replaces one still waiting for its answer. The bar is given the host and the
    // user name, while the password stays in m_pending.
    m_pending = PendingLogin{origin, user, password};
    bar()->Ask(QUrl(origin).host(), user, update);
}

SaveLoginBar *FormCompletion::bar()
{
    if (!m_bar) {
        m_bar = new SaveLoginBar(m_view->parentWidget() ? m_view->parentWidget() : m_view.data(), m_view);
        connect(m_view, &QObject::destroyed, m_bar, &QObject::deleteLater);
        connect(m_bar, &SaveLoginBar::Answered, this, [this](SaveLoginBar::Answer answer) { onAnswer(int(answer)); });
        m_view->SetBar(BrowserView::BarPlace::Top, m_bar);
    }
    return m_bar;
}

// The answer comes as an int because the header only declares SaveLoginBar ahead, and its nested
// Answer cannot be named there.
void FormCompletion::onAnswer(int given)
{
    if (!m_pending)
        return;
    const PendingLogin login = *m_pending;
    // Cleared before acting, so a second answer to the same question finds nothing to save.
    m_pending.reset();
    switch (SaveLoginBar::Answer(given)) {
    case SaveLoginBar::Answer::Remember:
        m_memory.Logins().Save(login.origin, login.user, login.password, [](bool) {});
        break;
    case SaveLoginBar::Answer::Never:
        m_memory.Entries().SetNeverAskForLogin(login.origin);
        break;
    // Nothing is stored, so a later login at this origin can bring the question again.
    case SaveLoginBar::Answer::NotNow:
        break;
    }
}

#include "FormCompletion.moc"
