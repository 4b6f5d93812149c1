#pragma once

#include "settings/JobRecord.h"

#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace perch {
class Bundle;
}

// The status menu's content as plain values: which items it holds, their titles, tags, pictures
// and whether they can be chosen. The tray's menu and any menu drawn locally are made from these.
namespace perch::menu {

// Tags of the fixed items.
inline constexpr std::int64_t kCloseAppTag = 101;
inline constexpr std::int64_t kVersionInfoTag = 102;
inline constexpr std::int64_t kLaunchAppTag = 103;

// What an item stands for: one of the three fixed items, or a scan job with its number. The role
// decides what choosing the item does and whether it can be chosen; the tag is only derived from
// it. Tags alone would let a job number alias a fixed item (job -899 has CloseApp's tag 101).
struct ItemRole {
    enum Kind : std::uint8_t { CloseApp, VersionInfo, LaunchApp, Job };

    Kind kind = Job;
    std::int32_t jobNumber = 0; // for Job only

    static constexpr ItemRole job(std::int32_t number) { return {Job, number}; }
    // 101, 102 or 103 for a fixed item; 1000 plus the job number for a job (999 first scan).
    std::int64_t tag() const;
    bool isFirstScan() const { return kind == Job && jobNumber == settings::kFirstScanJobNumber; }

    bool operator==(const ItemRole&) const = default;
};
// One item of the status menu: what it stands for (none for a separator), its title as written,
// its pictures and whether it can be chosen now.
struct MenuItem {
    std::optional<ItemRole> role;
    QString title;
    // The wide picture (37x16 for a job, the blank 16x16 for a fixed item) and the square one
    // trays show.
    QIcon picture;
    QIcon square;
    bool enabled = true;

    static MenuItem separator() { return {}; }
    bool isSeparator() const { return !role; }
};
using MenuItems = std::vector<MenuItem>;

// CloseApp, separator, VersionInfo, LaunchApp, separator: job items follow from this index.
inline constexpr int kFixedItemCount = 5;
// The first index that a scanner that cannot be used disables: the separator after LaunchApp.
inline constexpr int kFirstDeviceItemIndex = 4;

// The title keys of the fixed items, in menu order; their tags are 101, 102 and 103.
inline constexpr std::array<const char*, 3> kDefaultMenuStrings = {"CloseApp", "VersionInfo",
                                                                   "LaunchApp"};

// The function types of a job entry.
enum FunctionType : std::int32_t {
    kSaveAsFile = 0,
    kAttachToMail = 1,
    kPrint = 2,
    kOpenByApplication = 3,
    kGeneral = 4,
};

// The controller's state that decides which items can be chosen.
struct MenuState {
    bool openAppStatus = false;
    bool modalFlag = false;
    std::uint32_t appState = 0;
    std::int32_t connectErr = 0;
};

// Whether the item at index, with role (none for a separator), can be chosen: VersionInfo and
// LaunchApp always; everything else when not modal and either the main application's state allows
// it (0 or 306) or it does not run; from the separator after LaunchApp on, only with a usable
// scanner.
bool isItemEnabled(int index, const std::optional<ItemRole>& role, const MenuState& state);

// How a job item's 37x16 picture is made: the first-scan image (with the device-button badge at
// button state 1), or the function image of funcType with funcPath.
struct PictureRecipe {
    bool isFirstScan = false;
    std::int32_t btnStatus = -1;
    std::int32_t funcType = -1;
    std::optional<QString> funcPath;

    bool operator==(const PictureRecipe&) const = default;
};

// One job item: its title as written (before any shortening for the screen), job number and
// picture.
struct JobItem {
    QString title;
    std::int32_t jobNumber = 0;
    PictureRecipe picture;

    ItemRole role() const { return ItemRole::job(jobNumber); }

    bool operator==(const JobItem&) const = default;
};

// The job item of one job entry: titled by "JobList_Def00" of texts' string table (the agent's
// bundle) for the first-scan job, else by the entry's title or "".
JobItem jobItem(const settings::JobRecord& record, const Bundle* texts);

// The default job items, which stand in for the job list when there are no settings.
enum class DefaultItem {
    FirstScan,   // slot 0, "JobList_Def00", 999
    Folder,      // slot 1, "JobList_Def01", 1001
    Mail,        // slot 2, "JobList_Def02", 1002
    Photo,       // slot 3 with the photo application, "JobList_Def03_01", 1003
    PhotoFolder, // slot 3 without it, "JobList_Def03_02", 1003
};
// The item, made afresh and titled from texts' string table; photoAppPath is the photo
// application's path (for Photo).
JobItem defaultJobItem(DefaultItem which, const QString& photoAppPath, const Bundle* texts);

// Which of the pre-built default items the controller holds.
struct PrebuiltItems {
    bool firstScan = false;
    bool folder = false;
    bool photo = false;
    bool photoFolder = false;
};

// What a refresh without settings puts at one slot.
struct DefaultSlot {
    DefaultItem item;
    bool usePrebuilt = false;
};

// The four slots of a refresh without settings. Slot 2 is always fresh. Slot 3 uses the photo
// item while the photo application is installed, else the folder variant; a pre-built photo item
// found with the application gone is given up (releasePhotoItem) and a fresh item stands in.
struct DefaultSlots {
    std::array<DefaultSlot, 4> items;
    bool releasePhotoItem = false;
};
DefaultSlots defaultSlots(bool photoAppInstalled, const PrebuiltItems& prebuilt);

} // namespace perch::menu
