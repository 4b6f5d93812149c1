// The status menu as it opens: fixed items, default or configured job items, their pictures,
// titles and which can be chosen.
#include "MenuTestSupport.h"

#include "ResidentMemory.h"

#include "DBusMenuClient.h"
#include "ScopedEnvironment.h"
#include "menu/JobMenuItems.h"
#include "platform/tray/MenuEntryImages.h"
#include "platform/tray/TrayItem.h"
#include "platform/tray/TrayMenuWidget.h"
#include "platform/ui/StatusItem.h"
#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>

#include <sys/stat.h>

namespace {

using namespace perch::test;
using perch::Array;
using perch::StatusMenu;
using perch::Value;
using perch::menu::DefaultItem;

// When a key has no entry in the string table, the key itself comes back; the start-up test relies
// on this to spot missing texts.
QString text(const char* key) { return perch::test::builtAgentText(QString::fromLatin1(key)); }
// One menu line as the expected lists spell it, title then tag: the CloseApp item is its shown
// text followed by "=101". Separators are spelled "-".
QString item(const char* key, int tag) { return QStringLiteral("%1=%2").arg(text(key)).arg(tag); }

// Five entries, two of them separators, so the first job item sits at index 5. The tests below
// that use bare indexes and sizes count on this.
QStringList fixedItems() {
    return {item("CloseApp", 101), "-", item("VersionInfo", 102), item("LaunchApp", 103), "-"};
}

// Slot 3 keeps tag 1003 whichever title it carries; the key tells the photo variant
// (JobList_Def03_01) from the folder one (JobList_Def03_02). Only the first job item is followed
// by a separator.
QStringList defaultItems(const char* slot3Key) {
    return fixedItems() + QStringList{item("JobList_Def00", 999), "-", item("JobList_Def01", 1001),
                                      item("JobList_Def02", 1002), item(slot3Key, 1003)};
}

// Trays read the menu before they open it: it holds the job items from start-up on, and what
// trays are given is what the menu holds.
TEST_F(MenuTest, JobItemsFromStartUpAndGivenToTrays) {
    // Nothing in this test calls openMenu(), so both comparisons show what start-up alone has put
    // in the menu.
    EXPECT_EQ(menuItems(statusMenu()), defaultItems("JobList_Def03_02"));
    for (const char* key : {"CloseApp", "VersionInfo", "LaunchApp", "JobList_Def00"})
        EXPECT_NE(text(key), QString::fromLatin1(key)) << "missing from the string table: " << key;
    EXPECT_EQ(trayItems(), menuItems(statusMenu()));

    // The record must be written before the new controller starts, because start-up is when this
    // controller reads it.
    writePreferences(recordWithJobs({jobEntry(4, "Scan to PDF")}));
    controller = startController();
    EXPECT_EQ(menuItems(statusMenu()), (fixedItems() + QStringList{"Scan to PDF=1004"}));
    EXPECT_EQ(trayItems(), menuItems(statusMenu()));
}

TEST_F(MenuTest, DefaultItemsWithoutSettings) {
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_02"));
    // The pre-built items are the ones shown, and they survive the next opening's trim.
    EXPECT_EQ(itemWithTag(999), prebuilt(DefaultItem::FirstScan));
    // Pointers are compared, not titles: an item made afresh with the same title and tag would
    // pass the list comparison but fail here.
    EXPECT_EQ(itemWithTag(1001), prebuilt(DefaultItem::Folder));
    EXPECT_EQ(itemWithTag(1003), prebuilt(DefaultItem::PhotoFolder));
    EXPECT_EQ(prebuilt(DefaultItem::Photo), nullptr);
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_02"));
    EXPECT_EQ(itemWithTag(999), prebuilt(DefaultItem::FirstScan));
}

TEST_F(MenuTest, PhotoApplicationChoosesSlot3) {
    usePhotoApplication(true);
    ASSERT_NE(prebuilt(DefaultItem::Photo), nullptr);
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_01"));
    EXPECT_EQ(itemWithTag(1003), prebuilt(DefaultItem::Photo));

    // Removed while the agent runs: the folder variant from then on, even when it comes back.
    ASSERT_TRUE(QDir(photoApplicationPath()).removeRecursively());
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_02"));
    // The pre-built photo item goes away with the opening that no longer shows it, so slot 3 has
    // to be filled by an item made on the spot.
    EXPECT_EQ(prebuilt(DefaultItem::Photo), nullptr);
    EXPECT_NE(itemWithTag(1003), prebuilt(DefaultItem::PhotoFolder)); // a fresh item
    // An empty directory at the path is enough to count as installed: the next opening gives slot
    // 3 the JobList_Def03_01 title again, so the choice follows what exists at each opening.
    ASSERT_TRUE(QDir().mkpath(photoApplicationPath()));
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_01"));
}

TEST_F(MenuTest, PhotoApplicationNamedButNotInstalled) {
    // The application is named here but nothing stands at its path, so no photo item is built at
    // all and slot 3 starts as the folder variant.
    usePhotoApplication(false);
    EXPECT_EQ(prebuilt(DefaultItem::Photo), nullptr);
    EXPECT_EQ(openMenu(), defaultItems("JobList_Def03_02"));
}

TEST_F(MenuTest, JobItemsFromSettings) {
    writePreferences(recordWithJobs({jobEntry(4, "Scan to PDF")}));
    // One entry: no separator after it.
    EXPECT_EQ(openMenu(), (fixedItems() + QStringList{"Scan to PDF=1004"}));
    // Entry -1 is the first-scan item: its own title is ignored for the JobList_Def00 text, and
    // its tag is -1 + 1000 = 999. With a second entry present, a separator follows the first.
    writePreferences(recordWithJobs({jobEntry(-1, "its own"), jobEntry(2, "Mail")}));
    EXPECT_EQ(openMenu(),
              (fixedItems() + QStringList{item("JobList_Def00", 999), "-", "Mail=1002"}));
}

TEST_F(MenuTest, AMainApplicationThatNeverAnswersDataLeavesTheJobItemsAsTheyStand) {
    // Set before the launch below, because the main application inherits its environment when it
    // starts. It then runs but never answers a request for data.
    const ScopedEnvironment never("PERCH_SCAN_DATA_DELAY_MS", QStringLiteral("-1"));
    // Shortens the link's wait to 300 ms, so the opening below gives up quickly.
    controller->link().setTimings(LinkTimings{std::chrono::milliseconds(300)});
    itemWithTag(perch::menu::kLaunchAppTag)->trigger();
    ASSERT_TRUE(waitFor([&] { return controller->state().mOpenAppStatus; }, 15000));
    // Written once the application is up. When the wait runs out, the opening still reads this
    // record, and job A replaces the default items.
    writePreferences(recordWithJobs({jobEntry(1, "A")}));
    EXPECT_EQ(openMenu(), (fixedItems() + QStringList{"A=1001"})); // after the bounded wait
    // Shows that the request did go out, so the opening really had an answer to wait for.
    EXPECT_TRUE(log.waitForLine(QStringLiteral("event thZB/Data")));
}

// An agent in a bundle tree of its own finds no main application, so the link has no target.
// Setting mOpenAppStatus by hand then makes the state say one is running. The ownBundle change has
// to come before startController() to take effect.
TEST_F(MenuTest, WithoutAnAddressARunningMainApplicationLeavesTheFixedItemsOnly) {
    BundleTree lone;
    ownBundle = BundleTree::bundleAt(lone.makeAgent(QStringLiteral("Elsewhere/PerchAgent.app")));
    controller = startController();
    ASSERT_FALSE(controller->link().target());
    state->mOpenAppStatus = true;
    writePreferences(recordWithJobs({jobEntry(1, "A")}));
    EXPECT_EQ(openMenu(), fixedItems());
}

TEST_F(MenuTest, OpeningTrimsWhatFollowsTheFixedItems) {
    writePreferences(recordWithJobs({jobEntry(1, "A"), jobEntry(2, "B")}));
    openMenu();
    // Both extras land after the last job item. The opening must drop them along with the old job
    // items, or the list would come out longer than these eight entries.
    statusMenu().addAction(QStringLiteral("left over"));
    statusMenu().addSeparator();
    EXPECT_EQ(openMenu(), (fixedItems() + QStringList{"A=1001", "-", "B=1002"}));
}

TEST_F(MenuTest, TheRecordsLimitOfEntriesOpensAndDoesNotGrow) {
    Array jobs;
    // Job numbers 0 to 4095 give the tags 1000 to 5095, and i % 5 runs through the function types
    // 0 to 4.
    for (int i = 0; i < 4096; ++i)
        jobs.push_back(jobEntry(i, "Job " + std::to_string(i), i % 5));
    writePreferences(recordWithJobs(std::move(jobs)));
    // Five fixed entries, 4096 jobs and the one separator after the first job make 4102. The
    // second opening must give the same count, since it replaces the job items and does not add to
    // them.
    EXPECT_EQ(openMenu().size(), 5 + 4096 + 1);
    EXPECT_EQ(openMenu().size(), 5 + 4096 + 1);
    EXPECT_EQ(StatusMenu::itemTitle(statusMenu().actions().last()), QStringLiteral("Job 4095"));
}

TEST_F(MenuTest, Enabling) {
    writePreferences(recordWithJobs({jobEntry(1, "A"), jobEntry(2, "B")}));
    // Opens the menu each time, so a change of scanner or modal state is judged by what the next
    // opening makes of it. Separators are counted too.
    const auto flags = [&] {
        openMenu();
        std::vector<bool> enabled;
        for (const QAction* action : statusMenu().actions())
            enabled.push_back(action->isEnabled());
        return enabled;
    };
    // The eight flags in order: CloseApp, separator, VersionInfo, LaunchApp, separator, A,
    // separator, B.
    EXPECT_EQ(flags(), std::vector<bool>(8, true));
    controller->watcher().checkScannerAction(-1, 0);
    // An unusable scanner disables everything from index 4 on, including the separator that leads
    // the job items; the first four stay enabled.
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
    // The scanner is made usable again first, so that what is disabled next comes from the modal
    // flag alone. That flag also takes CloseApp and its separator.
    controller->watcher().checkScannerAction(0, 0);
    state->mModalFlag = true;
    // The read sets the modal flag again from the record, which has none: it stays.
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, true, false, false, false, false}));
}

