// libperchsettings, called through its C interface as a vendor's main application calls it.
#include "VendorSupport.h"

#include "PerchSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;
using perch::test::homeDir;

constexpr char kIdentifier[] = "com.example.CApp";

// Lets unique_ptr free the record also when an ASSERT leaves the test early.
struct FreeSettings {
    void operator()(PerchSettings* settings) const { perch_settings_free(settings); }
};
using Settings = std::unique_ptr<PerchSettings, FreeSettings>;

class SettingsLibraryTest : public ::testing::Test {
protected:
    // Removing the folder first means that a file found at target was written by the running test.
    void SetUp() override { QDir(homeDir() + "/Library").removeRecursively(); }

    const QString target = perch::test::preferencesFileFor(kIdentifier);
};

TEST_F(SettingsLibraryTest, TheAgentReadsTheRecordAsBuilt) {
    // Both formats must decode to the same record; the second pass writes over the file of the
    // first.
    for (const int format : {PERCH_SETTINGS_BINARY, PERCH_SETTINGS_XML}) {
        SCOPED_TRACE(format);
        Settings settings(perch_settings_new());
        ASSERT_TRUE(settings);
        EXPECT_EQ(perch_settings_set_boolean(settings.get(), PERCH_SETTINGS_IS_MODAL, 1), 0);
        EXPECT_EQ(perch_settings_set_integer(settings.get(), PERCH_SETTINGS_APP_STATE, 7), 0);
        // The return value is the job's place in the list, 0 here and 1 for the next. The null
        // title and icon must leave their keys out of the job, as the expected record below shows.
        EXPECT_EQ(perch_settings_add_job(settings.get(), PERCH_SETTINGS_FIRST_SCAN_JOB, nullptr, 0,
                                         nullptr, 1),
                  0);
        EXPECT_EQ(perch_settings_add_job(settings.get(), 3, "Scan to Folder", 2, "/icons/f.png", 1),
                  1);
        // Set again: the new value in the first one's place.
        EXPECT_EQ(perch_settings_set_integer(settings.get(), PERCH_SETTINGS_APP_STATE, 1LL << 40),
                  0);
        char error[256] = "";
        // In the second pass the first pass's file is still there. A failed write has to end the
        // test here, or the comparison below could succeed on the old content.
        ASSERT_EQ(perch_settings_write(settings.get(), kIdentifier, format, error, sizeof error), 0)
            << error;

        // The number types are spelled out along with the values: the boolean is an integer 1 of
        // type 'c', and 1LL << 40, which is 1099511627776 and too large for 32 bits, is of type
        // 'q'.
        const Value expected(Dictionary{
            {"ZB_IsModal", Value::integer(1, 'c')},
            {"ZB_AppState", Value::integer(1LL << 40, 'q')},
            {"ZB_JobMdlArray", Value(Array{
                                   Value(Dictionary{{"ZBMenu_Num", Value::integer(-1)},
                                                    {"ZBMenu_FuncType", Value::integer(0)},
                                                    {"ZBMenu_BtnState", Value::integer(1)}}),
                                   Value(Dictionary{{"ZBMenu_Num", Value::integer(3)},
                                                    {"ZBMenu_TitleStr", Value("Scan to Folder")},
                                                    {"ZBMenu_FuncType", Value::integer(2)},
                                                    {"ZBMenu_FuncIcnsPath", Value("/icons/f.png")},
                                                    {"ZBMenu_BtnState", Value::integer(1)}}),
                               })},
        });
        // The left side is an optional, and nullopt equals no Value, so a file that cannot be read
        // fails here without being dereferenced.
        EXPECT_EQ(perch::test::settingsRecordInFile(target), expected);
    }
}

TEST_F(SettingsLibraryTest, JsonDescriptionIsWrittenAsPerchctlWritesIt) {
    const std::string json = R"({"ZB_StartAppPlugInScn": true, "ZB_AppState": 2.5})";
    char error[256] = "";
    ASSERT_EQ(perch_settings_write_json(json.data(), json.size(), kIdentifier,
                                        PERCH_SETTINGS_BINARY, error, sizeof error),
              0)
        << error;
    // JSON true has to arrive as the integer 1 of type 'c', just as perch_settings_set_boolean
    // stores it, and 2.5 as a real.
    EXPECT_EQ(perch::test::settingsRecordInFile(target),
              Value(Dictionary{{"ZB_AppState", Value::real(2.5)},
                               {"ZB_StartAppPlugInScn", Value::integer(1, 'c')}}));
}

