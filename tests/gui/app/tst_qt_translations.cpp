// Qt's own texts follow the desktop's language: the run's desktop is Chinese (LANG=zh_CN.UTF-8,
// set by the test's desktop), so the save dialog, the edit menu of a page box's answer field
// and the engine's error pages are Chinese, while another desktop's language gives that language.

#include "app/QtTranslations.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/Downloads.h"
#include "app/browser/PageDialogs.h"
#include "app/browser/PageMessageBox.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/GuiTestEnvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// A button's words as the user reads them: without its mnemonic, "保存(&S)" reads "保存".
QString visibleText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&')).trimmed();
}

QStringList buttonTexts(QWidget *dialog, QDialogButtonBox::ButtonRole role)
{
    QStringList texts;
    for (auto *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == role)
                texts << visibleText(button->text());
    return texts;
}

void removeInstalledTranslators()
{
    for (auto *translator : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
}  // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The desktop's language, as the program sees it at start.
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    }

    void init()
    {
        removeInstalledTranslators();
        const QStringList loaded = QtTranslations::Install(*qApp);
        QVERIFY2(loaded.size() == QtTranslations::CatalogueNames().size(), qPrintable(loaded.join(u' ')));
    }

    void cleanupTestCase() { removeInstalledTranslators(); }

    void saveDialogSpeaksTheDesktopsLanguage()
    {
        BrowserProfile browsing;
        Downloads downloads(browsing.profile());
        QWebEnginePage page(browsing.profile());
        QStringList accept, reject;
        QString fileNameLabel;
        bool answered = false;
        AnswerDialogs<QFileDialog> answer([&](QFileDialog *dialog) {
            accept = buttonTexts(dialog, QDialogButtonBox::AcceptRole);
            reject = buttonTexts(dialog, QDialogButtonBox::RejectRole);
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel")))
                fileNameLabel = visibleText(label->text());
            dialog->reject();
            answered = true;
        });
        page.download(QUrl(QStringLiteral("data:text/plain,figures")), QStringLiteral("report.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QCOMPARE(accept, QStringList{QStringLiteral("保存")});
        QCOMPARE(reject, QStringList{QStringLiteral("取消")});
        QCOMPARE(fileNameLabel, QStringLiteral("文件名称："));
    }

    void pageBoxAnswerFieldMenuSpeaksTheDesktopsLanguage()
    {
        // The box's buttons are the program's own words; the edit menu of its answer field is Qt's.
        QStringList menu;
        AnswerDialogs<PageMessageBox> answer([&](PageMessageBox *box) {
            if (auto *field = box->findChild<QLineEdit *>(QStringLiteral("answer"))) {
                std::unique_ptr<QMenu> standard(field->createStandardContextMenu());
                for (QAction *action : standard->actions())
                    if (!action->isSeparator())
                        menu << visibleText(action->text().section(u'\t', 0, 0));
            }
            box->reject();
        });
        QString value;
        PageDialogs::Prompt(nullptr, QUrl(QStringLiteral("http://www.zorvani.com/")), QStringLiteral("名称"), {},
                            &value);
        for (const QString &entry : {QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("全选")})
            QVERIFY2(menu.contains(entry), qPrintable(menu.join(u' ')));
    }

    void enginePagesSpeakTheDesktopsLanguage()
    {
        // Nothing answers on the closed proxy of the test environment: the engine shows its
        // own error page.
        BrowserProfile browsing;
        // The page answers the questions still out when it is destroyed (with no text): what
        // the answers are written to must outlive the page.
        QString text;
        QWebEnginePage page(browsing.profile());
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(QStringLiteral("http://www.zorvani.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (page.toPlainText([&text](const QString &shown) { text = shown; }), !text.isEmpty()), 10000);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]{4}"))), qPrintable(text));
    }

    void otherDesktopsGetTheirOwnLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("Chinese, Taiwan") << "zh_TW" << "儲存" << "qtbase_zh_TW.qm";
        QTest::newRow("German") << "de_DE" << "Speichern" << "qtbase_de.qm";
        QTest::newRow("French") << "fr_FR" << "Enregistrer" << "qtbase_fr.qm";
        // No catalogue: Qt's own English, nothing installed.
        QTest::newRow("C") << "C" << "Save" << "";
        QTest::newRow("language Qt has no catalogue for") << "sw_KE" << "Save" << "";
    }

    void otherDesktopsGetTheirOwnLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, save);
        QFETCH(QString, catalogue);
        removeInstalledTranslators();
        const QStringList loaded = QtTranslations::Install(*qApp, QLocale(locale));
        QCOMPARE(visibleText(QCoreApplication::translate("QFileDialog", "&Save")), save);
        QStringList names;
        for (const QString &file : loaded)
            names << QFileInfo(file).fileName();
        QVERIFY2(catalogue.isEmpty() ? names.isEmpty() : names.contains(catalogue), qPrintable(names.join(u' ')));
    }
};

QUILLMOOR_GUI_TEST_MAIN(QtTranslationsTest)
#include "tst_qt_translations.moc"