TEST_F(MenuTest, FirstScanPictureCarriesTheBadgeOnlyAtButtonState1) {
    const QImage badge = namedImage16(QStringLiteral("16pix_device_button_white"));
    const QImage firstScan = namedImage16(QStringLiteral("16pix_first_scan_white"));
    ASSERT_FALSE(badge.isNull());
    ASSERT_FALSE(firstScan.isNull());
    // The last argument is the button state. With the separator at index 6, the three entries
    // stand at 5, 7 and 8.
    writePreferences(recordWithJobs({jobEntry(-1, "", 0, std::nullopt, 1),
                                     jobEntry(3, "other", 0, std::nullopt, 1),
                                     jobEntry(-1, "", 0, std::nullopt, 2)}));
    openMenu();
    const QList<QAction*> items = statusMenu().actions();
    const QImage withBadge = exportedPicture(*items.at(5));
    // The wide picture is a 16-pixel badge place, a 5-pixel gap and a 16-pixel function image: 16
    // + 5 + 16 = 37. The function image therefore starts at x = 21.
    ASSERT_EQ(withBadge.size(), QSize(37, 16)); // whole, not squeezed into 16x16
    EXPECT_EQ(squareAt(withBadge, 0), badge);
    EXPECT_TRUE(isBlank(withBadge.copy(16, 0, 5, 16)));
    EXPECT_EQ(squareAt(withBadge, 21), firstScan);

    // Job 3 has button state 1 as well but gets no badge: the badge needs both the first-scan
    // number and state 1.
    const QImage notFirstScan = exportedPicture(*items.at(7));
    EXPECT_TRUE(isBlank(squareAt(notFirstScan, 0)));
    EXPECT_FALSE(isBlank(squareAt(notFirstScan, 21)));

    const QImage state2 = exportedPicture(*items.at(8));
    EXPECT_TRUE(isBlank(squareAt(state2, 0)));
    EXPECT_EQ(squareAt(state2, 21), firstScan); // its function image is ignored
    EXPECT_FALSE(items.at(5)->isCheckable());
}

