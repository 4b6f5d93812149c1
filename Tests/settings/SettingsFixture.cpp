/*
 * Gives settings tests a clean start and the means to write preferences files and look at their
 * effect. The folder and the login items are cleared before and after each test, so neither
 * reaches the next one. Both writers get their path from preferencesPath, which takes the file
 * name from the identifier in the built application's information. One writes a proper record, the
 * other raw bytes for damaged files.
 */
#include "SettingsFixture.h"

#include "menu/JobMenuItems.h"
#include "platform/ui/StatusMenu.h"

#include "platform/autostart/AutostartFolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <filesystem>

namespace perch::test {
namespace {

// A missing identifier or one that is no string gives an empty name.
std::string mainAppIdentifier() {
    const Value info = BundleTree::builtInfo(QStringLiteral(PERCH_CONTRACT_APP));
    const Value* identifier = info.find("CFBundleIdentifier");
    return identifier && identifier->isString() ? *identifier->asString() : std::string();
}

} // namespace

void SettingsTest::SetUp() {
    AgentTest::SetUp();
    QDir(preferencesFolder()).removeRecursively();
    clearLoginItems();
}

void SettingsTest::TearDown() {
    QDir(preferencesFolder()).removeRecursively();
    clearLoginItems();
}

QString SettingsTest::preferencesFolder() {
    return homeDir() + QStringLiteral("/Library/Preferences");
}

QString SettingsTest::preferencesPath(bool withExtension) {
    return preferencesFolder() + QLatin1Char('/') + QString::fromStdString(mainAppIdentifier()) +
           (withExtension ? QStringLiteral(".plist") : QString());
}

void SettingsTest::writePreferences(const Value& record, PreferencesFormat format,
                                    bool withExtension) {
    std::string error;
    // On failure this returns from the helper alone, and the test that called it continues.
    ASSERT_TRUE(writePreferencesFile(
        QFile::encodeName(preferencesPath(withExtension)).toStdString(), record, format, &error))
        << error;
}

void SettingsTest::writePreferencesBytes(const QByteArray& bytes, bool withExtension) {
    // QFile creates the file but not its folder, which SetUp has removed.
    QDir().mkpath(preferencesFolder());
    QFile file(preferencesPath(withExtension));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool SettingsTest::agentInLoginItems(PerchAppCntlr& controller) {
    return controller.loginItems().checkLoginItem();
}

void SettingsTest::clearLoginItems() {
    std::error_code ignored;
    // With the error code, remove_all does not throw, and a folder that is already gone is no
    // error.
    std::filesystem::remove_all(autostart::userFolder(), ignored);
}

QStringList SettingsTest::menuItems(const QMenu& menu, int from) {
    QStringList items;
    const QList<QAction*> actions = menu.actions();
    // A start at or past the end gives an empty list.
    for (qsizetype i = from; i < actions.size(); ++i) {
        const QAction* action = actions.at(i);
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : QStringLiteral("%1=%2")
                                              .arg(StatusMenu::itemTitle(action))
                                              .arg(menu::itemTag(*action)));
    }
    return items;
}

Value number(std::int64_t value) { return Value::integer(value, 'i'); }

} // namespace perch::test
