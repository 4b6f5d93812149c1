/*
 * Works out what a login item starts and which URL it has in the list. itemLaunch goes from an
 * item to its program, display name and file stem; itemURLForProgram goes back from a program to
 * the item, naming the bundle when the program lies in one. The helpers turn raw names into text
 * that fits a key file or a file name.
 */
#include "platform/autostart/LoginItem.h"

#include "platform/autostart/FileURL.h"
#include "platform/core/Bundle.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace perch {
namespace {

// Longer stems are cut, so that a number suffix and ".desktop" always fit within NAME_MAX.
constexpr std::size_t kMaxStemLength = 64;

// The test for a regular file is needed because folders pass X_OK as well, where it means
// permission to search.
bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string displayName(const std::string& raw) {
    // Validity comes first; the loop may then go byte by byte, since no byte of a multibyte UTF-8
    // character is below 0x80.
    g_autofree char* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
    std::string name = valid;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return name;
}

std::string entryStem(const std::string& raw) {
    std::string stem;
    // Works on bytes, so a two-byte character becomes "__". At most 64 bytes, "-99" and ".desktop"
    // make 75. With slashes replaced, addEntry accepts the stem.
    for (const char c : raw.substr(0, kMaxStemLength))
        stem += g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-' ? c : '_';
    if (stem.empty())
        return "login-item";
    // A leading dot would make the entry a hidden file; ".my app" ends up as "_my_app".
    if (stem.front() == '.')
        stem.front() = '_';
    return stem;
}

std::optional<std::string> bundleName(const Bundle& bundle) {
    const Value* name = bundle.infoDictionary().find("CFBundleName");
    if (!name || !name->isString() || name->asString()->empty())
        return std::nullopt;
    return *name->asString();
}

} // namespace

std::optional<std::string> itemURLForProgram(const std::string& program) {
    const auto clean = cleanAbsolutePath(program);
    if (!clean)
        return std::nullopt;
    const fs::path macOS = fs::path(*clean).parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macOS.filename() == "MacOS" && contents.filename() == "Contents" &&
        bundle.extension() == ".app") {
        const auto url = fileURLString(bundle.string());
        return url ? std::optional(*url + "/") : std::nullopt;
    }
    return fileURLString(*clean);
}

std::optional<ItemLaunch> itemLaunch(const FSRef& item) {
    const fs::path path(item.path());
    const std::string fileName = path.filename().string();
    std::error_code ec;
    // A failed lookup also counts as no folder and then fails in isExecutableFile, so an item that
    // has vanished gives nullopt.
    if (!fs::is_directory(path, ec)) {
        if (!isExecutableFile(item.path()))
            return std::nullopt;
        return ItemLaunch{displayName(fileName), item.path(), entryStem(fileName)};
    }
    if (path.extension() != ".app")
        return std::nullopt;
    const auto bundle = Bundle::withPath(item.path());
    const auto program = bundle ? bundle->executablePath() : std::nullopt;
    if (!program || !isExecutableFile(*program))
        return std::nullopt;
    // The stem, "Foo" for "Foo.app", stands in separately for a missing bundle name and a missing
    // identifier.
    const std::string stem = path.stem().string();
    return ItemLaunch{displayName(bundleName(*bundle).value_or(stem)), *program,
                      entryStem(bundle->bundleIdentifier().value_or(stem))};
}

} // namespace perch
