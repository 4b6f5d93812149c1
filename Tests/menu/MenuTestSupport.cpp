#include "MenuTestSupport.h"

#include "menu/MenuEntries.h"
#include "platform/tray/TrayItem.h"
#include "platform/ui/NamedImage.h"

#include <QDir>

namespace perch::test {

void MenuTest::SetUp() {
    SettingsTest::SetUp();
    QDir(homeDir() + QStringLiteral("/Applications")).removeRecursively();
    setScanner(0, 0); // usable: job items can be chosen
    controller = startController();
}

QStringList MenuTest::openMenu() {
    controller->menu().menuNeedsUpdate();
    return menuItems(statusMenu());
}

const tray::MenuEntries& MenuTest::trayEntries() {
    return controller->menu().statusItem()->trayItem().menuEntries();
}

QStringList MenuTest::trayItems() {
    // Entries are made one per item, in the menu's order: each entry's tag is its item's.
    const menu::MenuItems& menu = statusMenu();
    const tray::MenuEntries& entries = trayEntries();
    QStringList items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t tag = i < menu.size() && menu[i].role ? menu[i].role->tag() : 0;
        items << (entries[i].separator ? QStringLiteral("-")
                                       : QStringLiteral("%1=%2").arg(entries[i].label).arg(tag));
    }
    return items;
}

const menu::MenuItem* MenuTest::itemWithTag(std::int64_t tag) {
    for (const menu::MenuItem& item : statusMenu()) {
        if (item.role && item.role->tag() == tag)
            return &item;
    }
    return nullptr;
}

const menu::MenuItem* MenuTest::itemWithRole(const menu::ItemRole& role) {
    for (const menu::MenuItem& item : statusMenu()) {
        if (item.role == role)
            return &item;
    }
    return nullptr;
}

void MenuTest::choose(std::int64_t tag) {
    const menu::MenuItem* item = itemWithTag(tag);
    ASSERT_NE(item, nullptr) << "no item with tag " << tag;
    controller->menu().selectedAction(*item->role);
}

void MenuTest::choose(const menu::ItemRole& role) {
    ASSERT_NE(itemWithRole(role), nullptr) << "no item with tag " << role.tag();
    controller->menu().selectedAction(role);
}

QString MenuTest::photoApplicationPath() {
    return homeDir() + QStringLiteral("/Applications/PhotoName.app");
}

void MenuTest::usePhotoApplication(bool installed) {
    Dictionary info = *BundleTree::builtInfo(agentPath).asDictionary();
    info.emplace_back("PerchPhotoApplication", Value("PhotoName"));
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
    if (iconPath)
        entry.emplace_back("ZBMenu_FuncIcnsPath", *iconPath);
    return Value(std::move(entry));
}

Value recordWithJobs(Array jobs) {
    return Value(
        Dictionary{{"ZB_AppState", number(0)}, {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

QImage exportedPicture(const menu::MenuItem& item) {
    return item.picture.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool showsPrebuilt(const menu::MenuItem* item, const menu::MenuItem* prebuilt) {
    return item && prebuilt && item->role == prebuilt->role &&
           item->picture.cacheKey() == prebuilt->picture.cacheKey();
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

QImage squareAt(const QImage& picture, int x) { return picture.copy(x, 0, 16, 16); }

bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace perch::test
