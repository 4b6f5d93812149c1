#pragma once

#include "panel/PerchApp_AboutWindow.h"

#include <QString>

#include <functional>
#include <optional>

namespace perch {
class Bundle;
}

namespace perch::panel {

// The version panel: its window, filled from the main application's bundle and shown from the
// menu; Ctrl+W (the window's own) and the main application's status query hide it.
class VersionPanel {
public:
    // Where the panel's texts and image names come from, asked afresh at each fill.
    struct Source {
        // The main application's string under a key, localized first; nullopt when there is no
        // main application or no such string.
        std::function<std::optional<QString>(const QString& key)> mainAppString;
        // The agent's own string under a key; empty when there is none.
        std::function<QString(const QString& key)> ownString;
        // The agent's bundle, whose images and texts the panel shows; it outlives the panel.
        const Bundle* ownBundle = nullptr;
    };

    explicit VersionPanel(Source source);

    // Fills the window: the main application's name, version, copyright and icon, its title and
    // window icon.
    void awakeFromNib();
    // Brings the window to the front, centred unless it is already on screen.
    void openVersionPanel();
    // Hides the window; it keeps its contents.
    void orderOut() { mWindow.orderOut(); }

    PerchApp_AboutWindow& window() { return mWindow; }

private:
    Source mSource;
    PerchApp_AboutWindow mWindow;
};

} // namespace perch::panel
