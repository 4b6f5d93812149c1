// The languages a bundle's resources are looked up in, and the agent's own string tables.
#include "BundleTree.h"
#include "ScopedEnvironment.h"
#include "platform/core/Bundle.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

using perch::Bundle;
using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;
using perch::test::ScopedEnvironment;

TEST(LocalizationTest, PreferredLocalizationsFollowTheUsersLanguageSettings) {
    struct Case {
        std::optional<QString> language, all, messages, lang;
        std::vector<std::string> expected;
    };
    // The development region is "fr", so that it can be told from the "en" that always follows.
    const Case cases[] = {
        {{}, {}, {}, {}, {"fr", "en", "Base"}},
        {{}, {}, {}, "de_DE.UTF-8", {"de_DE", "de", "fr", "en", "Base"}},
        {{}, {}, {}, "C", {"fr", "en", "Base"}},
        {{}, {}, {}, "POSIX", {"fr", "en", "Base"}},
        {{}, {}, {}, "C.UTF-8", {"fr", "en", "Base"}},
        {{}, {}, {}, "sr_RS@latin", {"sr_RS", "sr", "fr", "en", "Base"}},
        {{}, {}, "ja_JP.UTF-8", "de_DE.UTF-8", {"ja_JP", "ja", "fr", "en", "Base"}},
        {{}, "de_AT", "ja_JP", "en_GB", {"de_AT", "de", "fr", "en", "Base"}},
        // LC_ALL overrides the others, also when it is the C locale.
        {{}, "C", "ja_JP", "de_DE", {"fr", "en", "Base"}},
        // An empty variable counts as unset.
        {{}, "", "", "ja_JP.UTF-8", {"ja_JP", "ja", "fr", "en", "Base"}},
        {"de:ja", {}, {}, "en_US.UTF-8", {"de", "ja", "en_US", "en", "fr", "Base"}},
        {"pt_BR::fr", {}, {}, {}, {"pt_BR", "pt", "fr", "en", "Base"}},
        {"", {}, {}, "de_DE", {"de_DE", "de", "fr", "en", "Base"}},
    };
    BundleTree tree;
    const QString path =
        tree.makeBundle("App.app", Value(Dictionary{{"CFBundleDevelopmentRegion", Value("fr")}}));
    const auto bundle = Bundle::withPath(path.toStdString());
    ASSERT_TRUE(bundle);
    for (const Case& c : cases) {
        ScopedEnvironment language("LANGUAGE", c.language);
        ScopedEnvironment all("LC_ALL", c.all);
        ScopedEnvironment messages("LC_MESSAGES", c.messages);
        ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(bundle->preferredLocalizations(), c.expected)
            << "LANGUAGE=" << c.language.value_or("(unset)").toStdString()
            << " LC_ALL=" << c.all.value_or("(unset)").toStdString()
            << " LC_MESSAGES=" << c.messages.value_or("(unset)").toStdString()
            << " LANG=" << c.lang.value_or("(unset)").toStdString();
    }
}

// Every language the agent ships has every key, with the one %s that the error message's and the
// version panel's title formats take, and is the one chosen for its users.
TEST(LocalizationTest, TheAgentsStringTables) {
    const char* keys[] = {
        "CloseApp",      "VersionInfo",      "LaunchApp",        "JobList_Def00", "JobList_Def01",
        "JobList_Def02", "JobList_Def03_01", "JobList_Def03_02", "Error",         "OK",
        "Err_Message",   "PanelTitle"};
    const auto agent = Bundle::withPath(PERCH_AGENT_APP);
    ASSERT_TRUE(agent);
    const QStringList languages =
        QDir(QString::fromStdString(agent->resourcePath())).entryList({"*.lproj"}, QDir::Dirs);
    for (const char* required : {"en.lproj", "de.lproj", "fr.lproj", "ja.lproj"})
        EXPECT_TRUE(languages.contains(required)) << required;

    ScopedEnvironment language("LANGUAGE", std::nullopt);
    ScopedEnvironment all("LC_ALL", std::nullopt);
    ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    std::set<std::string> closeTitles;
    for (const QString& folder : languages) {
        const QString code = folder.chopped(6);
        ScopedEnvironment lang("LANG", code + ".UTF-8");
        SCOPED_TRACE(code.toStdString());
        const auto bundle = Bundle::withPath(PERCH_AGENT_APP);
        EXPECT_EQ(bundle->pathForResource("Localizable.strings"),
                  agent->resourcePath() + "/" + folder.toStdString() + "/Localizable.strings");
        for (const char* key : keys) {
            const std::string text = bundle->localizedString(key, "\x01missing");
            EXPECT_NE(text, "\x01missing") << key;
            EXPECT_FALSE(text.empty()) << key;
        }
        for (const char* format : {"Err_Message", "PanelTitle"}) {
            const QString message = QString::fromStdString(bundle->localizedString(format));
            EXPECT_EQ(message.count("%"), 1) << message.toStdString();
            EXPECT_EQ(message.count("%s"), 1) << message.toStdString();
        }
        closeTitles.insert(bundle->localizedString("CloseApp"));
    }
    // Each language has its own words.
    EXPECT_EQ(closeTitles.size(), static_cast<std::size_t>(languages.size()));
}

} // namespace
