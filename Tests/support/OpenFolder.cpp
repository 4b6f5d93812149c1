/*
 * Makes a uniquely named temporary folder, opens it to other users, and on destruction restores
 * the owner's rights before deleting it. If it could not be made, mPath stays empty and copying
 * and clean-up do nothing.
 */
#include "OpenFolder.h"

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace perch::test {
namespace {

constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;

} // namespace

void makeRemovable(const fs::path& dir) {
    std::error_code ec;
    // Done before the listing, which a folder without its owner's read right would refuse.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    // A failed listing leaves the loop empty. is_directory follows links, so the symlink check
    // keeps the walk inside dir.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            makeRemovable(entry.path());
}

OpenFolder::OpenFolder() {
    std::string name = (fs::temp_directory_path() / "perch-open-XXXXXX").string();
    if (!mkdtemp(name.data()))
        return;
    mPath = name;
    std::error_code ec;
    // mkdtemp makes the folder with mode 0700, closed to other users.
    fs::permissions(mPath, kOpen, ec);
}

OpenFolder::~OpenFolder() {
    if (mPath.empty())
        return;
    makeRemovable(mPath);
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

fs::path OpenFolder::copyProgram(const fs::path& program) const {
    if (mPath.empty())
        return {};
    const fs::path copy = mPath / program.filename();
    std::error_code ec;
    if (!fs::copy_file(program, copy, fs::copy_options::overwrite_existing, ec))
        return {};
    fs::permissions(copy, kOpen, ec);
    return ec ? fs::path() : copy;
}

} // namespace perch::test
