#pragma once

#include "app/browser/BrowserView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class ZoomStore;

// The zoom of a view's page: the zoom commands (keys and Ctrl+wheel) step through
// ZoomSteps, the level is kept per host in the profile's ZoomStore and applied to every page
// of that host the view shows, and a short indication of the new level shows over the page.
// A page without a host (an empty page, a local file) is zoomed until the next page.
class PageZoom : public QObject, public PageCommandHandler {
    Q_OBJECT
public:
    PageZoom(BrowserView *view, ZoomStore *store);
    ~PageZoom() override;

    bool Handle(PageCommand command) override;

    // How long the indication stays.
    static constexpr int IndicationMs = 1500;

private:
    QString host() const;
    void applyStoredLevel();
    void apply(int percent);
    void change(int percent);
    void indicate(int percent);

    QPointer<BrowserView> m_view;
    QPointer<ZoomStore> m_store;
    QPointer<QLabel> m_indication;
    QTimer m_indicationTimer;
    int m_level;
};
