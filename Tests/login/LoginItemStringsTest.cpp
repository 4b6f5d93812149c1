/*
 * Checks the string rules by which login items are told apart, without touching files. An item is
 * split into a parent and a name, and both are compared with those of the agent's reference
 * string, which ends in a slash.
 */
#include "login/LoginItemStrings.h"

#include <gtest/gtest.h>

namespace {

using namespace perch::login;

TEST(LoginItemStrings, ReferenceStringAppendsOneSlash) {
    EXPECT_EQ(referenceString("file:///A/X.app"), "file:///A/X.app/");
    EXPECT_EQ(referenceString(""), "/");
}

TEST(LoginItemStrings, PartsOfPathStrings) {
    struct Case {
        std::string_view path;
        std::string_view parent;
        std::string_view name;
    };
    const Case cases[] = {
        {"file:///A/X.app/", "file:///A", "X.app"},
        {"file:///A/X.app", "file:///A", "X.app"},
        {"file:///A/X.app//", "file:///A", "X.app"},
        {"file:///A//X.app", "file:///A", "X.app"},
        {"file:///usr/bin/true", "file:///usr/bin", "true"},
        {"file:///X.app/", "file:", "X.app"},
        {"/tmp/lock/", "/tmp", "lock"},
        {"/tmp", "/", "tmp"},
        {"//tmp", "/", "tmp"},
        {"/", "/", "/"},
        {"///", "/", "/"},
        {"X.app", "", "X.app"},
        {"X.app/", "", "X.app"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parentPart(c.path), c.parent);
        EXPECT_EQ(namePart(c.path), c.name);
    }
}

// Junk means that either the parent or the name agrees, but not both: Helper.app beside the agent
// is junk, /usr/bin/true agrees in neither. The comparison is exact text, so Agent%2Eapp is
// another name than Agent.app, and in the agent's folder that makes it junk.
TEST(LoginItemStrings, JunkIsExactlyOnePartAgreeing) {
    const std::string reference = "file:///Apps/Scan.app/Contents/Library/LoginItems/Agent.app/";
    struct Case {
        const char* name;
        const char* item;
        bool junk;
    };
    const Case cases[] = {
        {"the agent's own item", "file:///Apps/Scan.app/Contents/Library/LoginItems/Agent.app/",
         false},
        {"the own item without its trailing slash",
         "file:///Apps/Scan.app/Contents/Library/LoginItems/Agent.app", false},
        {"another item in the agent's folder",
         "file:///Apps/Scan.app/Contents/Library/LoginItems/Helper.app/", true},
        {"a program in the agent's folder",
         "file:///Apps/Scan.app/Contents/Library/LoginItems/helper", true},
        {"the agent's name in another folder", "file:///Elsewhere/Agent.app/", true},
        {"the agent's name one folder up", "file:///Apps/Scan.app/Contents/Library/Agent.app/",
         true},
        {"another name in another folder", "file:///usr/bin/true", false},
        {"a name that differs in case", "file:///Elsewhere/agent.app/", false},
        {"a folder that differs in case",
         "file:///apps/Scan.app/Contents/Library/LoginItems/Agent.app/", true},
        {"another host part", "file://host/Apps/Scan.app/Contents/Library/LoginItems/Agent.app/",
         true},
        {"different percent escapes",
         "file:///Apps/Scan.app/Contents/Library/LoginItems/Agent%2Eapp/", true},
        {"an empty item", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isJunkItem(c.item, reference), c.junk);
    }
}

} // namespace
