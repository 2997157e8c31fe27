#include "app/browser/PostAnswers.h"

QUrl PostAnswers::withoutFragment(const QUrl &address) { return address.adjusted(QUrl::RemoveFragment); }

void PostAnswers::RequestSent(const QUrl &address, const QByteArray &method)
{
    m_lastRequest = withoutFragment(address);
    m_lastRequestPost = method.compare("POST", Qt::CaseInsensitive) == 0;
}

void PostAnswers::Committed(int index, int count, const QUrl &address)
{
    if (index < 0 || count <= index)
        return;
    m_entries.resize(count);
    const QUrl committed = withoutFragment(address);
    Entry &entry = m_entries[index];
    if (m_lastRequest == committed) {
        entry = Entry{committed, m_lastRequestPost};
    } else if (entry.address != committed) {
        // A page that came with no request of its own (a script's history entry) was sent
        // no form.
        entry = Entry{committed, false};
    }
    // Otherwise the entry stayed (a load that was stopped, refused or became a download
    // ended where it started) and keeps what it was.
    m_lastRequest.clear();
    m_lastRequestPost = false;
}

bool PostAnswers::AnsweredPost(int index, const QUrl &address) const
{
    if (index < 0 || index >= m_entries.size())
        return false;
    const Entry &entry = m_entries.at(index);
    return entry.post && entry.address == withoutFragment(address);
}
