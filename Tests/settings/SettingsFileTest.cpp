// The preferences file read as a whole: the record, or why there is none.
#include "settings/SettingsFile.h"

#include "platform/core/PropertyList.h"
#include "platform/typedstream/TypedStreamEncoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using perch::Array;
using perch::Bytes;
using perch::Dictionary;
using perch::Value;

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the function returns. Binary mode keeps the bytes as given.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Puts the value under the key as it is. A valid record must therefore be encoded by the caller,
// which also lets a case pass bytes that are no archive.
std::string plistHolding(const Value& appSetting) {
    return perch::plist::toXml(Value(Dictionary{{"ZB_AppSetting", appSetting}}));
}

// A missing file is a problem but not damage; damaged is set when a file is there and gives no
// record. An empty problem stands for success.
TEST(SettingsFile, NamesWhyThereIsNoRecord) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("prefs.plist")).toStdString();
    const Bytes notAnArchive{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    struct Case {
        const char* what;
        std::optional<std::string> content; // nullopt: no file
        std::string problem;
        bool damaged;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "no preferences file at " + path, false},
        {"not a property list", "<html>", path + " is no property list the agent can read", true},
        {"no settings archive", perch::plist::toXml(Value(Dictionary{{"Other", Value(1.0)}})),
         path + " holds no settings record (no data under ZB_AppSetting)", true},
        {"archive that does not decode", plistHolding(Value(notAnArchive)),
         "the settings record of " + path + " does not decode: ", true},
        {"archive of no dictionary",
         plistHolding(Value(perch::typedstream::encode(Value(Array{Value("a")})))),
         "the settings record of " + path + " does not decode: the archive holds no dictionary",
         true},
        {"a record", plistHolding(Value(perch::typedstream::encode(Value(Dictionary{})))), "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, so that a row without content finds none wherever
        // it stands in the table.
        std::remove(path.c_str());
        if (c.content)
            writeBytes(path, *c.content);
        const perch::menu::SettingsFileRead read = perch::menu::readSettingsFile(path);
        EXPECT_EQ(read.record.has_value(), c.problem.empty());
        // The decoder's own reason follows the fixed words.
        EXPECT_TRUE(read.problem.starts_with(c.problem)) << read.problem;
        // An empty prefix matches any text, so the length is checked too: only the undecodable
        // archive may add words of its own. For the good record this means that the problem must
        // be empty.
        EXPECT_EQ(read.problem.size() > c.problem.size(),
                  std::string_view(c.what) == "archive that does not decode")
            << read.problem;
        EXPECT_EQ(read.damaged, c.damaged);
    }
    // An empty path stands for a main application that was not found and has its own message.
    EXPECT_EQ(perch::menu::readSettingsFile("").problem,
              "no preferences file: no main application is found");
}

} // namespace
