// Applications by name (bundles, then desktop entries) and the default handler of a URI scheme,
// through GIO, in a desktop of workspace-probe's own.
#include "DesktopFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using perch::test::DesktopFixture;

QString entryLines(const QString& name) { return QStringLiteral("Name=%1").arg(name); }

// Fills a desktop with entries that each stand for one lookup rule, then puts questions to the
// probe about them.
class ApplicationLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test asks questions of
        // a half-built desktop.
        ASSERT_TRUE(desktop.isValid());
        systemApps = desktop.systemData() + QStringLiteral("/applications/");
        userApps = desktop.userData() + QStringLiteral("/applications/");
        // Adds the Exec line that the entries share, so that each call spells out only what sets
        // its entry apart.
        const auto entry = [](const QString& path, const QStringList& lines) {
            return DesktopFixture::makeDesktopEntry(
                path, QStringList{QStringLiteral("Exec=/bin/true")} + lines);
        };
        ASSERT_TRUE(QDir().mkpath(desktop.home() + QStringLiteral("/Applications/Viewer.app")));
        ASSERT_TRUE(entry(systemApps + "org.example.Mailer.desktop",
                          {entryLines("Mailer"), "MimeType=x-scheme-handler/mailto;"}));
        // Both mail entries claim mailto. The cache below lists this one first although its id
        // sorts after Mailer's, so DefaultMailHandler can tell the cache's order from the order of
        // names.
        ASSERT_TRUE(entry(systemApps + "org.example.Other.desktop",
                          {entryLines("Other Mail"), "MimeType=x-scheme-handler/mailto;"}));
        // The MIME cache that update-desktop-database writes when applications are installed.
        ASSERT_TRUE(DesktopFixture::writeFile(
            systemApps + "mimeinfo.cache",
            "[MIME Cache]\nx-scheme-handler/mailto=org.example.Other.desktop;"
            "org.example.Mailer.desktop;\n"));
        ASSERT_TRUE(entry(systemApps + "org.example.Photos.desktop",
                          {entryLines("Photos"), "Name[de]=Fotos"}));
        // The user's entry of the same id hides the system's.
        ASSERT_TRUE(entry(systemApps + "org.example.Paint.desktop", {entryLines("Paint")}));
        ASSERT_TRUE(entry(userApps + "org.example.Paint.desktop", {entryLines("Paint")}));
        // Two entries share a name and b is created first, so the expected a.Twin cannot come from
        // the order of creation.
        ASSERT_TRUE(entry(systemApps + "b.Twin.desktop", {entryLines("Twin")}));
        ASSERT_TRUE(entry(systemApps + "a.Twin.desktop", {entryLines("Twin")}));
        // An entry in a subfolder has an id with a dash in place of the slash: vendor/Tool.desktop
        // is found as "vendor-Tool", while "vendor/Tool" finds nothing.
        ASSERT_TRUE(entry(systemApps + "vendor/Tool.desktop", {entryLines("Vendor Tool")}));
        // Hidden=true means that the entry counts as deleted, so neither its name nor its id may
        // find it.
        ASSERT_TRUE(
            entry(systemApps + "org.example.Ghost.desktop", {entryLines("Ghost"), "Hidden=true"}));
        // TryExec names a program that does not exist, so the entry counts as not installed.
        ASSERT_TRUE(entry(systemApps + "org.example.Broken.desktop",
                          {entryLines("Broken"), "TryExec=/nonexistent/program"}));
    }

    // Only the fixture's system data folder is passed on, which keeps the applications installed
    // on the machine out of the answers.
    std::optional<QStringList> ask(const QStringList& questions) const {
        return desktop.ask(questions, desktop.systemData());
    }

    DesktopFixture desktop;
    QString systemApps;
    QString userApps;
};