TEST_F(MenuTest, FunctionImagesAndTheirFallbacks) {
    const QString pictureFile = homeDir() + QStringLiteral("/red.png");
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pictureFile));
    const QString textFile = homeDir() + QStringLiteral("/notes.txt");
    QFile notes(textFile);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    struct Case {
        const char* name;
        std::int64_t funcType;
        std::optional<Value> path;
        const char* fixedImage; // nullptr: not the fixed image; "" a blank picture
    };
    const std::string missing = (homeDir() + QStringLiteral("/nothing-here")).toStdString();
    // Paths that would block or never end a read: each falls back at once.
    const QString fifo = homeDir() + QStringLiteral("/fifo");
    // mkfifo fails if the name already exists, so a leftover from an earlier run has to go first.
    QFile::remove(fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A type that takes a path falls back to its own fixed image when the path is unusable. Types
    // -1 and 5 draw nothing, even when type 5 is given a good picture file.
    const Case cases[] = {
        {"type 4 with a picture file", 4, Value(pictureFile.toStdString()), nullptr},
        {"type 4 where nothing exists", 4, Value(missing), "general_16"},
        {"type 4 with a fifo", 4, Value(fifo.toStdString()), "general_16"},
        {"type 4 with a device", 4, Value("/dev/zero"), "general_16"},
        {"type 3 with a fifo", 3, Value(fifo.toStdString()), "16pix_open_by_app_white"},
        {"type 4 without a path", 4, std::nullopt, "general_16"},
        {"type 2, an application nobody has", 2, Value("NoSuchApplication"), "16pix_print_white"},
        {"type 3 where nothing exists", 3, Value(missing), "16pix_open_by_app_white"},
        {"type 3 with a number for a path", 3, perch::test::number(7), "16pix_open_by_app_white"},
        {"type -1", -1, std::nullopt, ""},
        {"type 5", 5, Value(pictureFile.toStdString()), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePreferences(recordWithJobs({jobEntry(1, "job", c.funcType, c.path)}));
        openMenu();
        const QImage picture = exportedPicture(*itemWithTag(1001));
        ASSERT_EQ(picture.size(), QSize(37, 16));
        EXPECT_TRUE(isBlank(squareAt(picture, 0)));
        const QImage function = squareAt(picture, 21);
        // The null test must come first, as the next branch dereferences the pointer. Pixel (8, 8)
        // is well inside the scaled red square, away from any blended edge.
        if (!c.fixedImage)
            EXPECT_EQ(function.pixel(8, 8), QColor(Qt::red).rgba());
        else if (!*c.fixedImage)
            EXPECT_TRUE(isBlank(picture));
        else
            EXPECT_EQ(function, namedImage16(QString::fromLatin1(c.fixedImage)));
    }
}

// Three squares in a row, red, green and blue, 16 pixels each: 48x16, or 16x48 stood upright.
QImage threeSquares(Qt::Orientation orientation) {
    const bool across = orientation == Qt::Horizontal;
    QImage image(across ? 48 : 16, across ? 16 : 48, QImage::Format_ARGB32);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    // i picks the square, a runs along the row and b across it. For i = 1, a = 3, b = 5 the green
    // pixel is (19, 5) lying down and (5, 19) upright.
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                image.setPixelColor(across ? 16 * i + a : b, across ? b : 16 * i + a, colors[i]);
    return image;
}

// Whether a 16x16 picture shows threeSquares(orientation) fitted whole and centred: its three
// squares square, each a third of the side, and nothing drawn in the bands beside them.
void expectFittedAndCentred(const QImage& square, Qt::Orientation orientation) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
    // check.
    ASSERT_EQ(square.size(), QSize(16, 16));
    const bool across = orientation == Qt::Horizontal;
    // Swaps the coordinates for the upright picture, so one set of checks serves both
    // orientations.
    const auto at = [&](int along, int beside) {
        return square.pixelColor(across ? along : beside, across ? beside : along);
    };
    // Scaled to a third, the squares meet at about 5.3 and 10.7 along the row, so 2, 8 and 13 each
    // fall well inside one colour.
    EXPECT_EQ(at(2, 8), QColor(Qt::red));
    EXPECT_EQ(at(8, 8), QColor(Qt::green));
    EXPECT_EQ(at(13, 8), QColor(Qt::blue));
    // Each square is as tall as it is wide: about 5 pixels, from 5.3 to 10.7 across its band.
    for (int along : {2, 8, 13}) {
        // Pixels 4 and 11 are the nearest ones wholly outside the band. Pixels 5 and 10 are partly
        // covered and may be half transparent, so neither loop looks at them.
        for (int beside : {0, 4, 11, 15})
            EXPECT_EQ(at(along, beside).alpha(), 0) << along << "," << beside;
        for (int beside : {6, 9})
            EXPECT_EQ(at(along, beside).alpha(), 255) << along << "," << beside;
    }
}

