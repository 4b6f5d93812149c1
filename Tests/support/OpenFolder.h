#pragma once

#include <filesystem>

namespace perch::test {

// A folder under the temporary folder that every user may enter and read, removed with its
// contents. What a test runs as an unprivileged user lives here: that user cannot reach into the
// build tree when the checkout lies in a home that only its owner may enter.
class OpenFolder {
public:
    OpenFolder();
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return mPath; }

    // A copy of the program at program in this folder, readable and executable by every user;
    // its path, or an empty path when it could not be copied.
    std::filesystem::path copyProgram(const std::filesystem::path& program) const;

private:
    std::filesystem::path mPath;
};

// Every folder at and below dir made enterable and writable by its owner again, so that a test
// that took those rights away can remove it.
void makeRemovable(const std::filesystem::path& dir);

} // namespace perch::test
