#pragma once

#include <QLabel>
#include <QWidget>

class QKeyEvent;

// The agent's version panel: a window that shows the main application's name, version,
// copyright and icon. Its views come from PerchApp_AboutWindow.ui.
class PerchApp_AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit PerchApp_AboutWindow(QWidget* parent = nullptr);

    // The views found by the tags the description gives them: the icon (600), the name (601),
    // the version (602) and the copyright (603); nullptr for one the window no longer holds.
    QLabel* iconView() { return labelWithTag(600); }
    QLabel* nameField() { return labelWithTag(601); }
    QLabel* versionField() { return labelWithTag(602); }
    QLabel* copyrightField() { return labelWithTag(603); }

    // Hides the panel; it keeps its contents and can be shown again.
    void orderOut() { hide(); }
    // Moves the panel to the centre of the available area of its screen.
    void center();
    // Shows the panel, raises it and asks for the keyboard focus.
    void makeKeyAndOrderFront();
    // Raises the panel over other windows, whether or not the agent is active.
    void orderFrontRegardless() { raise(); }

    // A key press or release that reaches the panel. The window's own handling has it first
    // (Qt's shortcut map has seen a key press before the window gets it). Ctrl+W, that is a key
    // press whose first character is "w" with Control held, hides the panel on the next pass of
    // the event loop, after this event has been handled, also in the nested loop of a modal
    // dialog or a menu. Answers whether the event was handled.
    bool performKeyEquivalent(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;

private:
    QLabel* labelWithTag(int tag);
};
