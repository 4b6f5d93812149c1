#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace perch::login {

// What loginEntry did to the user's login items.
enum class LoginEntryOutcome {
    Added,         // the entry was written
    AlreadyListed, // the agent's own entry was there already: nothing written
    Removed,       // every entry of the application was removed (at least one)
    NotListed,     // the application had no entry: nothing removed
    Failed,        // the application or the list could not be found, read or changed
};

// The agent's own entry in the user's login items, and the junk entries that an agent of the
// same name elsewhere left there.
class LoginItems {
public:
    // ownBundlePath answers the agent's own bundle folder (empty when there is none), asked at
    // each operation.
    explicit LoginItems(std::function<QString()> ownBundlePath);

    // Whether the list holds the agent's own entry.
    bool checkLoginItem() const;
    // Removes at most one junk entry, so that no position is used once the list has changed; the
    // caller calls again while this answers true.
    bool deleteJunkLoginItem() const;
    // Adds the entry of application (a name or a path) when addEntry and the agent's own entry is
    // missing; else removes every entry of application. The outcome is logged (perch.login), a
    // failure at warning level with its reason.
    LoginEntryOutcome loginEntry(const QString& application, bool addEntry) const;

private:
    // The reference string of the agent's own entry; nullopt when the agent's bundle is not found.
    std::optional<std::string> ownReferenceString() const;

    std::function<QString()> mOwnBundlePath;
};

} // namespace perch::login