TEST_F(ApplicationLookupTest, BundlesThenDesktopEntries) {
    struct Case {
        QString name;
        QString expected;
    };
    // An empty expectation means that nothing is found. Names match by case, so "mailer" fails
    // where "Mailer" succeeds. An absolute path is answered in tidied form, without the doubled
    // and the trailing slash, and only if it exists.
    const Case cases[] = {
        {"Viewer", desktop.home() + "/Applications/Viewer.app"},
        {"Viewer.app", desktop.home() + "/Applications/Viewer.app"},
        {"org.example.Mailer", systemApps + "org.example.Mailer.desktop"},
        {"org.example.Mailer.desktop", systemApps + "org.example.Mailer.desktop"},
        {"Mailer", systemApps + "org.example.Mailer.desktop"},
        {"Other Mail", systemApps + "org.example.Other.desktop"},
        {"Paint", userApps + "org.example.Paint.desktop"},
        {"org.example.Paint", userApps + "org.example.Paint.desktop"},
        {"Twin", systemApps + "a.Twin.desktop"},
        {"vendor-Tool", systemApps + "vendor/Tool.desktop"},
        {"Vendor Tool", systemApps + "vendor/Tool.desktop"},
        {"Ghost", ""},
        {"org.example.Ghost", ""},
        {"Broken", ""},
        {"Fotos", ""}, // a translation of Name in another language than the user's
        {"Missing", ""},
        {"mailer", ""},
        {"../Viewer", ""},
        {"vendor/Tool", ""},
        {".app", ""},
        {desktop.home() + "/Applications//Viewer.app/",
         desktop.home() + "/Applications/Viewer.app"},
        {desktop.home() + "/absent", ""},
    };
    // All names go to the probe in one run, and its answers are matched to the cases by position.
    QStringList questions;
    for (const Case& c : cases)
        questions << QStringLiteral("app:") + c.name;
    const auto answers = ask(questions);
    ASSERT_TRUE(answers.has_value());
    // The count has to agree before the loop, since one missing line would shift the later answers
    // onto the wrong cases.
    ASSERT_EQ(answers->size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answers->at(static_cast<qsizetype>(i)).toStdString(),
                  cases[i].expected.toStdString())
            << cases[i].name.toStdString();
}

TEST_F(ApplicationLookupTest, DefaultMailHandler) {
    // Besides mailto there are three texts that are no URI scheme: an empty one, one with a space
    // and one that starts with a digit. Each must still get its own, empty, answer.
    const QStringList questions{"scheme:mailto", "scheme:", "scheme:mail to", "scheme:1mailto"};
    // No mimeapps.list: GIO takes the first handler of the MIME cache.
    auto answers = ask(questions);
    ASSERT_TRUE(answers.has_value());
    EXPECT_EQ(answers->at(0).toStdString(),
              (systemApps + "org.example.Other.desktop").toStdString());
    EXPECT_EQ(answers->mid(1), QStringList({"", "", ""}));

    // The user's choice in $XDG_CONFIG_HOME/mimeapps.list wins, whichever GIO took before.
    for (const char* chosen : {"org.example.Other.desktop", "org.example.Mailer.desktop"}) {
        ASSERT_TRUE(DesktopFixture::writeFile(
            desktop.config() + "/mimeapps.list",
            QByteArray("[Default Applications]\nx-scheme-handler/mailto=") + chosen + "\n"));
        answers = ask({"scheme:mailto"});
        ASSERT_TRUE(answers.has_value());
        // value(0) gives an empty string when there is no line, so the comparison fails instead of
        // indexing past the end.
        EXPECT_EQ(answers->value(0).toStdString(), (systemApps + chosen).toStdString());
    }
}

// Uses a desktop of its own because the other fixture always has mail handlers. The question about
// Viewer shows that the entry was read, so the empty first answer means no handler and not an
// unread folder.
TEST(ApplicationLookupNoHandlerTest, NoMailHandlerAnswersNothing) {
    DesktopFixture desktop;
    ASSERT_TRUE(DesktopFixture::makeDesktopEntry(
        desktop.systemData() + "/applications/org.example.Viewer.desktop",
        {"Name=Viewer", "Exec=/bin/true", "MimeType=image/png;"}));
    const auto answers = desktop.ask({"scheme:mailto", "app:Viewer"}, desktop.systemData());
    ASSERT_TRUE(answers.has_value());
    EXPECT_EQ(*answers,
              QStringList({"", desktop.systemData() + "/applications/org.example.Viewer.desktop"}));
}

} // namespace
