// The menu's content as plain values: which items can be chosen, and which default items a
// refresh without settings puts in.
#include "menu/MenuModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace perch::menu;
using perch::settings::JobRecord;
using perch::settings::kJobTagBase;

// The enabled flags of the fixed items and four job items, in menu order. Jobs -898 and -897
// carry the tags of VersionInfo and LaunchApp, and must still follow the job items' rules.
std::vector<bool> enabledFlags(const MenuState& state) {
    // Separators have no role and stand here as std::nullopt. The list mirrors the menu's
    // positions, because isItemEnabled is given the index as well. A job's tag is its number plus
    // 1000, so job -898 gets 102 and job -897 gets 103.
    const std::optional<ItemRole> roles[] = {ItemRole{ItemRole::CloseApp},
                                             std::nullopt,
                                             ItemRole{ItemRole::VersionInfo},
                                             ItemRole{ItemRole::LaunchApp},
                                             std::nullopt,
                                             ItemRole::job(-1),
                                             std::nullopt,
                                             ItemRole::job(4),
                                             ItemRole::job(-898),
                                             ItemRole::job(-897)};
    std::vector<bool> flags;
    // The first two separators differ only by index: fixedOnly below expects index 1 on and index
    // 4 off. Moving a role in the list therefore changes what is asked, and the expected flags
    // must move with it.
    for (int index = 0; index < static_cast<int>(std::size(roles)); ++index)
        flags.push_back(isItemEnabled(index, roles[index], state));
    return flags;
}

TEST(MenuModelTest, EnablingRules) {
    // One flag for each of the ten roles above; a vector of another length would not compare
    // equal.
    const std::vector<bool> all(10, true);
    const std::vector<bool> onlyVersionAndLaunch = {false, false, true,  true,  false,
                                                    false, false, false, false, false};
    const std::vector<bool> fixedOnly = {true,  true,  true,  true,  false,
                                         false, false, false, false, false};
    struct Case {
        const char* name;
        MenuState state;
        std::vector<bool> flags;
    };
    // The values of each state follow the order in the first name: running, modal, state, scanner
    // reading. State 7 turns items off only while running, so the fourth case expects everything
    // on with the same 7. The readings -1 and 5 both turn the job items off: what counts is being
    // zero, not the sign.
    const Case cases[] = {
        {"running, not modal, state 306, usable", {true, false, 306, 0}, all},
        {"running, state 0", {true, false, 0, 0}, all},
        {"running, state 7", {true, false, 7, 0}, onlyVersionAndLaunch},
        {"not running: the state does not matter", {false, false, 7, 0}, all},
        {"modal, whatever the state", {false, true, 0, 0}, onlyVersionAndLaunch},
        {"scanner unusable: job items off, CloseApp on", {false, false, 0, -1}, fixedOnly},
        {"scanner state of the data source's own", {true, false, 306, 5}, fixedOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enabledFlags(c.state), c.flags);
    }
}

TEST(MenuModelTest, JobItemOfAnEntry) {
    JobRecord record;
    record.number = 4;
    record.title = QStringLiteral("Scan to PDF");
    record.funcType = kGeneral;
    record.iconPath = QStringLiteral("/tmp/pic.png");
    record.btnState = 1;
    // The expected recipe gives the first-scan flag, button state, function type and icon path, in
    // that order. Job 4 is not the first scan, so its flag is false.
    EXPECT_EQ(jobItem(record, nullptr),
              (JobItem{QStringLiteral("Scan to PDF"),
                       4,
                       {false, 1, kGeneral, QStringLiteral("/tmp/pic.png")}}));

    record.title.reset();
    // A record without a title still makes an item. QString compares null and empty as equal, so
    // either passes here.
    EXPECT_EQ(jobItem(record, nullptr).title, QString());

    // Job -1 is the first-scan job: the record's own title must give way to the text key, and its
    // tag is 1000 - 1 = 999.
    record.number = -1;
    record.title = QStringLiteral("its own title");
    const JobItem firstScan = jobItem(record, nullptr);
    EXPECT_EQ(firstScan.title, QStringLiteral("JobList_Def00")); // no string table: the key
    EXPECT_EQ(firstScan.role().tag(), 999);
    EXPECT_TRUE(firstScan.role().isFirstScan());
    EXPECT_TRUE(firstScan.picture.isFirstScan);

    // The largest job numbers keep tags of their own, which give the number back.
    record.number = std::numeric_limits<std::int32_t>::max();
    // 1000 + 2147483647 is 2147484647, which does not fit in 32 bits. The tag has to be summed in
    // a wider type, or the subtraction could not be relied on to give the number back.
    EXPECT_EQ(jobItem(record, nullptr).role().tag() - kJobTagBase,
              std::numeric_limits<std::int32_t>::max());
    record.number = std::numeric_limits<std::int32_t>::min();
    // At the low end the tag is -2147483648 + 1000 = -2147482648, so a negative tag must be kept
    // as it is.
    EXPECT_EQ(jobItem(record, nullptr).role().tag() - kJobTagBase,
              std::numeric_limits<std::int32_t>::min());
}