TEST_F(MenuTest, APictureOfAnotherShapeIsFittedWholeAndCentred) {
    // Read from the bus as a tray host reads it.
    QDBusConnection host =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray host"));
    // A named connection stays registered with Qt until it is disconnected by name; the guard does
    // this even when an ASSERT ends the test early.
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("tray host")); });
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "48x16" : "16x48");
        const QString pictureFile = homeDir() + QStringLiteral("/three-%1.png").arg(orientation);
        ASSERT_TRUE(threeSquares(orientation).save(pictureFile));
        writePreferences(recordWithJobs({jobEntry(1, "job", 4, Value(pictureFile.toStdString()))}));
        openMenu();
        // The menu Qt draws: the function image's place in the wide picture.
        expectFittedAndCentred(squareAt(exportedPicture(*itemWithTag(1001)), 21), orientation);
        // The dbusmenu icon data.
        perch::tray::DBusMenuClient client(
            controller->menu().statusItem()->trayItem().serviceName() +
                QStringLiteral("/StatusNotifierItem"),
            host);
        ASSERT_TRUE(client.isValid()) << client.errorMessage().toStdString();
        const QList<perch::tray::LayoutEntry> served = client.layout();
        // Five fixed entries and one job, which has no separator after it, so the job is the last
        // entry served.
        ASSERT_EQ(served.size(), 6);
        EXPECT_EQ(served.back().shownLabel(), QStringLiteral("job"));
        expectFittedAndCentred(served.back().icon.convertToFormat(QImage::Format_ARGB32),
                               orientation);
    }
}

