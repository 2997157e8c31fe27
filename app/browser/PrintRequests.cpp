/*
 * Decides whether a print request opens the dialog, waits or is dropped. An answer that opens it
 * sets m_dialogFrom, which blocks further requests until DialogClosed; Resume does nothing before
 * that.
 */
#include "app/browser/PrintRequests.h"

PrintRequests::Answer PrintRequests::Request(From from)
{
    if (m_dialogFrom)
        return Answer::Nothing;
    if (m_hidden || m_layingOut) {
        // A kept user request stays the user's: Page then User keeps User, and so does User then
        // Page.
        m_kept = (m_kept == From::User || from == From::User) ? From::User : From::Page;
        return Answer::Later;
    }
    return open(from);
}

PrintRequests::Answer PrintRequests::Resume()
{
    if (!m_kept || m_dialogFrom || m_hidden || m_layingOut)
        return Answer::Nothing;
    const From from = *m_kept;
    m_kept.reset();
    return open(from);
}

PrintRequests::Answer PrintRequests::open(From from)
{
    if (from == From::User) {
        m_dialogFrom = From::User;
        return Answer::OpenDialog;
    }
    // The guard is asked only when a page's dialog would open now, so waiting requests do not
    // count yet.
    switch (m_pageDialogs.Next()) {
    case PageDialogGuard::Showing::AnswerCancelled:
        return Answer::Nothing;
    case PageDialogGuard::Showing::ShowWithOptOut:
        m_dialogFrom = From::Page;
        return Answer::OpenDialogWithOptOut;
    case PageDialogGuard::Showing::Show:
        break;
    }
    m_dialogFrom = From::Page;
    return Answer::OpenDialog;
}

void PrintRequests::DialogClosed(bool optedOut)
{
    if (m_dialogFrom == From::Page)
        m_pageDialogs.ShownAnswer(optedOut);
    m_dialogFrom.reset();
}

void PrintRequests::PageLoadStarted()
{
    if (m_kept == From::Page)
        m_kept.reset();
}
