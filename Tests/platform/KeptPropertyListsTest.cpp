// Kept property lists: a file read once is handed out again while it is the same file, and every
// change shows at the very next read, whichever way the file was changed.
#include "platform/core/KeptPropertyLists.h"
#include "platform/core/PropertyList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::plist::KeptPropertyLists;

// Two property lists of the same size in bytes, so that a change from one to the other leaves the
// file's size as it was.
const Value kFirst(Dictionary{{"Name", Value("first")}});
const Value kSecond(Dictionary{{"Name", Value("other")}});

void write(const std::string& path, const Value& value) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << perch::plist::toXml(value);
}

// A clock an hour ahead: every file reads as settled, so that it is kept.
std::time_t anHourAhead() { return std::time(nullptr) + 3600; }

// Waits until file times taken from the kernel's coarse clock have moved past their present
// value, so that a change made now gets times of its own.
void letFileClockMove() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

struct Change {
    const char* name;
    void (*apply)(const std::string& path);
};

const Change kChanges[] = {
    {"rewritten in place", [](const std::string& path) { write(path, kSecond); }},
    {"another file renamed over it",
     [](const std::string& path) {
         write(path + ".new", kSecond);
         std::rename((path + ".new").c_str(), path.c_str());
     }},
    {"rewritten, its modification time put back (a touch with the same size)",
     [](const std::string& path) {
         struct stat before {};
         stat(path.c_str(), &before);
         write(path, kSecond);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         utimensat(AT_FDCWD, path.c_str(), times, 0);
     }},
};

TEST(KeptPropertyListsTest, ASettledFileIsKeptAndEveryChangeShowsAtOnce) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString() + "/Info.plist";
        write(path, kFirst);
        KeptPropertyLists lists(anHourAhead);
        const auto first = lists.read(path);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first, kFirst);
        EXPECT_EQ(lists.read(path), first) << "an unchanged file is not read again";
        EXPECT_EQ(lists.size(), 1u);

        letFileClockMove();
        change.apply(path);
        const auto second = lists.read(path);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(*second, kSecond);
    }
}

// A file changed a moment ago may change again within one step of the file clock and keep its
// times: it is read at every use.
TEST(KeptPropertyListsTest, AFileJustChangedIsReadAtEveryUse) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/Info.plist";
    KeptPropertyLists lists;
    write(path, kFirst);
    ASSERT_NE(lists.read(path), nullptr);
    write(path, kSecond);
    const auto read = lists.read(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, kSecond);
    EXPECT_EQ(lists.size(), 0u);
}

TEST(KeptPropertyListsTest, GoneFilesAndNonPropertyListsGiveNothing) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/Info.plist";
    KeptPropertyLists lists(anHourAhead);
    write(path, kFirst);
    ASSERT_NE(lists.read(path), nullptr);
    std::remove(path.c_str());
    EXPECT_EQ(lists.read(path), nullptr);
    EXPECT_EQ(lists.size(), 0u);

    std::ofstream(path) << "not a property list";
    EXPECT_EQ(lists.read(path), nullptr);
    EXPECT_EQ(lists.read(folder.path().toStdString()), nullptr) << "a folder";
}

TEST(KeptPropertyListsTest, KeepsAtMostItsLimit) {
    QTemporaryDir folder;
    KeptPropertyLists lists(anHourAhead);
    for (std::size_t i = 0; i <= KeptPropertyLists::kMaxFiles; ++i) {
        const std::string path = folder.path().toStdString() + "/" + std::to_string(i) + ".plist";
        write(path, kFirst);
        ASSERT_NE(lists.read(path), nullptr);
        EXPECT_LE(lists.size(), KeptPropertyLists::kMaxFiles);
    }
}

} // namespace
