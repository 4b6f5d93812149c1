#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace perch::login {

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
    // missing; else removes every entry of application.
    void loginEntry(const QString& application, bool addEntry) const;

private:
    // The reference string of the agent's own entry; nullopt when the agent's bundle is not found.
    std::optional<std::string> ownReferenceString() const;

    std::function<QString()> mOwnBundlePath;
};

} // namespace perch::login
