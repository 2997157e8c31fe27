#pragma once

#include <QObject>

class QWebEngineProfile;

// The one browsing state of the program: a named, persistent engine profile shared by every
// view, so a login made in any view holds in every other and survives a restart.
// It must outlive every page made in it: create it before the windows, destroy it after them.
class BrowserProfile : public QObject {
    Q_OBJECT
public:
    static constexpr const char *StorageName = "Quillmoor";

    explicit BrowserProfile(QObject *parent = nullptr);
    ~BrowserProfile() override;

    QWebEngineProfile *profile() const { return m_profile; }

private:
    QWebEngineProfile *m_profile;
};
