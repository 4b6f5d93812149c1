/*
 * Reads a bundle folder's Info.plist and string tables, and finds its executable and resources on
 * disk. Making a Bundle loads the information dictionary and then the localized InfoPlist table;
 * other string tables are looked up at each localizedString() call. Resource lookup walks the
 * languages of preferredLocalizations(), which depend on the environment and on the information
 * dictionary.
 */
#include "platform/core/Bundle.h"

#include "platform/core/KeptPropertyLists.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace perch {
namespace {

// Works on the path's text: /opt/X.app/Contents/MacOS/x gives /opt/X.app, while /usr/bin/x gives
// /usr/bin.
std::string enclosingBundleOf(const fs::path& executable) {
    const fs::path dir = executable.parent_path();
    if (dir.filename() == "MacOS" && dir.parent_path().filename() == "Contents")
        return dir.parent_path().parent_path().string();
    return dir.string();
}

// Keeps the first place of a repeated language, so the order of preference holds. "C" and "POSIX"
// name no translation and are dropped.
void addLanguage(std::vector<std::string>& out, const std::string& lang) {
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return;
    for (const auto& l : out)
        if (l == lang)
            return;
    out.push_back(lang);
}

// "de_DE.UTF-8@euro" gives "de_DE" then "de".
void addLocale(std::vector<std::string>& out, std::string locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    addLanguage(out, locale);
    // Without "_" the whole locale comes back, and addLanguage drops it as a duplicate.
    addLanguage(out, locale.substr(0, locale.find('_')));
}

} // namespace

Bundle::Bundle(std::string path) : mPath(std::move(path)) {
    if (auto info = plist::readKeptFile(mPath + "/Contents/Info.plist");
        info && info->isDictionary())
        mInfo = std::move(info);
    // Must follow mInfo: the search for the table goes through preferredLocalizations(), which
    // reads the development region from it.
    mLocalizedInfo = loadStrings("InfoPlist");
}

const Value& Bundle::infoDictionary() const {
    static const Value kNone;
    return mInfo ? *mInfo : kNone;
}

std::optional<Bundle> Bundle::withPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec))
        return std::nullopt;
    std::string clean = path;
    // "/a/X.app//" becomes "/a/X.app", so that paths built from it have single slashes; "/" itself
    // is kept.
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return Bundle(std::move(clean));
}

const Bundle* Bundle::main() {
    // Initialized once, even with several threads calling; a failed lookup is kept as well and
    // gives nullptr from then on.
    static const std::optional<Bundle> main = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::nullopt : withPath(enclosingBundleOf(exe));
    }();
    return main ? &*main : nullptr;
}

const Value* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (const Value* localized = mLocalizedInfo ? mLocalizedInfo->find(key) : nullptr)
        return localized;
    return infoDictionary().find(key);
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const Value* id = infoDictionary().find("CFBundleIdentifier");
    if (id && id->isString() && !id->asString()->empty())
        return *id->asString();
    return std::nullopt;
}

std::optional<std::string> Bundle::executablePath() const {
    const Value* name = infoDictionary().find("CFBundleExecutable");
    // A name with a slash is refused, since it could lead out of Contents/MacOS.
    if (!name || !name->isString() || name->asString()->empty() ||
        name->asString()->find('/') != std::string::npos)
        return std::nullopt;
    std::string path = mPath + "/Contents/MacOS/" + *name->asString();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    std::vector<std::string> out;
    if (const char* language = std::getenv("LANGUAGE")) {
        std::string list = language;
        // For "de:fr" (size 5) end is 2, then 5, and start goes 0, 3, 6, which ends the loop.
        // Empty parts pass through and addLanguage drops them.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            addLocale(out, list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            addLocale(out, v);
            // The first variable that is set and not empty decides, even if it is "C" and adds no
            // language.
            break;
        }
    }
    if (const Value* region = infoDictionary().find("CFBundleDevelopmentRegion");
        region && region->isString())
        addLanguage(out, *region->asString());
    addLanguage(out, "en");
    addLanguage(out, "Base");
    return out;
}

std::optional<std::string> Bundle::pathForResource(const std::string& file) const {
    // ".." holds no slash, so it needs its own test to keep the lookup inside the resource folder.
    if (file.empty() || file.find('/') != std::string::npos || file == "..")
        return std::nullopt;
    std::error_code ec;
    for (const auto& lang : preferredLocalizations()) {
        std::string path = resourcePath() + "/" + lang + ".lproj/" + file;
        if (fs::is_regular_file(path, ec))
            return path;
    }
    std::string path = resourcePath() + "/" + file;
    if (fs::is_regular_file(path, ec))
        return path;
    return std::nullopt;
}

std::shared_ptr<const Value> Bundle::loadStrings(const std::string& table) const {
    const auto path = pathForResource(table + ".strings");
    if (!path)
        return nullptr;
    auto strings = plist::readKeptFile(*path);
    if (!strings || !strings->isDictionary())
        return nullptr;
    return strings;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value,
                                    const std::string& table) const {
    // One table file is consulted, the first that pathForResource finds. A key missing from it is
    // not sought in the next language's table; the caller gets value or the key.
    if (auto strings = loadStrings(table.empty() ? "Localizable" : table))
        if (const Value* text = strings->find(key); text && text->isString())
            return *text->asString();
    return value.empty() ? key : value;
}

} // namespace perch
