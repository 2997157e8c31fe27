#pragma once

#include "app/browser/BrowserView.h"
#include "app/browser/FormWatch.h"

#include <QObject>
#include <QPointer>

class BrowserPage;
class FormMemory;
class SaveLoginBar;
class SuggestionList;

// Form entries and logins in one view: takes the form watcher's reports from the page's own
// world, shows the remembered values under the field the user types in, fills the field the
// user picks a value for, and after a login asks, in a bar above the page, whether to keep it.
class FormCompletion : public QObject, public PageKeyHandler {
    Q_OBJECT
public:
    FormCompletion(BrowserView *view, BrowserPage *page, FormMemory &memory);

    bool WantsKey(const QKeyEvent &event) const override;
    bool TakeKey(const QKeyEvent &event) override;

    // What a report of the form watcher carries; public for the web channel only.
    void Report(const QVariantMap &report);

private:
    struct Suggesting {
        FormWatch::FieldReport field;
        bool logins = false;
    };
    struct PendingLogin {
        QString origin;
        QString user;
        QString password;
    };

    QString pageOrigin() const;
    void onField(const FormWatch::FieldReport &field);
    void onSubmit(const FormWatch::SubmitReport &submit);
    void showList(const FormWatch::FieldReport &field, const QStringList &values, bool logins);
    void closeList();
    void pick(const QString &value);
    void removeHighlighted();
    void ask(const QString &origin, const QString &user, const QString &password, bool update);
    void onAnswer(int answer);
    SuggestionList *list();
    SaveLoginBar *bar();

    QPointer<BrowserView> m_view;
    BrowserPage *m_page;
    FormMemory &m_memory;
    QPointer<SuggestionList> m_list;
    QPointer<SaveLoginBar> m_bar;
    std::optional<Suggesting> m_suggesting;
    std::optional<PendingLogin> m_pending;
    // The page's user actions when the last submission was taken: one submission a press.
    quint64 m_actionsAtSubmit = 0;
};
