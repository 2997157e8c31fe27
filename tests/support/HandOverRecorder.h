#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handlers of some schemes (QDesktopServices::setUrlHandler with
// the slot "open"): every address the program or the engine hands to the desktop is recorded
// here instead of being opened.
class HandOverRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &address) { opened << address; }
};
