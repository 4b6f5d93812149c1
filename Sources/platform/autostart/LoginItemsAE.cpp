/*
 * Turns calls on a numbered login-items list into work on desktop entry files in the user's
 * autostart folder. Reading the list records the entries' identities beside the array it returns,
 * and removal looks a position up in that record, not in a new reading of the folder. So a copy
 * has to come before a removal, and an added entry has no position until the next copy. The copy,
 * remove and add calls all end in outcome(), which keeps the stored failure text in step with the
 * status.
 */
#include "platform/autostart/LoginItemsAE.h"

#include "platform/autostart/AutostartFolder.h"
#include "platform/autostart/DesktopEntry.h"
#include "platform/autostart/LoginItem.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace perch {
namespace {

// The list handed out last, as the entries' identities, and the folder it was read from.
struct HandedOut {
    std::string folder;
    std::vector<autostart::EntryIdentity> entries;
};
HandedOut gHandedOut;

// Why the last call failed; empty after one that succeeded.
std::string gLastProblem;

// Answers status, noting problem with the reason errno gives; kLIAENoErr clears the note.
std::int32_t outcome(std::int32_t status, const std::string& problem = {}, int error = 0) {
    if (status == kLIAENoErr)
        gLastProblem.clear();
    else
        gLastProblem = error != 0 ? problem + ": " + std::strerror(error) : problem;
    return status;
}

} // namespace

const std::string& LIAELastProblem() { return gLastProblem; }

std::int32_t LIAECopyLoginItems(std::optional<Array>& items) {
    items.reset();
    // Forgotten before the folder is read, so that after a failed read LIAERemove finds no entries
    // and refuses any position.
    gHandedOut = {};
    const std::string folder = autostart::userFolder();
    const auto entries = autostart::readEntries(folder);
    if (!entries)
        return outcome(kLIAEIOErr, "cannot read the autostart folder " + folder, errno);
    Array list;
    list.reserve(entries->size());
    gHandedOut.folder = folder;
    for (const auto& [identity, entry] : *entries) {
        // Pushed for an entry without a URL too: position i in the array and position i in the
        // record must mean the same file.
        gHandedOut.entries.push_back(identity);
        Dictionary item;
        if (entry.url)
            item.emplace_back("URL", *entry.url);
        item.emplace_back("Hidden", entry.hidden);
        list.emplace_back(std::move(item));
    }
    items = std::move(list);
    return outcome(kLIAENoErr);
}

std::int32_t LIAERemove(std::int32_t index) {
    auto& handedOut = gHandedOut.entries;
    if (index < 0 || static_cast<std::size_t>(index) >= handedOut.size() ||
        gHandedOut.folder != autostart::userFolder())
        return outcome(kLIAEParamErr, "no login item at position " + std::to_string(index) +
                                          " of the list read last");
    const auto position = handedOut.begin() + index;
    if (!autostart::removeEntry(gHandedOut.folder, *position))
        return outcome(kLIAEIOErr, "cannot remove " + gHandedOut.folder + "/" + position->fileName,
                       errno);
    // Erased only once the file is gone. With A, B, C handed out, removing 0 leaves B at 0; after
    // a failure the positions stay as they were.
    handedOut.erase(position);
    return outcome(kLIAENoErr);
}

std::int32_t LIAEAddRefAtEnd(const FSRef& ref, bool hidden) {
    const auto launch = itemLaunch(ref);
    if (!launch)
        return outcome(kLIAEParamErr, "nothing at " + ref.path() + " can be started at login");
    const std::string folder = autostart::userFolder();
    const auto entries = autostart::readEntries(folder);
    if (!entries)
        return outcome(kLIAEIOErr, "cannot read the autostart folder " + folder, errno);
    // The last entry is taken to hold the highest order. An empty folder gives 0, so its first
    // entry gets order 1; the limit is tested before 1 is added.
    const std::int64_t last = entries->empty() ? 0 : entries->back().entry.order;
    if (last >= kMaxLoginOrder)
        return outcome(kLIAEIOErr, "no order comes after the last entry of " + folder);
    const auto text = composeLoginEntry(*launch, hidden, last + 1);
    if (!text)
        return outcome(kLIAEParamErr, "no desktop entry can start " + launch->program);
    if (!autostart::addEntry(folder, launch->entryStem, *text))
        return outcome(kLIAEIOErr, "cannot write an entry in " + folder, errno);
    return outcome(kLIAENoErr);
}

} // namespace perch
