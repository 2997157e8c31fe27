/*
 * Catches what an event handler throws in notify(), before it can unwind through Qt, and passes
 * its text to ShowException().
 */
#include "platform/qt/GuardedApplication.h"

#include <QMessageBox>
#include <QScopedValueRollback>

#include <cstdio>
#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv, const QString &caption)
    : QApplication(argc, argv), m_caption(caption)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("未知的错误。"));
    }
    // The event counts as not handled when its handler threw.
    return false;
}

void GuardedApplication::ShowException(const QString &message)
{
    // A handler that keeps failing while the box is open must not stack boxes on boxes.
    if (m_showing) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m_caption), qPrintable(message));
        return;
    }
    // Set before exec(), whose nested event loop delivers events through notify() again; rolled
    // back however this scope is left.
    const QScopedValueRollback<bool> showing(m_showing, true);
    QMessageBox box(QMessageBox::Critical, m_caption, message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ExceptionBox"));
    // Exception text may contain markup characters, which are to appear literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
