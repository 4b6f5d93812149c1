// The status menu: its fixed items, the pre-built default job items, the job items made from the
// settings at every opening, their titles and which of them can be chosen.
#include "agent/PerchAppCntlr.h"

#include "agent/PerchApp_Utility.h"
#include "menu/JobMenuItems.h"
#include "menu/MenuLog.h"
#include "menu/MenuModel.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/StatusMenu.h"
#include "platform/workspace/ImageFileCache.h"

#include <QAction>
#include <QMenu>

namespace menu = perch::menu;

std::unique_ptr<QAction> PerchAppCntlr::newJobItem(const menu::JobItem& job) {
    auto item = std::make_unique<QAction>();
    menu::setItemTitle(*item, job.title);
    menu::setItemRole(*item, job.role());
    connect(item.get(), &QAction::triggered, this,
            [this, raw = item.get()] { selectedAction(raw); });
    return item;
}

QAction* PerchAppCntlr::newMenuOwnedJobItem(const menu::JobItem& job) {
    QAction* item = newJobItem(job).release();
    item->setParent(mStatusItemMenu.get());
    return item;
}

void PerchAppCntlr::makeDefMenuItems() {
    const QString photoPath = PerchApp_Utility::photoApplicationPath();
    const auto folder = createFuncItemIcon(menu::kSaveAsFile, std::nullopt);
    // Each item but the first-scan one is given up when its picture cannot be made.
    const auto prebuild = [this](std::unique_ptr<QAction>& field, menu::DefaultItem which,
                                 const QString& photo,
                                 const std::optional<menu::ItemImage>& picture) {
        field = newJobItem(menu::defaultJobItem(which, photo));
        if (picture)
            setJobMenuImg(field.get(), false, -1, picture);
        else
            field.reset();
    };

    mDefFoaMItem = newJobItem(menu::defaultJobItem(menu::DefaultItem::FirstScan, photoPath));
    setJobMenuImg(mDefFoaMItem.get(), true, 1, std::nullopt);
    prebuild(mDef01MItem, menu::DefaultItem::Folder, photoPath, folder);
    if (!photoPath.isEmpty())
        prebuild(mDef0301MItem, menu::DefaultItem::Photo, photoPath,
                 createFuncItemIcon(menu::kOpenByApplication, photoPath));
    prebuild(mDef0302MItem, menu::DefaultItem::PhotoFolder, photoPath, folder);
}

void PerchAppCntlr::createDefaultMenuItem() {
    constexpr menu::ItemRole::Kind kinds[] = {menu::ItemRole::CloseApp, menu::ItemRole::VersionInfo,
                                              menu::ItemRole::LaunchApp};
    static_assert(std::size(kinds) == menu::kDefaultMenuStrings.size());
    for (std::size_t slot = 0; slot < menu::kDefaultMenuStrings.size(); ++slot) {
        auto* item = new QAction(mStatusItemMenu.get());
        menu::setItemTitle(
            *item, perch::localizedText(QString::fromLatin1(menu::kDefaultMenuStrings[slot])));
        menu::setItemRole(*item, {kinds[slot], 0});
        item->setIcon(QIcon(*mDammyImage));
        connect(item, &QAction::triggered, this, [this, item] { selectedAction(item); });
        mStatusItemMenu->addAction(item);
        if (slot == 0 || slot == 2)
            mStatusItemMenu->addSeparator();
    }
}

void PerchAppCntlr::insertJobItems(int base, const std::vector<menu::JobRecord>& records) {
    menu::JobItemInserter insert(*mStatusItemMenu, base);
    for (const menu::JobRecord& record : records) {
        const menu::JobItem job = menu::jobItem(record);
        QAction* item = insert(newMenuOwnedJobItem(job));
        setJobMenuImg(item, job.picture.isFirstScan, job.picture.btnStatus,
                      createFuncItemIcon(job.picture.funcType, job.picture.funcPath));
    }
    menu::insertJobSeparator(*mStatusItemMenu, base);
}

