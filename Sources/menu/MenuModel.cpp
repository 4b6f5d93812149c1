/*
 * Decides the status menu's content as plain values: tags, enabling, job items and the default
 * slots. Job items come from a settings record or from the built-in defaults, and both carry a
 * picture recipe instead of an image. The functions keep no state between calls, so the results
 * follow from the arguments and the string table.
 */
#include "menu/MenuModel.h"

#include "platform/ui/LocalizedText.h"

namespace perch::menu {
namespace {

// The main application's states in which the agent's own items may be used.
constexpr std::uint32_t kIdleAppState = 0;
constexpr std::uint32_t kReadyAppState = 306;

QString localized(const char* key, const Bundle* texts) {
    return localizedText(QString::fromLatin1(key), texts);
}

} // namespace

std::int64_t ItemRole::tag() const {
    switch (kind) {
    case CloseApp:
        return kCloseAppTag;
    case VersionInfo:
        return kVersionInfoTag;
    case LaunchApp:
        return kLaunchAppTag;
    case Job:
        break;
    }
    return settings::kJobTagBase + jobNumber;
}

// The order of tests matters: the two items that are always available return before the modal flag
// and the application state are looked at.
bool isItemEnabled(int index, const std::optional<ItemRole>& role, const MenuState& state) {
    if (role && (role->kind == ItemRole::VersionInfo || role->kind == ItemRole::LaunchApp))
        return true;
    // The state value counts only while the main application runs; with openAppStatus false, any
    // appState passes.
    const bool appAllows =
        state.appState == kIdleAppState || state.appState == kReadyAppState || !state.openAppStatus;
    if (state.modalFlag || !appAllows)
        return false;
    // With a connection error, CloseApp at index 0 stays enabled, while index 4 and everything
    // behind it is disabled.
    return state.connectErr == 0 || index < kFirstDeviceItemIndex;
}

// A first-scan record's own title is ignored in favour of the localized one; other records without
// a title get an empty string.
JobItem jobItem(const settings::JobRecord& record, const Bundle* texts) {
    PictureRecipe picture{record.isFirstScan(), record.btnState, record.funcType, record.iconPath};
    const QString title =
        record.isFirstScan() ? localized("JobList_Def00", texts) : record.title.value_or(QString());
    return {title, record.number, std::move(picture)};
}

JobItem defaultJobItem(DefaultItem which, const QString& photoAppPath, const Bundle* texts) {
    const auto item = [texts](const char* key, std::int32_t jobNumber, PictureRecipe picture) {
        return JobItem{localized(key, texts), jobNumber, std::move(picture)};
    };
    switch (which) {
    case DefaultItem::FirstScan:
        return item("JobList_Def00", settings::kFirstScanJobNumber, {true, 1, -1, {}});
    case DefaultItem::Folder:
        return item("JobList_Def01", 1, {false, -1, kSaveAsFile, {}});
    case DefaultItem::Mail:
        return item("JobList_Def02", 2, {false, -1, kAttachToMail, {}});
    case DefaultItem::Photo:
        return item("JobList_Def03_01", 3, {false, -1, kOpenByApplication, photoAppPath});
    case DefaultItem::PhotoFolder:
        return item("JobList_Def03_02", 3, {false, -1, kSaveAsFile, {}});
    }
    return {};
}

DefaultSlots defaultSlots(bool photoAppInstalled, const PrebuiltItems& prebuilt) {
    // The array index is the slot number. Slot 3 starts as a fresh folder variant, which the cases
    // below replace or adjust.
    DefaultSlots result{{{
        {DefaultItem::FirstScan, prebuilt.firstScan},
        {DefaultItem::Folder, prebuilt.folder},
        {DefaultItem::Mail, false},
        {DefaultItem::PhotoFolder, false},
    }}};
    DefaultSlot& slot3 = result.items[3];
    if (photoAppInstalled) {
        slot3 = {DefaultItem::Photo, prebuilt.photo};
    } else if (prebuilt.photo) {
        // usePrebuilt stays false here even when prebuilt.photoFolder is true: the refresh that
        // gives up the photo item gets a fresh PhotoFolder, and a later call with photo false can
        // use the pre-built one.
        result.releasePhotoItem = true;
    } else {
        slot3.usePrebuilt = prebuilt.photoFolder;
    }
    return result;
}

} // namespace perch::menu