TEST_F(MenuTest, LargePicturesAreKeptOnlyAsSmallCopies) {
    // One 3000x3000 picture (36 MB decoded) named by 40 jobs: the agent keeps a small copy.
    const QString pictureFile = homeDir() + QStringLiteral("/large.png");
    QImage large(3000, 3000, QImage::Format_RGB32);
    large.fill(Qt::red);
    ASSERT_TRUE(large.save(pictureFile));
    // The test's own 36 MB copy is released before the baseline is measured, so that it does not
    // distort the figure.
    large = QImage();
    const QString smallFile = homeDir() + QStringLiteral("/small.png");
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(smallFile));
    const auto fortyJobs = [](const QString& picture) {
        Array jobs;
        for (int job = 1; job <= 40; ++job)
            jobs.push_back(
                jobEntry(job, "job " + std::to_string(job), 4, Value(picture.toStdString())));
        return recordWithJobs(std::move(jobs));
    };
    // Opening once with forty small pictures first takes the ordinary cost of such a menu out of
    // the measurement.
    writePreferences(fortyJobs(smallFile));
    openMenu(); // what any menu of 40 pictures takes

    writePreferences(fortyJobs(pictureFile));
    const qint64 before = residentKiB();
    // Repeated openings would also show copies piling up from one rebuild to the next.
    for (int opening = 0; opening < 3; ++opening)
        openMenu();
    const qint64 grown = residentKiB() - before;
    // 16 MiB is less than half of one decoded picture, so keeping even a single full-size copy
    // would go over the limit.
    EXPECT_LT(grown, 16 * 1024) << grown << " KiB";
    for (std::int64_t tag : {1001, 1040})
        EXPECT_EQ(squareAt(exportedPicture(*itemWithTag(tag)), 21).pixel(8, 8),
                  QColor(Qt::red).rgba());
}

