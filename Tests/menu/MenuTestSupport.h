#pragma once

#include "SettingsFixture.h"
#include "menu/MenuModel.h"
#include "menu/StatusMenuPart.h"
#include "platform/tray/MenuEntry.h"

#include <QImage>
#include <QString>

namespace perch::test {

// A settings test with helpers for the status menu: opening it, reading its pictures, and an
// installed photo application.
class MenuTest : public SettingsTest {
protected:
    void SetUp() override;

    // A controller after its start-up, the scanner usable.
    std::unique_ptr<PerchAppCntlr> startController();
    // The menu as a user opening it sees it: "title=tag" or "-" per item.
    QStringList openMenu();
    const menu::MenuItems& statusMenu() { return controller->menu().items(); }
    // The menu part's pre-built item for a default slot; nullptr when it holds none.
    const menu::MenuItem* prebuilt(menu::DefaultItem which) {
        return controller->menu().prebuiltItem(which);
    }
    // What the status item gives trays of the menu now, and that as menuItems writes it.
    const tray::MenuEntries& trayEntries();
    QStringList trayItems();
    // The first item with tag, or with role, in the menu; nullptr when none.
    const menu::MenuItem* itemWithTag(std::int64_t tag);
    const menu::MenuItem* itemWithRole(const menu::ItemRole& role);
    // Chooses the first item with tag, or with role, as a tray's click does.
    void choose(std::int64_t tag);
    void choose(const menu::ItemRole& role);

    // Names an application PhotoName in the agent's Info.plist (PerchPhotoApplication) and, when
    // installed, puts PhotoName.app in ~/Applications; then starts a fresh controller.
    void usePhotoApplication(bool installed);
    static QString photoApplicationPath();
    // The agent's own image of that name drawn 16x16, as the picture holds it.
    QImage namedImage16(const QString& name) const;

    std::unique_ptr<PerchAppCntlr> controller;
};

// A job entry of the settings record, and a record holding such entries.
Value jobEntry(std::int64_t number, const std::string& title, std::int64_t funcType = 0,
               std::optional<Value> iconPath = std::nullopt, std::int64_t btnState = -1);
Value recordWithJobs(Array jobs);

// An item's wide picture as a local menu draws it: its icon asked for at 16.
QImage exportedPicture(const menu::MenuItem& item);
// Whether item shows the very pictures of the pre-built item.
bool showsPrebuilt(const menu::MenuItem* item, const menu::MenuItem* prebuilt);
// The 16x16 square of picture whose left edge is at x.
QImage squareAt(const QImage& picture, int x);
// Whether every pixel of image is fully transparent.
bool isBlank(const QImage& image);

} // namespace perch::test
