// Arbitrary bytes as a bundle's Contents/Info.plist (XML or binary), read as the agent reads its
// own and the main application's: through Bundle and each key the agent asks for. Every answer
// is a value or nothing, never a crash, a hang or an unbounded allocation.
#include "platform/core/Bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The folder made for the bundle, removed when the process exits.
std::string& madeFolder() {
    static std::string folder;
    return folder;
}

// A bundle folder of this process's own, made once: in memory where there is /dev/shm, since a
// file system that discards freed blocks makes each rewrite wait on the disk.
const std::string& bundlePath() {
    static const std::string path = [] {
        char inMemory[] = "/dev/shm/perch-fuzz-bundle-XXXXXX";
        char onDisk[] = "/tmp/perch-fuzz-bundle-XXXXXX";
        const char* folder = mkdtemp(inMemory) ? inMemory : mkdtemp(onDisk);
        if (!folder)
            std::abort();
        madeFolder() = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(madeFolder(), ignored);
        });
        const std::string bundle = std::string(folder) + "/Fuzz.app";
        mkdir(bundle.c_str(), 0700);
        mkdir((bundle + "/Contents").c_str(), 0700);
        return bundle;
    }();
    return path;
}

void writeInfo(const std::uint8_t* data, std::size_t size) {
    const std::string info = bundlePath() + "/Contents/Info.plist";
    const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0)
            std::abort();
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

// The keys the agent reads from its own Info.plist and the main application's.
constexpr const char* kKeys[] = {
    "CFBundleExecutable",
    "CFBundleIdentifier",
    "CFBundleName",
    "QMMainAppName",
    "QMDataSourceName",
    "QMTwainDriverName",
    "QMVersion",
    "CFBundleIconFile",
    "CFBundleShortVersionString",
    "NSHumanReadableCopyright",
    "CFBundleDevelopmentRegion",
    "PerchPhotoApplication",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeInfo(data, size);
    const auto bundle = perch::Bundle::withPath(bundlePath());
    if (!bundle)
        std::abort(); // the folder is there: a bundle, whatever its Info.plist holds
    for (const char* key : kKeys)
        (void)bundle->objectForInfoDictionaryKey(key);
    (void)bundle->bundleIdentifier();
    (void)bundle->executablePath();
    (void)bundle->preferredLocalizations();
    return 0;
}