// Exposes what the menu Qt draws shows for an item.
class DrawnMenu : public perch::tray::TrayMenuWidget {
public:
    // initStyleOption is protected in QMenu, so only a subclass can ask for the text that would be
    // drawn.
    QStyleOptionMenuItem option(int index) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, actions().at(index));
        return option;
    }
};

TEST_F(MenuTest, TitlesShowAsWrittenOnBothRoads) {
    struct Case {
        const char* title;
        const char* drawn; // Qt's widget syntax: "&&" is an ampersand
        const char* wire;  // dbusmenu's syntax: "__" is an underscore
    };
    // Each road doubles only the character that is special to it, the ampersand for widgets and
    // the underscore for dbusmenu. "A__B && C_&_D" needs both: the widget text doubles its three
    // ampersands, the wire text its four underscores.
    const Case cases[] = {
        {"Scan & Mail", "Scan && Mail", "Scan & Mail"},
        {"scan_to_pdf", "scan_to_pdf", "scan__to__pdf"},
        {"_Fax & Print", "_Fax && Print", "__Fax & Print"},
        {"A__B && C_&_D", "A__B &&&& C_&&_D", "A____B && C__&__D"},
        {"مسح ضوئي", "مسح ضوئي", "مسح ضوئي"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        writePreferences(recordWithJobs({jobEntry(7, c.title)}));
        openMenu();
        const perch::tray::MenuEntries& entries = trayEntries();
        ASSERT_EQ(entries.size(), 6u);
        // The entry holds the title unescaped; each road does its own escaping from it. An entry
        // escaped beforehand would show doubled characters on the other road.
        EXPECT_EQ(entries.back().label, QString::fromUtf8(c.title));
        EXPECT_EQ(perch::tray::dbusMenuLabel(entries.back().label), QString::fromUtf8(c.wire));
        DrawnMenu menu;
        menu.setEntries(entries);
        EXPECT_EQ(menu.option(5).text, QString::fromUtf8(c.drawn));
    }
}

TEST_F(MenuTest, LongTitlesAreShortenedWithTheWholeTitleAsToolTip) {
    const std::string title(600, 'x');
    writePreferences(recordWithJobs({jobEntry(1, title)}));
    openMenu();
    QAction* job = itemWithTag(1001);
    // itemTitle gives back all 600 characters although the item's text is cut and ends in an
    // ellipsis, so code that needs the real title must not read text().
    EXPECT_EQ(StatusMenu::itemTitle(job), QString::fromStdString(title));
    EXPECT_LT(job->text().size(), 200);
    EXPECT_TRUE(job->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(job->toolTip(), QString::fromStdString(title));
}

} // namespace
