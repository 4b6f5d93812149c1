#include "platform/autostart/LoginItemsAE.h"

#include "platform/autostart/AutostartFolder.h"
#include "platform/autostart/DesktopEntry.h"
#include "platform/autostart/LoginItem.h"

#include <vector>

namespace perch {
namespace {

// The list handed out last, as the entries' identities, and the folder it was read from.
struct HandedOut {
    std::string folder;
    std::vector<autostart::EntryIdentity> entries;
};
HandedOut gHandedOut;

} // namespace

std::int32_t LIAECopyLoginItems(std::optional<Array>& items) {
    items.reset();
    gHandedOut = {};
    const std::string folder = autostart::userFolder();
    const auto entries = autostart::readEntries(folder);
    if (!entries)
        return kLIAEIOErr;
    Array list;
    list.reserve(entries->size());
    gHandedOut.folder = folder;
    for (const auto& [identity, entry] : *entries) {
        gHandedOut.entries.push_back(identity);
        Dictionary item;
        if (entry.url)
            item.emplace_back("URL", *entry.url);
        item.emplace_back("Hidden", entry.hidden);
        list.emplace_back(std::move(item));
    }
    items = std::move(list);
    return kLIAENoErr;
}

std::int32_t LIAERemove(std::int32_t index) {
    auto& handedOut = gHandedOut.entries;
    if (index < 0 || static_cast<std::size_t>(index) >= handedOut.size() ||
        gHandedOut.folder != autostart::userFolder())
        return kLIAEParamErr;
    const auto position = handedOut.begin() + index;
    if (!autostart::removeEntry(gHandedOut.folder, *position))
        return kLIAEIOErr;
    handedOut.erase(position);
    return kLIAENoErr;
}

std::int32_t LIAEAddRefAtEnd(const FSRef& ref, bool hidden) {
    const auto launch = itemLaunch(ref);
    if (!launch)
        return kLIAEParamErr;
    const std::string folder = autostart::userFolder();
    const auto entries = autostart::readEntries(folder);
    if (!entries)
        return kLIAEIOErr;
    const std::int64_t last = entries->empty() ? 0 : entries->back().entry.order;
    if (last >= kMaxLoginOrder)
        return kLIAEIOErr;
    const auto text = composeLoginEntry(*launch, hidden, last + 1);
    if (!text)
        return kLIAEParamErr;
    return autostart::addEntry(folder, launch->entryStem, *text) ? kLIAENoErr : kLIAEIOErr;
}

} // namespace perch
