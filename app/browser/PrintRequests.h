#pragma once

#include "app/browser/PageDialogGuard.h"

#include <optional>

// When a view's print dialog may open. A page cannot flood or trap the user with it:
//  - one print dialog at a time: a request while it is open is dropped;
//  - while the window is hidden, or the page is still being laid out for the last print, one
//    request is kept (a user's over a page's) and the dialog opens once the view is free;
//  - a page's own requests (window.print()) count with its boxes (PageDialogGuard): from the
//    second of a page load on, the dialog offers to stop them, and once stopped they go
//    unseen. The user's own command (Ctrl+P) always opens the dialog.
class PrintRequests {
public:
    enum class From { User, Page };
    enum class Answer { OpenDialog, OpenDialogWithOptOut, Later, Nothing };

    explicit PrintRequests(PageDialogGuard &pageDialogs) : m_pageDialogs(pageDialogs) {}

    Answer Request(From from);
    // Once the view may be free again (window back, print laid out, dialog closed): what to
    // do with the request kept meanwhile.
    Answer Resume();

    void SetWindowHidden(bool hidden) { m_hidden = hidden; }
    void SetLayingOut(bool layingOut) { m_layingOut = layingOut; }
    bool LayingOut() const { return m_layingOut; }
    // The dialog went; optedOut when the user took the offer to stop the page's requests.
    void DialogClosed(bool optedOut);
    // A new page load: a request the old page made and that still waits goes with it.
    void PageLoadStarted();

private:
    Answer open(From from);

    PageDialogGuard &m_pageDialogs;
    bool m_hidden = false;
    bool m_layingOut = false;
    std::optional<From> m_dialogFrom;
    std::optional<From> m_kept;
};