void PerchAppCntlr::insertDefaultJobItems(int base) {
    const QString photoPath = PerchApp_Utility::photoApplicationPath();
    const menu::DefaultSlots choice = menu::defaultSlots(
        !photoPath.isEmpty(), {mDefFoaMItem != nullptr, mDef01MItem != nullptr,
                               mDef0301MItem != nullptr, mDef0302MItem != nullptr});
    if (choice.releasePhotoItem)
        mDef0301MItem.reset();

    menu::JobItemInserter insert(*mStatusItemMenu, base);
    for (const menu::DefaultSlot& slot : choice.items) {
        if (slot.usePrebuilt) {
            insert(prebuiltItem(slot.item));
            continue;
        }
        const menu::JobItem job = menu::defaultJobItem(slot.item, photoPath);
        QAction* item = insert(newMenuOwnedJobItem(job));
        setJobMenuImg(item, job.picture.isFirstScan, job.picture.btnStatus,
                      createFuncItemIcon(job.picture.funcType, job.picture.funcPath));
    }
    menu::insertJobSeparator(*mStatusItemMenu, base);
}

QAction* PerchAppCntlr::prebuiltItem(menu::DefaultItem which) const {
    switch (which) {
    case menu::DefaultItem::FirstScan:
        return mDefFoaMItem.get();
    case menu::DefaultItem::Folder:
        return mDef01MItem.get();
    case menu::DefaultItem::Photo:
        return mDef0301MItem.get();
    case menu::DefaultItem::PhotoFolder:
        return mDef0302MItem.get();
    case menu::DefaultItem::Mail:
        break;
    }
    return nullptr;
}

bool PerchAppCntlr::isPrebuiltItem(const QAction* item) const {
    return item && (item == mDefFoaMItem.get() || item == mDef01MItem.get() ||
                    item == mDef0301MItem.get() || item == mDef0302MItem.get());
}

void PerchAppCntlr::trimMenu() {
    // Each rebuild may decode a bounded amount of image files; unchanged files are not decoded
    // again.
    perch::ImageFileCache::shared().startRound();
    // Pre-built items leave the menu but stay with the controller; the rest are discarded.
    QMenu* statusMenu = mStatusItemMenu.get();
    for (QList<QAction*> items = statusMenu->actions(); items.size() > menu::kFixedItemCount;) {
        QAction* last = items.takeLast();
        statusMenu->removeAction(last);
        if (!isPrebuiltItem(last))
            delete last;
    }
}

void PerchAppCntlr::updateMenuItems() {
    const menu::MenuState state{mState->mOpenAppStatus, mState->mModalFlag, mState->mAppState,
                                mState->mConnectErr};
    const QList<QAction*> items = mStatusItemMenu->actions();
    for (int index = 0; index < items.size(); ++index) {
        QAction* item = items.at(index);
        if (!item->isSeparator())
            menu::setItemTitle(*item, perch::StatusMenu::itemTitle(item));
        item->setEnabled(menu::isItemEnabled(index, menu::itemRole(*item), state));
    }
}

void PerchAppCntlr::menuNeedsUpdate(QMenu*) {
    if (!mStatusItemMenu)
        return;
    // While an alert is up, the handler of a choice may be waiting under it with its item: the
    // menu keeps the items it has, so that none is deleted under a running handler.
    if (!perch::RunLoopMode::isDefault()) {
        qCInfo(lcMenu) << "menu kept as it stands: an alert is up";
        return;
    }
    trimMenu();
    noteSettingsRead();
    if (mState->mOpenAppStatus)
        transAppDataCheck(true);
    else
        checkAppDataPlist(true);
    // The wait for 'Data' blocks without running the event loop: nothing else has run meanwhile,
    // and choices made during it are taken once this opening is done.
    updateMenuItems();
    publishMenu();
}
