#pragma once

#include "panel/PerchApp_AboutWindow.h"
#include "platform/ui/NamedImage.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace perch {
class Bundle;
}

namespace perch::panel {

// The version panel: its window, filled from the main application's bundle and shown from the
// menu; Ctrl+W (the window's own) and the main application's status query hide it. The window,
// its fonts and its decoded icon cost memory for the agent's whole life and most sessions never
// show it: it is made when first needed (shown, or asked for), with what the last fill read.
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
    ~VersionPanel();

    // Fills the window: reads the main application's name, version, copyright and icon, and the
    // window's title, now; the window shows them (its window icon the same icon), at once when it
    // exists, else once made.
    void awakeFromNib();
    // Brings the window to the front, centred unless it is already on screen.
    void openVersionPanel();
    // Hides the window; it keeps its contents. Nothing to do while there is no window.
    void orderOut();

    // The window, made (and given what the last fill read) at the first call.
    PerchApp_AboutWindow& window();
    // Whether the window has been made.
    bool hasWindow() const { return mWindow != nullptr; }

private:
    // What a fill read, for the window to show.
    struct Contents {
        QString name;
        QString version;
        QString copyright;
        QString title;
        std::optional<NamedImage> image;
    };
    void show(const Contents& contents);

    Source mSource;
    std::optional<Contents> mContents;
    std::unique_ptr<PerchApp_AboutWindow> mWindow;
};

} // namespace perch::panel
