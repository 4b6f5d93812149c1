// Ctrl+W on the version panel: which key events hide it, that it hides only after the event has
// been handled, in nested event loops too, and that the window's own handling comes first.
#include "panel/PerchApp_AboutWindow.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Lets queued work and zero-delay timers run.
void settle() { QTest::qWait(50); }

struct KeyCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool handled;
};

const QString kControlW = QString(QChar(0x17)); // what X11 and Wayland keyboards give for Ctrl+W

const KeyCase kKeyCases[] = {
    {"ctrl w", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w", true},
    {"ctrl w as a control character", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, kControlW,
     true},
    {"ctrl alt w: other modifiers are not examined", QEvent::KeyPress, Qt::Key_W,
     Qt::ControlModifier | Qt::AltModifier, kControlW, true},
    {"ctrl w with more text", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "wx", true},
    {"ctrl shift w", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "W",
     false},
    {"ctrl shift w as a control character", QEvent::KeyPress, Qt::Key_W,
     Qt::ControlModifier | Qt::ShiftModifier, kControlW, false},
    {"w without control", QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w", false},
    {"alt w", QEvent::KeyPress, Qt::Key_W, Qt::AltModifier, "w", false},
    {"ctrl w released", QEvent::KeyRelease, Qt::Key_W, Qt::ControlModifier, "w", false},
    {"ctrl w without text", QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "", false},
    {"ctrl x", QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)), false},
    {"control key alone", QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, "", false},
};

class PanelKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PanelKeyTest, HidesOnlyForCtrlWAfterTheEvent) {
    const KeyCase& c = GetParam();
    SCOPED_TRACE(c.name);
    PerchApp_AboutWindow panel;
    panel.show();
    QKeyEvent event(c.type, c.key, c.modifiers, c.text);
    EXPECT_EQ(panel.performKeyEquivalent(&event), c.handled);
    // Not while the event is being handled.
    EXPECT_TRUE(panel.isVisible());
    settle();
    EXPECT_EQ(panel.isVisible(), !c.handled);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelKeyTest, ::testing::ValuesIn(kKeyCases));

// Shows the panel and waits until it is the active window, as a panel that the user types in is.
bool showActive(PerchApp_AboutWindow& panel) {
    panel.makeKeyAndOrderFront();
    return QTest::qWaitForWindowActive(&panel);
}

TEST(PanelKeyDeliveryTest, TypedCtrlWHidesTheShownPanelWhichShowsAgain) {
    PerchApp_AboutWindow panel;
    ASSERT_TRUE(showActive(panel));
    QTest::keyClick(&panel, 'w', Qt::ControlModifier);
    settle();
    EXPECT_FALSE(panel.isVisible());
    ASSERT_TRUE(showActive(panel));
    QTest::keyClick(&panel, 'W', Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(&panel, 'w');
    QTest::keyRelease(&panel, 'w', Qt::ControlModifier);
    settle();
    EXPECT_TRUE(panel.isVisible());
}

TEST(PanelKeyDeliveryTest, WindowShortcutComesFirst) {
    PerchApp_AboutWindow panel;
    int triggered = 0;
    QShortcut shortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W), &panel);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++triggered; });
    ASSERT_TRUE(showActive(panel));
    QTest::keyClick(&panel, 'w', Qt::ControlModifier);
    settle();
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(panel.isVisible());
}

// A panel whose own key handling takes Ctrl+W, as a subclass of the window would.
class PanelWithOwnKeys : public PerchApp_AboutWindow {
public:
    int seen = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_W) {
            ++seen;
            event->accept();
            return;
        }
        PerchApp_AboutWindow::keyPressEvent(event);
    }
};

TEST(PanelKeyDeliveryTest, WindowsOwnKeyHandlingComesFirstAndCountsAsHandled) {
    PanelWithOwnKeys panel;
    panel.show();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"));
    EXPECT_TRUE(panel.performKeyEquivalent(&event));
    settle();
    EXPECT_EQ(panel.seen, 1);
    EXPECT_TRUE(panel.isVisible());
}

// Nested event loops that are running when the hiding is due: a modal dialog and a menu.
struct NestedLoop {
    const char* name;
    // Runs a nested loop; stop() ends it.
    std::function<void(std::function<void()>& stop)> run;
};

const NestedLoop kNestedLoops[] = {
    {"modal dialog",
     [](std::function<void()>& stop) {
         QDialog dialog;
         dialog.setModal(true);
         stop = [&] { dialog.reject(); };
         dialog.exec();
     }},
    {"menu",
     [](std::function<void()>& stop) {
         QMenu menu;
         menu.addAction(QStringLiteral("Item"));
         stop = [&] { menu.close(); };
         menu.exec(QPoint(10, 10));
     }},
};

class PanelNestedLoopTest : public ::testing::TestWithParam<NestedLoop> {};

TEST_P(PanelNestedLoopTest, HidesWhileTheNestedLoopRuns) {
    SCOPED_TRACE(GetParam().name);
    PerchApp_AboutWindow panel;
    panel.show();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"));
    ASSERT_TRUE(panel.performKeyEquivalent(&event));

    // Only the nested loop runs from here on: it watches the panel and ends itself, after 5 s at
    // the latest.
    bool hiddenInside = false;
    std::function<void()> stop;
    const QDeadlineTimer deadline(5000);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stop)
            return;
        hiddenInside = !panel.isVisible();
        if (hiddenInside || deadline.hasExpired())
            stop();
    });
    watch.start(10);
    GetParam().run(stop);
    watch.stop();
    EXPECT_TRUE(hiddenInside);
}

INSTANTIATE_TEST_SUITE_P(Loops, PanelNestedLoopTest, ::testing::ValuesIn(kNestedLoops));

} // namespace
