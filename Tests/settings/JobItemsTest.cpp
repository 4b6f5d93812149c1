// The job items that a read with createMenu puts into the status menu.
#include "SettingsFixture.h"

#include "menu/JobMenuItems.h"
#include "platform/core/Bundle.h"

#include <QAction>
#include <QMenu>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;
using perch::test::number;
using perch::test::SettingsTest;

// The state is 0 because these tests look at the job list alone.
Value recordWithJobs(Array jobs) {
    return Value(
        Dictionary{{"ZB_AppState", number(0)}, {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

// An argument left out leaves its key out of the dictionary, which differs from an empty title,
// where the key is present.
Value entry(std::optional<std::int64_t> jobNumber, std::optional<std::string> title = {}) {
    Dictionary d;
    if (jobNumber)
        d.emplace_back("ZBMenu_Num", number(*jobNumber));
    if (title)
        d.emplace_back("ZBMenu_TitleStr", Value(*title));
    return Value(std::move(d));
}

// Holds one running controller per test, whose menu the reads extend. The start may have put items
// there, so tests that depend on positions clear the menu first.
class JobItemsTest : public SettingsTest {
protected:
    // The items a read with createMenu adds after what the menu holds now.
    QStringList itemsAfterRead(const Value& record, bool createMenu = true) {
        writePreferences(record);
        QMenu& menu = *controller->menu().statusMenu();
        // Counted before the read, because the read appends and the new items are those from this
        // index on.
        const int before = static_cast<int>(menu.actions().size());
        controller->menu().checkAppDataPlist(createMenu);
        return menuItems(menu, before);
    }

    void SetUp() override {
        // The base class goes first, since startController works in the surroundings of its
        // fixture.
        SettingsTest::SetUp();
        controller = startController();
    }

    // The title expected for job number -1, whatever title its entry holds.
    QString firstScanTitle() const {
        return QString::fromStdString(ownBundle->localizedString("JobList_Def00"));
    }

    std::unique_ptr<PerchAppCntlr> controller;
};

TEST_F(JobItemsTest, ItemsInListOrderWithSeparatorAfterTheFirst) {
    struct Case {
        const char* name;
        Array jobs;
        QStringList items;
    };
    // An item is written as title=1000 + job number, so -1 gives 999. A separator follows the
    // first item if another item comes after it; skipped entries do not count. An entry without a
    // number takes that of the entry before it: C after B=1003 is 1003 too, while a first one gets
    // 0.
    const Case cases[] = {
        {"empty job list", {}, {}},
        {"one entry, no separator", {entry(2, "Scan to PDF")}, {"Scan to PDF=1002"}},
        {"three entries",
         {entry(-1, "ignored"), entry(1, "A"), entry(4, "B")},
         {firstScanTitle() + "=999", "-", "A=1001", "B=1004"}},
        {"first without number is job 0, the second takes the first's number",
         {entry(std::nullopt, "A"), entry(3, "B"), entry(std::nullopt, "C")},
         {"A=1000", "-", "B=1003", "C=1003"}},
        {"no title is the empty title", {entry(5), entry(6, "")}, {"=1005", "-", "=1006"}},
        {"entries that are no dictionaries are skipped",
         {Value("x"), entry(1, "A"), number(3), entry(2, "B")},
         {"A=1001", "-", "B=1002"}},
        {"an ampersand is kept as written", {entry(1, "Scan & Mail")}, {"Scan & Mail=1001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->menu().statusMenu()->clear();
        EXPECT_EQ(itemsAfterRead(recordWithJobs(c.jobs)), c.items);
    }
}

TEST_F(JobItemsTest, FirstScanJobIsTitledByTheLocalizedText) {
    // If the lookup gave back the key itself, the comparison below could hold without any
    // localized text.
    ASSERT_NE(firstScanTitle(), "JobList_Def00");
    const QStringList items = itemsAfterRead(recordWithJobs({entry(-1, "My own title")}));
    // Stops the test here on a wrong count, because front() needs a list that is not empty.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front(), firstScanTitle() + "=999");
}

TEST_F(JobItemsTest, ItemsFollowWhatTheMenuHolds) {
    QMenu& menu = *controller->menu().statusMenu();
    // Leaves the two fixed actions as the whole content, so the first job item is at index 2.
    menu.clear();
    for (const char* fixed : {"Fixed 1", "Fixed 2"})
        menu.addAction(QString::fromLatin1(fixed));
    itemsAfterRead(recordWithJobs({entry(1, "A"), entry(2, "B")}));
    EXPECT_EQ(menuItems(menu), (QStringList{"Fixed 1=0", "Fixed 2=0", "A=1001", "-", "B=1002"}));
    const QAction* job = menu.actions().at(2);
    EXPECT_EQ(perch::menu::itemRole(*job), perch::menu::ItemRole::job(1));
    // As the menu's child, the action is deleted along with it.
    EXPECT_EQ(job->parent(), &menu);
}

TEST_F(JobItemsTest, NoItemsWithoutJobListOrWithoutCreateMenu) {
    const Value withJobs = recordWithJobs({entry(1, "A"), entry(2, "B")});
    // The list is missing, a string, or a single dictionary in place of an array of them.
    const Value noJobs[] = {
        Value(Dictionary{{"ZB_AppState", number(0)}}),
        Value(Dictionary{{"ZB_JobMdlArray", Value("not a list")}}),
        Value(Dictionary{{"ZB_JobMdlArray", entry(1, "A")}}),
    };
    for (const Value& record : noJobs)
        EXPECT_EQ(itemsAfterRead(record), QStringList());
    // The same record is read without and then with createMenu, so the second result shows that
    // the flag, not the record, kept the first one empty.
    EXPECT_EQ(itemsAfterRead(withJobs, false), QStringList());
    EXPECT_EQ(itemsAfterRead(withJobs, true), (QStringList{"A=1001", "-", "B=1002"}));
}

} // namespace
