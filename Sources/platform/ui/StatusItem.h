#pragma once

#include "platform/tray/MenuEntry.h"
#include "platform/ui/NamedImage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace perch {

namespace tray {
class TrayItem;
}

// The agent's item in the desktop's tray. It keeps its state (image, tool tip, menu) itself, so
// that it can be read without a tray, and shows it through a tray item of our own
// (tray::TrayItem): a StatusNotifierItem with its menu served over D-Bus where a
// StatusNotifierWatcher runs, an XEmbed icon on X11 where none does.
class StatusItem : public QObject {
    Q_OBJECT

public:
    static constexpr double kVariableLength = -1;

    // The status bar's new item.
    static std::unique_ptr<StatusItem> statusItemWithLength(double length);
    ~StatusItem() override;

    // nullopt leaves the item without an image.
    void setImage(const std::optional<NamedImage>& image);
    // The name of the image shown, or "" when none.
    const QString& imageName() const { return mImageName; }

    void setHighlightMode(bool highlight) { mHighlightMode = highlight; }
    bool highlightMode() const { return mHighlightMode; }

    // What a tray about to show the item's menu calls first: where the menu's owner brings it up
    // to date. What trays show is what setMenuEntries gave last.
    void setMenuNeedsUpdate(std::function<void()> handler);
    // The menu's entries as trays are to show them now; none for no menu.
    void setMenuEntries(tray::MenuEntries entries);

    void setToolTip(const QString& toolTip);
    const QString& toolTip() const { return mToolTip; }

    tray::TrayItem& trayItem() const { return *mTray; }

private:
    StatusItem();

    std::unique_ptr<tray::TrayItem> mTray;
    QString mImageName;
    QString mToolTip;
    bool mHighlightMode = false;
};

} // namespace perch
