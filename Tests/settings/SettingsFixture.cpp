#include "SettingsFixture.h"

#include "RunIdentifiers.h"

#include "platform/autostart/AutostartFolder.h"

#include <QDir>
#include <QFile>

#include <filesystem>

namespace perch::test {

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
    return preferencesFolder() + QLatin1Char('/') + mainAppIdentifier() +
           (withExtension ? QStringLiteral(".plist") : QString());
}

void SettingsTest::writePreferences(const Value& record, PreferencesFormat format,
                                    bool withExtension) {
    std::string error;
    ASSERT_TRUE(writePreferencesFile(
        QFile::encodeName(preferencesPath(withExtension)).toStdString(), record, format, &error))
        << error;
}

void SettingsTest::writePreferencesBytes(const QByteArray& bytes, bool withExtension) {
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
    std::filesystem::remove_all(autostart::userFolder(), ignored);
}

QStringList SettingsTest::menuItems(const menu::MenuItems& menu, std::size_t from) {
    QStringList items;
    for (std::size_t i = from; i < menu.size(); ++i) {
        const menu::MenuItem& item = menu[i];
        items << (item.isSeparator()
                      ? QStringLiteral("-")
                      : QStringLiteral("%1=%2").arg(item.title).arg(item.role->tag()));
    }
    return items;
}

Value number(std::int64_t value) { return Value::integer(value, 'i'); }

} // namespace perch::test
