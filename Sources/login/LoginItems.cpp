// Login item upkeep: the agent's own entry in the user's login items, and junk entries.
#include "login/LoginItems.h"

#include "login/LoginItemStrings.h"
#include "platform/autostart/FSRef.h"
#include "platform/autostart/FileURL.h"
#include "platform/autostart/LoginItemsAE.h"
#include "platform/workspace/Workspace.h"

#include <QFile>

#include <cstdint>
#include <limits>

namespace perch::login {

namespace {

// The file URL of the application that the workspace finds for application (a name or a path).
std::optional<std::string> applicationURL(const QString& application) {
    const QString path = Workspace::shared().fullPathForApplication(application);
    if (path.isEmpty())
        return std::nullopt;
    return fileURLString(QFile::encodeName(path).toStdString());
}

// The current login items; nullopt when they cannot be read, or when the list is longer than a
// position can address.
std::optional<Array> copyLoginItems() {
    std::optional<Array> items;
    if (LIAECopyLoginItems(items) != kLIAENoErr || !items ||
        items->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return items;
}

// The item string of a list entry: its "URL"; nullptr for an entry that is no dictionary or has
// no URL string.
const std::string* itemString(const Value& entry) {
    const perch::Value* url = entry.find("URL");
    return url ? url->asString() : nullptr;
}

std::int32_t position(std::size_t index) { return static_cast<std::int32_t>(index); }

} // namespace

LoginItems::LoginItems(std::function<QString()> ownBundlePath)
    : mOwnBundlePath(std::move(ownBundlePath)) {}

std::optional<std::string> LoginItems::ownReferenceString() const {
    const auto url = applicationURL(mOwnBundlePath());
    if (!url)
        return std::nullopt;
    return referenceString(*url);
}

bool LoginItems::checkLoginItem() const {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (const Value& entry : *items)
        if (const std::string* item = itemString(entry); item && *item == *reference)
            return true;
    return false;
}

bool LoginItems::deleteJunkLoginItem() const {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* item = itemString((*items)[index]);
        if (item && isJunkItem(*item, *reference) && LIAERemove(position(index)) == kLIAENoErr)
            return true;
    }
    return false;
}

void LoginItems::loginEntry(const QString& application, bool addEntry) const {
    const auto url = applicationURL(application);
    if (!url)
        return;
    if (addEntry) {
        // Whatever application names, the agent's own entry decides whether anything is added.
        if (checkLoginItem())
            return;
        if (const auto ref = FSRef::fromFileURL(*url))
            LIAEAddRefAtEnd(*ref, false);
        return;
    }
    const std::string reference = referenceString(*url);
    const auto items = copyLoginItems();
    if (!items)
        return;
    // Each removal moves the entries behind it up one place.
    std::size_t removed = 0;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* item = itemString((*items)[index]);
        if (item && *item == reference && LIAERemove(position(index - removed)) == kLIAENoErr)
            ++removed;
    }
}

} // namespace perch::login
