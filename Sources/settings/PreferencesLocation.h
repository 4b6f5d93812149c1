#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace perch::settings {

// Systems above this version ('sysv' encoding: 10.8.0 and later) take the bare identifier as the
// file name when both files exist.
inline constexpr std::int32_t kLastVersionBefore10_8 = 0x107F;

// The preferences file of the application with identifier in folder, as a system of version
// names it: "<identifier>.plist", or from 10.8 on the bare "<identifier>" when both files exist.
// Empty for an identifier that names no file: an empty one, or one whose "/" would reach out of
// the folder.
QString preferencesFilePath(const QString& folder, const std::string& identifier,
                            std::int32_t version);

// The system version in the 'sysv' encoding, asked through gestalt once it has been answered;
// 0 while asking fails, and then it is asked again at the next call.
class SystemVersionCache {
public:
    // Answers 0 and writes the version, or answers an error and leaves it alone.
    using Gestalt = std::function<std::int32_t(std::int32_t& version)>;

    explicit SystemVersionCache(Gestalt gestalt) : mGestalt(std::move(gestalt)) {}
    std::int32_t current();

private:
    Gestalt mGestalt;
    std::int32_t mVersion = 0;
};

} // namespace perch::settings
