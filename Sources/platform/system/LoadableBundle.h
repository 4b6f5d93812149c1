#pragma once

#include <string>
#include <utility>

namespace perch {

// A bundle whose program is a shared object, loaded into the running process with dlopen and
// never unloaded.
class LoadableBundle {
public:
    // The bundle object for the folder at path, made once per path and kept for the life of the
    // process; nullptr when no folder is there.
    static LoadableBundle* create(const std::string& path);

    // Loads the program that Contents/Info.plist names; true when it is loaded (now or before).
    // A failure leaves the reason in lastError().
    bool loadExecutable();
    // The address of the exported symbol name, or nullptr (reason in lastError()).
    void* functionPointerForName(const char* name);

    const std::string& path() const { return mPath; }
    const std::string& lastError() const { return mLastError; }

private:
    explicit LoadableBundle(std::string path) : mPath(std::move(path)) {}

    std::string mPath;
    void* mHandle = nullptr;
    std::string mLastError;
};

} // namespace perch
