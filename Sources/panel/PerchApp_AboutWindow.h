#pragma once

#include <QWidget>

// The agent's version panel: a window that shows the main application's name, version,
// copyright and icon.
class PerchApp_AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit PerchApp_AboutWindow(QWidget* parent = nullptr);

    // Hides the panel; it keeps its contents and can be shown again.
    void orderOut() { hide(); }
};
