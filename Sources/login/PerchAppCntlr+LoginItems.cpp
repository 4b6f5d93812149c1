// Login item upkeep: the agent's own entry in the user's login items, and junk entries.
#include "PerchAppCntlr.h"

#include "FSRef.h"
#include "FileURL.h"
#include "LoginItemStrings.h"
#include "LoginItemsAE.h"
#include "PerchApp_Utility.h"

#include <QFile>

#include <cstdint>
#include <limits>

namespace {

using perch::login::referenceString;

// The file URL of the application that the workspace finds for application (a name or a path).
std::optional<std::string> applicationURL(const QString& application) {
    const QString path = perch::Workspace::shared().fullPathForApplication(application);
    if (path.isEmpty())
        return std::nullopt;
    return perch::fileURLString(QFile::encodeName(path).toStdString());
}

std::optional<std::string> ownReferenceString() {
    const auto url = applicationURL(PerchApp_Utility::ownBundlePath());
    if (!url)
        return std::nullopt;
    return referenceString(*url);
}

// The current login items; nullopt when they cannot be read, or when the list is longer than a
// position can address.
std::optional<perch::Array> copyLoginItems() {
    std::optional<perch::Array> items;
    if (perch::LIAECopyLoginItems(items) != perch::kLIAENoErr || !items ||
        items->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return items;
}

// The item string of a list entry: its "URL"; nullptr for an entry that is no dictionary or has
// no URL string.
const std::string* itemString(const perch::Value& entry) {
    const perch::Value* url = entry.find("URL");
    return url ? url->asString() : nullptr;
}

std::int32_t position(std::size_t index) { return static_cast<std::int32_t>(index); }

} // namespace

bool PerchAppCntlr::checkLoginItem() {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (const perch::Value& entry : *items)
        if (const std::string* item = itemString(entry); item && *item == *reference)
            return true;
    return false;
}

// Removes at most one junk entry, so that no position is used once the list has changed; the
// caller calls again while this answers true.
bool PerchAppCntlr::deleteJunkLoginItem() {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* item = itemString((*items)[index]);
        if (item && perch::login::isJunkItem(*item, *reference) &&
            perch::LIAERemove(position(index)) == perch::kLIAENoErr)
            return true;
    }
    return false;
}

void PerchAppCntlr::loginEntry(const QString& application, bool addEntry) {
    const auto url = applicationURL(application);
    if (!url)
        return;
    if (addEntry) {
        // Whatever application names, the agent's own entry decides whether anything is added.
        if (checkLoginItem())
            return;
        if (const auto ref = perch::FSRef::fromFileURL(*url))
            perch::LIAEAddRefAtEnd(*ref, false);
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
        if (item && *item == reference &&
            perch::LIAERemove(position(index - removed)) == perch::kLIAENoErr)
            ++removed;
    }
}
