#pragma once

#include "NamedImage.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace perch {

// The agent's item in the desktop's tray. It keeps its state (image, tool tip, menu) itself, so
// that it can be read without a tray, and shows it through QSystemTrayIcon where the platform has
// one.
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

    void setMenu(QMenu* menu);
    QMenu* menu() const { return mMenu; }

    void setToolTip(const QString& toolTip);
    const QString& toolTip() const { return mToolTip; }

private:
    StatusItem();

    QSystemTrayIcon* mTray = nullptr;
    QString mImageName;
    QString mToolTip;
    QMenu* mMenu = nullptr;
    bool mHighlightMode = false;
};

} // namespace perch
