#pragma once

#include "AgentFixture.h"
#include "PreferencesFile.h"
#include "menu/MenuModel.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QStringList>

namespace perch::test {

// An agent test that starts with no preferences folder and no autostart folder, with helpers
// to write the main application's preferences file and to watch the agent's login item and menu.
class SettingsTest : public AgentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ~/Library/Preferences
    static QString preferencesFolder();
    // The main application's preferences file, "<identifier>.plist" or the bare identifier.
    static QString preferencesPath(bool withExtension = true);
    // The settings record written as the reference main application writes it.
    static void writePreferences(const Value& record,
                                 PreferencesFormat format = PreferencesFormat::Binary,
                                 bool withExtension = true);
    // Any bytes as the preferences file.
    static void writePreferencesBytes(const QByteArray& bytes, bool withExtension = true);

    // Whether the agent's own entry stands in the login items (the autostart folder).
    static bool agentInLoginItems(PerchAppCntlr& controller);
    // Removes every login item: the autostart folder goes.
    static void clearLoginItems();

    // The menu's items from position from on: "-" for a separator, else "title=tag", the title
    // as written and the item's tag.
    static QStringList menuItems(const menu::MenuItems& menu, std::size_t from = 0);
};

// A record value of the kind the main application archives: booleans as booleans, integers as
// 32-bit numbers.
Value number(std::int64_t value);

} // namespace perch::test
