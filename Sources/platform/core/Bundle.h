#pragma once

#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace perch {

// A bundle folder laid out as NAME.app/Contents/{Info.plist, MacOS/, Resources/}, with localized
// resources in Contents/Resources/<language>.lproj/. Information and string tables are property
// lists (XML or binary). A Bundle is a snapshot: it reads its tables when it is made. Its files
// are read through the process's kept property lists (KeptPropertyLists.h): a file unchanged
// since it was last read is not parsed again, a changed one always is.
class Bundle {
public:
    // The bundle at path; nullopt when no folder is there. A folder without Info.plist is still
    // a bundle, one without identifier or executable.
    static std::optional<Bundle> withPath(const std::string& path);

    // The bundle whose Contents/MacOS holds the running executable, or the folder holding the
    // executable when it lies in no bundle. Found once, then kept.
    static const Bundle* main();

    const std::string& bundlePath() const { return mPath; }
    const Value& infoDictionary() const;
    // The value under key, the localized one (InfoPlist.strings) first; nullptr when absent.
    const Value* objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;
    // Contents/MacOS/<CFBundleExecutable> when that file exists.
    std::optional<std::string> executablePath() const;
    std::string resourcePath() const { return mPath + "/Contents/Resources"; }
    // The first existing Resources/<language>.lproj/<file>, then Resources/<file>.
    std::optional<std::string> pathForResource(const std::string& file) const;
    // The text under key in Resources/<language>.lproj/<table>.strings; value, or the key itself
    // when value is empty, where no table has it.
    std::string localizedString(const std::string& key, const std::string& value = {},
                                const std::string& table = "Localizable") const;

    // The languages tried for localized resources, most preferred first: the user's locale
    // (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), then the development region, "en" and "Base".
    std::vector<std::string> preferredLocalizations() const;

private:
    explicit Bundle(std::string path);
    // The string table, a dictionary; nullptr when there is none.
    std::shared_ptr<const Value> loadStrings(const std::string& table) const;

    std::string mPath;
    std::shared_ptr<const Value> mInfo;          // a dictionary, or nullptr
    std::shared_ptr<const Value> mLocalizedInfo; // a dictionary, or nullptr
};

} // namespace perch
