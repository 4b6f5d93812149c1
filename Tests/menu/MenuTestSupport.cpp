/*
 * Drives the status menu for tests without a visible menu, and builds the settings records and
 * images they compare. Set-up makes the scanner usable and starts a controller; the helpers then
 * read that controller's menu, either directly or through the entries handed to trays. Changes to
 * the agent's bundle or the installed application are followed by a new controller, which replaces
 * the shared one, so menu items and entries fetched earlier must not be used afterwards.
 */
#include "MenuTestSupport.h"

#include "menu/JobMenuItems.h"
#include "menu/MenuEntries.h"
#include "platform/tray/TrayItem.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace perch::test {

// The base set-up comes first, since the helpers below rely on it. Clearing Applications makes
// each test begin without a photo application.
void MenuTest::SetUp() {
    SettingsTest::SetUp();
    QDir(homeDir() + QStringLiteral("/Applications")).removeRecursively();
    setScanner(0, 0); // usable: job items can be chosen
    controller = startController();
}

QStringList MenuTest::openMenu() {
    // Emits the signal Qt sends before showing a menu, so nothing appears on screen. The items are
    // read only afterwards, to include what the handlers rebuilt.
    emit statusMenu().aboutToShow();
    return menuItems(statusMenu());
}

const tray::MenuEntries& MenuTest::trayEntries() {
    return controller->menu().statusItem()->trayItem().menuEntries();
}

QStringList MenuTest::trayItems() {
    QStringList items;
    const auto keyed = menu::keyedItems(statusMenu());
    for (const tray::MenuEntry& entry : trayEntries()) {
        if (entry.separator) {
            items << QStringLiteral("-");
            continue;
        }
        // Tray entries carry no tag, so it is looked up by key in the status menu. Job 4 titled
        // Scan reads "Scan=1004"; an entry whose key matches no item reads "=0".
        std::int64_t tag = 0;
        for (const auto& [key, item] : keyed)
            if (key == entry.key)
                tag = menu::itemTag(*item);
        items << QStringLiteral("%1=%2").arg(entry.label).arg(tag);
    }
    return items;
}

QAction* MenuTest::itemWithTag(std::int64_t tag) {
    for (QAction* item : statusMenu().actions()) {
        // Separators read as tag 0, which job -1000 has too, so they are skipped. Where a job
        // shares a fixed item's tag, the first in the menu wins; itemWithRole tells them apart.
        if (!item->isSeparator() && menu::itemTag(*item) == tag)
            return item;
    }
    return nullptr;
}

QAction* MenuTest::itemWithRole(const menu::ItemRole& role) {
    for (QAction* item : statusMenu().actions()) {
        if (menu::itemRole(*item) == role)
            return item;
    }
    return nullptr;
}

QString MenuTest::photoApplicationPath() {
    return homeDir() + QStringLiteral("/Applications/PhotoName.app");
}

void MenuTest::usePhotoApplication(bool installed) {
    Dictionary info = *BundleTree::builtInfo(agentPath).asDictionary();
    info.emplace_back("PerchPhotoApplication", Value("PhotoName"));
    // A failed ASSERT leaves only this helper: the calling test runs on with the earlier
    // controller.
    ASSERT_TRUE(writePlist(agentPath + QStringLiteral("/Contents/Info.plist"), Value(info)));
    ownBundle = BundleTree::bundleAt(agentPath);
    if (installed) {
        ASSERT_TRUE(QDir().mkpath(photoApplicationPath() + QStringLiteral("/Contents/MacOS")));
    }
    controller = startController();
}

std::unique_ptr<PerchAppCntlr> MenuTest::startController() {
    auto started = AgentTest::startController();
    // A usable scanner: its reading noted as a tick notes it.
    started->watcher().checkScannerAction(0, 0);
    return started;
}

Value jobEntry(std::int64_t jobNumber, const std::string& title, std::int64_t funcType,
               std::optional<Value> iconPath, std::int64_t btnState) {
    Dictionary entry{{"ZBMenu_Num", number(jobNumber)},
                     {"ZBMenu_TitleStr", Value(title)},
                     {"ZBMenu_FuncType", number(funcType)},
                     {"ZBMenu_BtnState", number(btnState)}};
    // Without a path the key is left out altogether, rather than written empty.
    if (iconPath)
        entry.emplace_back("ZBMenu_FuncIcnsPath", *iconPath);
    return Value(std::move(entry));
}

Value recordWithJobs(Array jobs) {
    return Value(
        Dictionary{{"ZB_AppState", number(0)}, {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

QImage exportedPicture(const QAction& item) {
    // A job's wide picture comes back whole although 16 is asked for. The fixed format matters
    // because QImage equality also compares formats.
    return item.icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage MenuTest::namedImage16(const QString& name) const {
    const auto image = NamedImage::imageNamed(name, ownBundle ? &*ownBundle : nullptr);
    if (!image)
        return {};
    return image->icon()
        .pixmap(QSize(16, 16), 1.0)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Columns past the picture's right edge come out transparent, so a wrong x can look like a blank
// square.
QImage squareAt(const QImage& picture, int x) { return picture.copy(x, 0, 16, 16); }

// A null image has no pixels to fail on and counts as blank; check for null first where that
// matters.
bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace perch::test