TEST(MenuModelTest, AJobWhoseTagIsAFixedItemsStaysAJob) {
    struct Case {
        std::int32_t number;
        std::int64_t tag;
    };
    // With the base of 1000, -899, -898 and -897 give 101, 102 and 103, the fixed items' tags.
    // Number -1000 gives 0, the tag that separators read as in StatusMenuPartTest.
    for (const Case c : {Case{-899, kCloseAppTag}, Case{-898, kVersionInfoTag},
                         Case{-897, kLaunchAppTag}, Case{-1000, 0}}) {
        SCOPED_TRACE(c.number);
        JobRecord record;
        record.number = c.number;
        const ItemRole role = jobItem(record, nullptr).role();
        EXPECT_EQ(role.kind, ItemRole::Job);
        EXPECT_EQ(role.jobNumber, c.number);
        EXPECT_EQ(role.tag(), c.tag);
        // Equality has to look at the kind. For job -899 both sides have tag 101, so comparing
        // tags alone would take the job for CloseApp, whose choice quits the agent.
        EXPECT_NE(role, ItemRole{ItemRole::CloseApp});
    }
}

TEST(MenuModelTest, DefaultItems) {
    const QString photo = QStringLiteral("/home/u/Applications/Photos.app");
    // The photo path is passed in, but the first-scan recipe must not take it up: it has function
    // type -1 and no icon path.
    EXPECT_EQ(defaultJobItem(DefaultItem::FirstScan, photo, nullptr).picture,
              (PictureRecipe{true, 1, -1, std::nullopt}));
    EXPECT_EQ(defaultJobItem(DefaultItem::Folder, photo, nullptr).role(), ItemRole::job(1));
    EXPECT_EQ(defaultJobItem(DefaultItem::Mail, photo, nullptr).picture.funcType, kAttachToMail);
    const JobItem photoItem = defaultJobItem(DefaultItem::Photo, photo, nullptr);
    EXPECT_EQ(photoItem.title, QStringLiteral("JobList_Def03_01"));
    // Here the path does reach the recipe, as the icon path that goes with kOpenByApplication.
    EXPECT_EQ(photoItem.picture, (PictureRecipe{false, -1, kOpenByApplication, photo}));
    const JobItem folderVariant = defaultJobItem(DefaultItem::PhotoFolder, photo, nullptr);
    EXPECT_EQ(folderVariant.title, QStringLiteral("JobList_Def03_02"));
    // The folder variant is job 3, so its tag is 1003; its title key and function type tell it
    // from the photo item.
    EXPECT_EQ(folderVariant.role(), ItemRole::job(3));
    EXPECT_EQ(folderVariant.picture.funcType, kSaveAsFile);
}

TEST(MenuModelTest, DefaultSlots) {
    using enum DefaultItem;
    struct Case {
        const char* name;
        bool photoInstalled;
        // The third flag stands for the photo item and the fourth for its folder variant, as the
        // case names show. The mail item has no flag.
        PrebuiltItems prebuilt;
        DefaultItem slot3;
        bool slot3Prebuilt;
        bool releasePhoto;
    };
    // The third and fourth cases differ only in the photo item's flag. When that item exists but
    // the application is gone, it is released and the slot is made afresh, even though a pre-built
    // folder variant is at hand.
    const Case cases[] = {
        {"photo application installed", true, {true, true, true, true}, Photo, true, false},
        {"installed, photo item never made", true, {true, true, false, true}, Photo, false, false},
        {"not installed, no photo item",
         false,
         {true, true, false, true},
         PhotoFolder,
         true,
         false},
        {"gone since start: photo item given up",
         false,
         {true, true, true, true},
         PhotoFolder,
         false,
         true},
        {"not installed, folder variant missing",
         false,
         {true, true, false, false},
         PhotoFolder,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefaultSlots choice = defaultSlots(c.photoInstalled, c.prebuilt);
        // Slots 0 to 2 hold the same items in each case; only slot 3 depends on the photo
        // application.
        EXPECT_EQ(choice.items[0].item, FirstScan);
        EXPECT_EQ(choice.items[1].item, Folder);
        EXPECT_EQ(choice.items[2].item, Mail);
        EXPECT_FALSE(choice.items[2].usePrebuilt);
        EXPECT_EQ(choice.items[3].item, c.slot3);
        EXPECT_EQ(choice.items[3].usePrebuilt, c.slot3Prebuilt);
        EXPECT_EQ(choice.releasePhotoItem, c.releasePhoto);
    }
    // Missing pre-built items of slots 0 and 1 are made afresh.
    const DefaultSlots none = defaultSlots(false, {});
    EXPECT_FALSE(none.items[0].usePrebuilt);
    EXPECT_FALSE(none.items[1].usePrebuilt);
}

} // namespace
