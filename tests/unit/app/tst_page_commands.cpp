// Which keys in a page are the browser's commands, and which go their usual way to the page.

#include "app/browser/PageCommand.h"

#include <QtTest>

// Test columns carry their values in QVariant, which can hold these two types only once they are
// declared. The macro has to stand outside any class or namespace.
Q_DECLARE_METATYPE(PageCommand)
Q_DECLARE_METATYPE(KeyPlace)

class PageCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        // The key column is int, and a row's values must match their column's type exactly, hence
        // the int() around each Qt::Key below.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<KeyPlace>("place");
        QTest::addColumn<PageCommand>("command");
        // These are flag sets rather than single enum values, so they fit the modifiers column
        // directly and can be joined with |.
        const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                                    shift = Qt::ShiftModifier;
        const KeyPlace page = KeyPlace::Page, bar = KeyPlace::Bar;
        QTest::newRow("Ctrl+P prints") << int(Qt::Key_P) << ctrl << page << PageCommand::Print;
        QTest::newRow("P alone is the page's") << int(Qt::Key_P) << none << page << PageCommand::None;
        // One modifier too many is enough to hand the key back to the page: holding Ctrl is not
        // the whole condition.
        QTest::newRow("Ctrl+Alt+P is the page's") << int(Qt::Key_P) << (ctrl | alt) << page << PageCommand::None;
        QTest::newRow("Ctrl+F finds") << int(Qt::Key_F) << ctrl << page << PageCommand::Find;
        // The place makes no difference to Ctrl+F, in contrast to Escape below.
        QTest::newRow("Ctrl+F in the find bar") << int(Qt::Key_F) << ctrl << bar << PageCommand::Find;
        QTest::newRow("F3 next") << int(Qt::Key_F3) << none << page << PageCommand::FindNext;
        QTest::newRow("Shift+F3 previous") << int(Qt::Key_F3) << shift << page << PageCommand::FindPrevious;
        QTest::newRow("Alt+Left back") << int(Qt::Key_Left) << alt << page << PageCommand::Back;
        QTest::newRow("Alt+Right forward") << int(Qt::Key_Right) << alt << page << PageCommand::Forward;
        QTest::newRow("Left alone moves the caret") << int(Qt::Key_Left) << none << page << PageCommand::None;
        // The arrows are commands with Alt only; with Ctrl or alone they belong to text editing.
        QTest::newRow("Ctrl+Left moves by word") << int(Qt::Key_Left) << ctrl << page << PageCommand::None;
        QTest::newRow("Backspace is the page's") << int(Qt::Key_Backspace) << none << page << PageCommand::None;
        QTest::newRow("F5 reloads") << int(Qt::Key_F5) << none << page << PageCommand::Reload;
        QTest::newRow("Ctrl+R reloads") << int(Qt::Key_R) << ctrl << page << PageCommand::Reload;
        // Either Ctrl or Shift turns F5 into the reload past the cache. With R, Ctrl is already
        // needed for the plain reload, so Shift has to be added.
        QTest::newRow("Ctrl+F5 past the cache") << int(Qt::Key_F5) << ctrl << page << PageCommand::ReloadBypassingCache;
        QTest::newRow("Shift+F5 past the cache") << int(Qt::Key_F5) << shift << page << PageCommand::ReloadBypassingCache;
        QTest::newRow("Ctrl+Shift+R past the cache") << int(Qt::Key_R) << (ctrl | shift) << page << PageCommand::ReloadBypassingCache;
        QTest::newRow("Escape in the page stops") << int(Qt::Key_Escape) << none << page << PageCommand::Stop;
        // Escape gives Stop in the page but None here, so that the bar can use the key itself.
        QTest::newRow("Escape in a bar is the bar's") << int(Qt::Key_Escape) << none << bar << PageCommand::None;
        QTest::newRow("Ctrl+= zooms in") << int(Qt::Key_Equal) << ctrl << page << PageCommand::ZoomIn;
        // On many keyboards the plus sign needs Shift, so Shift is tolerated here and does not
        // change the command as it does with R.
        QTest::newRow("Ctrl++ (shifted) zooms in") << int(Qt::Key_Plus) << (ctrl | shift) << page << PageCommand::ZoomIn;
        // Qt marks keypad keys with a modifier of their own, which must not keep the shortcut from
        // matching.
        QTest::newRow("keypad Ctrl++ zooms in") << int(Qt::Key_Plus) << (ctrl | Qt::KeypadModifier) << page << PageCommand::ZoomIn;
        QTest::newRow("Ctrl+- zooms out") << int(Qt::Key_Minus) << ctrl << page << PageCommand::ZoomOut;
        QTest::newRow("Ctrl+0 resets the zoom") << int(Qt::Key_0) << ctrl << page << PageCommand::ZoomReset;
        QTest::newRow("= alone is typed") << int(Qt::Key_Equal) << none << page << PageCommand::None;
        // A Ctrl combination that is not listed gives None and goes its usual way to the page.
        QTest::newRow("Ctrl+N is no command") << int(Qt::Key_N) << ctrl << page << PageCommand::None;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(KeyPlace, place);
        QFETCH(PageCommand, command);
        QCOMPARE(PageCommandForKey(key, modifiers, place), command);
    }

    void mouseButtons_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<PageCommand>("command");
        QTest::newRow("back button") << Qt::BackButton << PageCommand::Back;
        QTest::newRow("forward button") << Qt::ForwardButton << PageCommand::Forward;
        // None means that the click is left to the page, so links and middle clicks work as usual.
        QTest::newRow("left button is the page's") << Qt::LeftButton << PageCommand::None;
        QTest::newRow("middle button is the page's") << Qt::MiddleButton << PageCommand::None;
    }

    void mouseButtons()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(PageCommand, command);
        QCOMPARE(PageCommandForMouseButton(button), command);
    }
};

// The functions under test only map values to values, so no application object is created.
QTEST_APPLESS_MAIN(PageCommandsTest)
#include "tst_page_commands.moc"
