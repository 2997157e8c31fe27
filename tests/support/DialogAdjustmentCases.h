#pragma once

// The dialog rule's cases for a dialog in front of the main window, shared by the tests that
// show one with and without an owner: its caption, whether it stays shown, and the caption it
// shows while it stays.

#include "tests/support/DialogAnswer.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QWindow>
#include <QtTest>

inline void AddDialogAdjustmentRows()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("shownCaption");
    QTest::newRow("engine caption emptied") << "Microsoft Internet Explorer" << true << "";
    QTest::newRow("script dismissed") << "Script Problem" << false << "";
    QTest::newRow("error closed") << "An eRRor happened" << false << "";
}

// A dialog as it was once the rule had its say.
struct ShownDialog {
    bool stillShown = false;
    QString caption;
    qint64 iconKey = 0;
};

// Shows the dialog modally and reads it once it is on the screen or gone (one the rule sends
// away never gets there), then accepts it.
inline ShownDialog ExecAndSee(QDialog &dialog)
{
    ShownDialog seen;
    AnswerDialogs<QDialog> answer([&](QDialog *shown) {
        if (shown != &dialog)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible() || (shown->windowHandle() && shown->windowHandle()->isExposed()),
                                 5000);
        seen.stillShown = shown->isVisible();
        seen.caption = shown->windowTitle();
        seen.iconKey = shown->windowIcon().cacheKey();
        shown->accept();
    });
    dialog.exec();
    return seen;
}

// Checks what was seen against the row's "stays" and "shownCaption".
inline void CompareWithDialogAdjustmentRow(const ShownDialog &seen, const QIcon &applicationIcon)
{
    QFETCH(bool, stays);
    QFETCH(QString, shownCaption);
    QCOMPARE(seen.stillShown, stays);
    if (stays) {
        QCOMPARE(seen.caption, shownCaption);
        QCOMPARE(seen.iconKey, applicationIcon.cacheKey());
    }
}
