// The status menu: its fixed items, the pre-built default job items, the job items made from the
// settings at every opening, and which of them can be chosen.
#include "menu/StatusMenuPart.h"

#include "menu/ItemIcons.h"
#include "menu/MenuLog.h"
#include "menu/MenuModel.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/LocalizedText.h"
#include "platform/workspace/ImageFileCache.h"

#include <QPixmap>

namespace perch::menu {

MenuItem StatusMenuPart::newJobItem(const JobItem& job) {
    MenuItem item;
    item.role = job.role();
    item.title = job.title;
    return item;
}

MenuItem StatusMenuPart::pictured(const JobItem& job) const {
    MenuItem item = newJobItem(job);
    setJobMenuImg(item, job.picture.isFirstScan, job.picture.btnStatus,
                  createFuncItemIcon(job.picture.funcType, job.picture.funcPath));
    return item;
}

void StatusMenuPart::makeDefMenuItems() {
    const QString photoPath = photoApplicationPath(mOwnBundle);
    const auto folder = createFuncItemIcon(kSaveAsFile, std::nullopt);
    // Each item but the first-scan one is given up when its picture cannot be made.
    const auto prebuild = [this](std::optional<MenuItem>& field, DefaultItem which,
                                 const QString& photo, const std::optional<ItemImage>& picture) {
        field.reset();
        if (!picture)
            return;
        field = newJobItem(defaultJobItem(which, photo, mOwnBundle));
        setJobMenuImg(*field, false, -1, picture);
    };

    mDefFoaMItem = newJobItem(defaultJobItem(DefaultItem::FirstScan, photoPath, mOwnBundle));
    setJobMenuImg(*mDefFoaMItem, true, 1, std::nullopt);
    prebuild(mDef01MItem, DefaultItem::Folder, photoPath, folder);
    if (!photoPath.isEmpty())
        prebuild(mDef0301MItem, DefaultItem::Photo, photoPath,
                 createFuncItemIcon(kOpenByApplication, photoPath));
    prebuild(mDef0302MItem, DefaultItem::PhotoFolder, photoPath, folder);
}

void StatusMenuPart::createDefaultMenuItem() {
    constexpr ItemRole::Kind kinds[] = {ItemRole::CloseApp, ItemRole::VersionInfo,
                                        ItemRole::LaunchApp};
    static_assert(std::size(kinds) == kDefaultMenuStrings.size());
    const QIcon blank = mDammyImage ? QIcon(*mDammyImage) : QIcon();
    for (std::size_t slot = 0; slot < kDefaultMenuStrings.size(); ++slot) {
        mStatusItemMenu.push_back(
            {ItemRole{kinds[slot], 0},
             localizedText(QString::fromLatin1(kDefaultMenuStrings[slot]), mOwnBundle), blank,
             blank});
        if (slot == 0 || slot == 2)
            mStatusItemMenu.push_back(MenuItem::separator());
    }
}

void StatusMenuPart::appendJobItems(MenuItems jobs) {
    const std::size_t first = mStatusItemMenu.size();
    mStatusItemMenu.insert(mStatusItemMenu.end(), std::make_move_iterator(jobs.begin()),
                           std::make_move_iterator(jobs.end()));
    // The first-scan item stands apart from the jobs after it.
    if (mStatusItemMenu.size() > first + 1)
        mStatusItemMenu.insert(mStatusItemMenu.begin() + static_cast<std::ptrdiff_t>(first + 1),
                               MenuItem::separator());
}

void StatusMenuPart::insertJobItems(const std::vector<settings::JobRecord>& records) {
    MenuItems jobs;
    jobs.reserve(records.size());
    for (const settings::JobRecord& record : records)
        jobs.push_back(pictured(jobItem(record, mOwnBundle)));
    appendJobItems(std::move(jobs));
}

void StatusMenuPart::insertDefaultJobItems() {
    const QString photoPath = photoApplicationPath(mOwnBundle);
    const DefaultSlots choice =
        defaultSlots(!photoPath.isEmpty(), {mDefFoaMItem.has_value(), mDef01MItem.has_value(),
                                            mDef0301MItem.has_value(), mDef0302MItem.has_value()});
    if (choice.releasePhotoItem)
        mDef0301MItem.reset();

    MenuItems jobs;
    for (const DefaultSlot& slot : choice.items) {
        const MenuItem* prebuilt = slot.usePrebuilt ? prebuiltItem(slot.item) : nullptr;
        jobs.push_back(prebuilt ? *prebuilt
                                : pictured(defaultJobItem(slot.item, photoPath, mOwnBundle)));
    }
    appendJobItems(std::move(jobs));
}

const MenuItem* StatusMenuPart::prebuiltItem(DefaultItem which) const {
    const std::optional<MenuItem>* slot = nullptr;
    switch (which) {
    case DefaultItem::FirstScan:
        slot = &mDefFoaMItem;
        break;
    case DefaultItem::Folder:
        slot = &mDef01MItem;
        break;
    case DefaultItem::Photo:
        slot = &mDef0301MItem;
        break;
    case DefaultItem::PhotoFolder:
        slot = &mDef0302MItem;
        break;
    case DefaultItem::Mail:
        return nullptr;
    }
    return slot && *slot ? &**slot : nullptr;
}

void StatusMenuPart::trimMenu() {
    // Each rebuild may decode a bounded amount of image files; unchanged files are not decoded
    // again.
    ImageFileCache::shared().startRound();
    if (mStatusItemMenu.size() > static_cast<std::size_t>(kFixedItemCount))
        mStatusItemMenu.resize(kFixedItemCount);
}

void StatusMenuPart::updateMenuItems() {
    const MenuState state{mState.mOpenAppStatus, mState.mModalFlag, mState.mAppState,
                          mCallbacks.connectStatus()};
    for (std::size_t index = 0; index < mStatusItemMenu.size(); ++index) {
        MenuItem& item = mStatusItemMenu[index];
        item.enabled = isItemEnabled(static_cast<int>(index), item.role, state);
    }
}

void StatusMenuPart::menuNeedsUpdate() {
    if (!mHasMenu)
        return;
    // While an alert is up, the handler of a choice may be waiting under it: the menu keeps the
    // items it has.
    if (!RunLoopMode::isDefault()) {
        qCInfo(lcMenu) << "menu kept as it stands: an alert is up";
        return;
    }
    trimMenu();
    noteSettingsRead();
    if (mState.mOpenAppStatus)
        mCallbacks.askForData();
    else
        checkAppDataPlist(true);
    // The wait for 'Data' blocks without running the event loop: nothing else has run meanwhile,
    // and choices made during it are taken once this opening is done.
    updateMenuItems();
    publishMenu();
}

} // namespace perch::menu
