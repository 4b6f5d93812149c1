// Runs one login-items operation and prints its status (and the number of items for "copy"):
//   autostart-probe copy | remove INDEX | add PATH
// remove takes the position in the list read just before it.
#include "platform/autostart/LoginItemsAE.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const std::string operation = argc > 1 ? argv[1] : "";
    if (operation == "copy" && argc == 2) {
        std::optional<perch::Array> items;
        const std::int32_t status = perch::LIAECopyLoginItems(items);
        std::printf("%d %lld\n", status, items ? static_cast<long long>(items->size()) : -1LL);
        return 0;
    }
    if (operation == "remove" && argc == 3) {
        std::optional<perch::Array> items;
        perch::LIAECopyLoginItems(items);
        std::printf("%d\n", perch::LIAERemove(static_cast<std::int32_t>(std::atoi(argv[2]))));
        return 0;
    }
    if (operation == "add" && argc == 3) {
        const auto ref = perch::FSRef::fromPath(argv[2]);
        if (!ref)
            return 2;
        std::printf("%d\n", perch::LIAEAddRefAtEnd(*ref, false));
        return 0;
    }
    std::fprintf(stderr, "usage: autostart-probe copy | remove INDEX | add PATH\n");
    return 2;
}
