#include "LoginItemsAE.h"

#include "AutostartFolder.h"
#include "DesktopEntry.h"
#include "LoginItem.h"

namespace perch {

std::int32_t LIAECopyLoginItems(std::optional<Array>& items) {
    items.reset();
    const auto entries = autostart::readEntries(autostart::userFolder());
    if (!entries)
        return kLIAEIOErr;
    Array list;
    list.reserve(entries->size());
    for (const auto& [fileName, entry] : *entries) {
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
    if (index < 0)
        return kLIAEParamErr;
    const std::string folder = autostart::userFolder();
    const auto entries = autostart::readEntries(folder);
    if (!entries)
        return kLIAEIOErr;
    if (static_cast<std::size_t>(index) >= entries->size())
        return kLIAEParamErr;
    const auto& fileName = (*entries)[static_cast<std::size_t>(index)].fileName;
    return autostart::removeEntry(folder, fileName) ? kLIAENoErr : kLIAEIOErr;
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
