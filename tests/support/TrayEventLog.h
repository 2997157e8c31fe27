#pragma once

// Records a tray icon's restore and mouse-button events by name, in the order they are
// raised; an event raised with another sender than the icon is logged as such.

#include "tray/DDTray.h"

#include <QString>
#include <QStringList>

#include <utility>

inline void LogTrayClickEvents(TDDTrayIcon &tray, QStringList &log, const void *owner)
{
    const std::pair<TNotifyEvent TDDTrayIcon::*, const char *> events[] = {
        {&TDDTrayIcon::OnRestoreApp, "restore"},          {&TDDTrayIcon::OnLButtonDown, "LButtonDown"},
        {&TDDTrayIcon::OnLButtonUp, "LButtonUp"},         {&TDDTrayIcon::OnLButtonDblClick, "LButtonDblClick"},
        {&TDDTrayIcon::OnRButtonDown, "RButtonDown"},     {&TDDTrayIcon::OnRButtonUp, "RButtonUp"},
        {&TDDTrayIcon::OnRButtonDblClick, "RButtonDblClick"},
    };
    for (const auto &[event, name] : events) {
        const QString label = QString::fromLatin1(name);
        tray.*event = TNotifyEvent(owner, [&tray, &log, label](QObject *sender) {
            log.append(sender == &tray ? label : label + QStringLiteral(" from another sender"));
        });
    }
}