// The setters are refused first, then the writers. The same settings record goes into the table's
// cases, where each call that uses it has one wrong argument, so the reason given can be matched
// to that argument.
TEST_F(SettingsLibraryTest, RefusalsSayWhyAndWriteNothing) {
    Settings settings(perch_settings_new());
    EXPECT_EQ(perch_settings_set_boolean(nullptr, PERCH_SETTINGS_IS_MODAL, 1), -1);
    EXPECT_EQ(perch_settings_set_boolean(settings.get(), nullptr, 1), -1);
    EXPECT_EQ(perch_settings_set_integer(settings.get(), "", 1), -1);
    // The job list is made only by adding jobs.
    EXPECT_EQ(perch_settings_set_integer(settings.get(), PERCH_SETTINGS_JOB_LIST, 1), -1);
    EXPECT_EQ(perch_settings_add_job(nullptr, 1, "x", 0, nullptr, 0), -1);
    // There is no result to compare: freeing null only has to return.
    perch_settings_free(nullptr);

    // The call takes its buffer and size as parameters so that the loop can repeat one refusal
    // with a full, a short, a null and a zero-length buffer.
    struct Case {
        const char* what;
        std::function<int(char*, size_t)> write;
        const char* reason;
    };
    // This text breaks off where a value must follow, while the array is well-formed JSON of the
    // wrong kind; the two must give different reasons. The lambdas hold both strings by reference,
    // so they have to outlive the loop.
    const std::string broken = R"({"ZB_AppState": )";
    const std::string array = "[1]";
    const Case cases[] = {
        {"no record",
         [](char* e, size_t n) {
             return perch_settings_write(nullptr, kIdentifier, PERCH_SETTINGS_XML, e, n);
         },
         "no settings record"},
        {"identifier with a slash",
         [&](char* e, size_t n) {
             return perch_settings_write(settings.get(), "../x", PERCH_SETTINGS_XML, e, n);
         },
         "names no file"},
        {"no identifier",
         [&](char* e, size_t n) {
             return perch_settings_write(settings.get(), nullptr, PERCH_SETTINGS_XML, e, n);
         },
         "names no file"},
        {"unknown format",
         [&](char* e, size_t n) {
             return perch_settings_write(settings.get(), kIdentifier, 7, e, n);
         },
         "unknown format"},
        {"malformed JSON",
         [&](char* e, size_t n) {
             return perch_settings_write_json(broken.data(), broken.size(), kIdentifier,
                                              PERCH_SETTINGS_XML, e, n);
         },
         "not JSON"},
        {"JSON that is no object",
         [&](char* e, size_t n) {
             return perch_settings_write_json(array.data(), array.size(), kIdentifier,
                                              PERCH_SETTINGS_XML, e, n);
         },
         "not a JSON object"},
        {"no JSON",
         [](char* e, size_t n) {
             return perch_settings_write_json(nullptr, 0, kIdentifier, PERCH_SETTINGS_XML, e, n);
         },
         "no description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char error[256] = "";
        EXPECT_EQ(c.write(error, sizeof error), -1);
        EXPECT_NE(std::strstr(error, c.reason), nullptr) << error;
        // A short buffer takes the start of the message; none at all is not written to.
        char shortError[8] = "xxxxxxx";
        // A size of 5 leaves room for four characters and the terminator at index 4. The buffer
        // starts full of x, so a terminator that was not written shows.
        EXPECT_EQ(c.write(shortError, 5), -1);
        EXPECT_EQ(std::string(shortError, 4), std::string(error, 4));
        EXPECT_EQ(shortError[4], '\0');
        // The size of 100 must not lead to a write through the null pointer.
        EXPECT_EQ(c.write(nullptr, 100), -1);
        char untouched[4] = "abc";
        // The opposite case: a real buffer whose size of 0 leaves no room even for a terminator.
        EXPECT_EQ(c.write(untouched, 0), -1);
        EXPECT_STREQ(untouched, "abc");
    }
    // A refused write may leave the Preferences folder behind, as long as nothing is listed in it.
    EXPECT_FALSE(QDir(homeDir() + "/Library/Preferences").exists() &&
                 !QDir(homeDir() + "/Library/Preferences").isEmpty());
}

TEST_F(SettingsLibraryTest, FilePathIsTheOneWritten) {
    // The C interface deals in bytes, so the length is compared with the encoded name and not with
    // the QString, which can be shorter when the path is not plain ASCII.
    const QByteArray expected = QFile::encodeName(target);
    char path[4096];
    EXPECT_EQ(perch_settings_file_path(kIdentifier, path, sizeof path), expected.size());
    EXPECT_EQ(QByteArray(path), expected);
    char small[4] = "abc";
    // The full length comes back although only 4 bytes were offered, and the buffer keeps its
    // content instead of getting a cut path. A caller can therefore compare the result with its
    // size, adding one byte for the terminator.
    EXPECT_EQ(perch_settings_file_path(kIdentifier, small, sizeof small), expected.size());
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(perch_settings_file_path("a/b", path, sizeof path), -1);
    EXPECT_EQ(perch_settings_file_path("", path, sizeof path), -1);
    EXPECT_EQ(perch_settings_file_path(nullptr, path, sizeof path), -1);
}

} // namespace
