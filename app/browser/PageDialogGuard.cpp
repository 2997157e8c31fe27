/*
 * Keeps the tally of one page load: Next counts a box before it is shown, and ShownAnswer records
 * the user's choice afterwards.
 */
#include "app/browser/PageDialogGuard.h"

void PageDialogGuard::PageLoadStarted()
{
    m_shown = 0;
    m_optedOut = false;
    m_cancelledRealms.clear();
}

PageDialogGuard::Showing PageDialogGuard::Next()
{
    if (m_optedOut)
        return Showing::AnswerCancelled;
    return ++m_shown >= 2 ? Showing::ShowWithOptOut : Showing::Show;
}

void PageDialogGuard::ShownAnswer(bool optedOut)
{
    // Once set, the opt-out survives later boxes answered with false.
    m_optedOut = m_optedOut || optedOut;
}

bool PageDialogGuard::RealmCancelled(const QString &realm) const { return m_cancelledRealms.contains(realm); }

void PageDialogGuard::CancelRealm(const QString &realm) { m_cancelledRealms.insert(realm); }
