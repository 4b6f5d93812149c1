// The status menu: its fixed items, the pre-built default job items, the job items made from the
// settings at every opening, their titles and which of them can be chosen.
#include "menu/StatusMenuPart.h"

#include "menu/ItemIcons.h"
#include "menu/JobMenuItems.h"
#include "menu/MenuLog.h"
#include "menu/MenuModel.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/StatusMenu.h"
#include "platform/workspace/ImageFileCache.h"

#include <QAction>
#include <QMenu>

namespace perch::menu {

std::unique_ptr<QAction> StatusMenuPart::newJobItem(const JobItem& job) {
    auto item = std::make_unique<QAction>();
    setItemTitle(*item, job.title);
    setItemRole(*item, job.role());
    connect(item.get(), &QAction::triggered, this,
            [this, raw = item.get()] { selectedAction(raw); });
    return item;
}

QAction* StatusMenuPart::newMenuOwnedJobItem(const JobItem& job) {
    QAction* item = newJobItem(job).release();
    item->setParent(mStatusItemMenu.get());
    return item;
}

void StatusMenuPart::makeDefMenuItems() {
    const QString photoPath = photoApplicationPath(mOwnBundle);
    const auto folder = createFuncItemIcon(kSaveAsFile, std::nullopt);
    // Each item but the first-scan one is given up when its picture cannot be made.
    const auto prebuild = [this](std::unique_ptr<QAction>& field, DefaultItem which,
                                 const QString& photo, const std::optional<ItemImage>& picture) {
        field = newJobItem(defaultJobItem(which, photo, mOwnBundle));
        if (picture)
            setJobMenuImg(field.get(), false, -1, picture);
        else
            field.reset();
    };

    mDefFoaMItem = newJobItem(defaultJobItem(DefaultItem::FirstScan, photoPath, mOwnBundle));
    setJobMenuImg(mDefFoaMItem.get(), true, 1, std::nullopt);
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
    for (std::size_t slot = 0; slot < kDefaultMenuStrings.size(); ++slot) {
        auto* item = new QAction(mStatusItemMenu.get());
        setItemTitle(*item,
                     localizedText(QString::fromLatin1(kDefaultMenuStrings[slot]), mOwnBundle));
        setItemRole(*item, {kinds[slot], 0});
        item->setIcon(QIcon(*mDammyImage));
        connect(item, &QAction::triggered, this, [this, item] { selectedAction(item); });
        mStatusItemMenu->addAction(item);
        if (slot == 0 || slot == 2)
            mStatusItemMenu->addSeparator();
    }
}

void StatusMenuPart::insertJobItems(int base, const std::vector<JobRecord>& records) {
    JobItemInserter insert(*mStatusItemMenu, base);
    for (const JobRecord& record : records) {
        const JobItem job = jobItem(record, mOwnBundle);
        QAction* item = insert(newMenuOwnedJobItem(job));
        setJobMenuImg(item, job.picture.isFirstScan, job.picture.btnStatus,
                      createFuncItemIcon(job.picture.funcType, job.picture.funcPath));
    }
    insertJobSeparator(*mStatusItemMenu, base);
}

void StatusMenuPart::insertDefaultJobItems(int base) {
    const QString photoPath = photoApplicationPath(mOwnBundle);
    const DefaultSlots choice =
        defaultSlots(!photoPath.isEmpty(), {mDefFoaMItem != nullptr, mDef01MItem != nullptr,
                                            mDef0301MItem != nullptr, mDef0302MItem != nullptr});
    if (choice.releasePhotoItem)
        mDef0301MItem.reset();

    JobItemInserter insert(*mStatusItemMenu, base);
    for (const DefaultSlot& slot : choice.items) {
        if (slot.usePrebuilt) {
            insert(prebuiltItem(slot.item));
            continue;
        }
        const JobItem job = defaultJobItem(slot.item, photoPath, mOwnBundle);
        QAction* item = insert(newMenuOwnedJobItem(job));
        setJobMenuImg(item, job.picture.isFirstScan, job.picture.btnStatus,
                      createFuncItemIcon(job.picture.funcType, job.picture.funcPath));
    }
    insertJobSeparator(*mStatusItemMenu, base);
}

QAction* StatusMenuPart::prebuiltItem(DefaultItem which) const {
    switch (which) {
    case DefaultItem::FirstScan:
        return mDefFoaMItem.get();
    case DefaultItem::Folder:
        return mDef01MItem.get();
    case DefaultItem::Photo:
        return mDef0301MItem.get();
    case DefaultItem::PhotoFolder:
        return mDef0302MItem.get();
    case DefaultItem::Mail:
        break;
    }
    return nullptr;
}

bool StatusMenuPart::isPrebuiltItem(const QAction* item) const {
    return item && (item == mDefFoaMItem.get() || item == mDef01MItem.get() ||
                    item == mDef0301MItem.get() || item == mDef0302MItem.get());
}

void StatusMenuPart::trimMenu() {
    // Each rebuild may decode a bounded amount of image files; unchanged files are not decoded
    // again.
    ImageFileCache::shared().startRound();
    // Pre-built items leave the menu but stay with the part; the rest are discarded.
    QMenu* statusMenu = mStatusItemMenu.get();
    for (QList<QAction*> items = statusMenu->actions(); items.size() > kFixedItemCount;) {
        QAction* last = items.takeLast();
        statusMenu->removeAction(last);
        if (!isPrebuiltItem(last))
            delete last;
    }
}

void StatusMenuPart::updateMenuItems() {
    const MenuState state{mState.mOpenAppStatus, mState.mModalFlag, mState.mAppState,
                          mCallbacks.connectStatus()};
    const QList<QAction*> items = mStatusItemMenu->actions();
    for (int index = 0; index < items.size(); ++index) {
        QAction* item = items.at(index);
        if (!item->isSeparator())
            setItemTitle(*item, StatusMenu::itemTitle(item));
        item->setEnabled(isItemEnabled(index, itemRole(*item), state));
    }
}

void StatusMenuPart::menuNeedsUpdate(QMenu*) {
    if (!mStatusItemMenu)
        return;
    // While an alert is up, the handler of a choice may be waiting under it with its item: the
    // menu keeps the items it has, so that none is deleted under a running handler.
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
