/*
 * Presents one StatusNotifierItem on D-Bus through Qt's adaptor mechanism, which exports the
 * properties, public slots and signals under the interface name in the class info. A host reads
 * the properties to draw the icon and calls the slots when the user clicks or scrolls. After a
 * signal it reads the properties again. Because the member names and argument types are the wire
 * format, renaming one breaks hosts.
 */
#pragma once

#include "platform/qt/sni/SniTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

class StatusNotifierItem;

// The org.kde.StatusNotifierItem interface of a StatusNotifierItem: properties read from the
// item, calls handed to it as signals (answered at once), its changes raised as the
// protocol's New* signals.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ EmptyString)
    Q_PROPERTY(QString IconName READ EmptyString)
    Q_PROPERTY(SniImageList IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ EmptyString)
    Q_PROPERTY(SniImageList OverlayIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionIconName READ EmptyString)
    Q_PROPERTY(SniImageList AttentionIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionMovieName READ EmptyString)
    Q_PROPERTY(SniToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
public:
    // Make it with new: Qt deletes an adaptor together with the object it is attached to.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item);

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const;
    QString Title() const;
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    // Shared by five properties. With IconName empty, a host has to draw from IconPixmap.
    QString EmptyString() const { return {}; }
    SniImageList IconPixmap() const;
    SniImageList NoImages() const { return {}; }
    SniToolTip ToolTip() const;
    // False tells the host that a plain click should arrive as Activate instead of opening the
    // menu.
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const;

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);
    void ProvideXdgActivationToken(const QString &token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    // Carries the new value itself, unlike the other signals.
    void NewStatus(const QString &status);

private:
    StatusNotifierItem *m_item;
};
