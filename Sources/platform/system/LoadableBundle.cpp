/*
 * Keeps one object per bundle path and loads its shared object on request. loadExecutable() must
 * succeed before functionPointerForName() can find anything; both record failures in mLastError,
 * which a successful lookup leaves as it was.
 */
#include "platform/system/LoadableBundle.h"

#include "platform/core/Bundle.h"

#include <dlfcn.h>

#include <map>
#include <memory>

namespace perch {

LoadableBundle* LoadableBundle::create(const std::string& path) {
    static std::map<std::string, std::unique_ptr<LoadableBundle>> bundles;
    const auto bundle = Bundle::withPath(path);
    if (!bundle)
        return nullptr;
    // Keyed by the path the bundle reports, not by the argument, so two spellings that Bundle
    // turns into one path share an object.
    auto& slot = bundles[bundle->bundlePath()];
    if (!slot)
        slot.reset(new LoadableBundle(bundle->bundlePath()));
    return slot.get();
}

bool LoadableBundle::loadExecutable() {
    if (mHandle)
        return true;
    // Read afresh: the bundle may have been installed or mended since the last try.
    const auto bundle = Bundle::withPath(mPath);
    const auto executable = bundle ? bundle->executablePath() : std::nullopt;
    if (!executable) {
        mLastError = "no executable named by " + mPath + "/Contents/Info.plist";
        return false;
    }
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the bundle's symbols from resolving references in libraries loaded afterwards.
    mHandle = dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* error = dlerror();
        mLastError = error ? error : "dlopen failed";
        return false;
    }
    mLastError.clear();
    return true;
}

void* LoadableBundle::functionPointerForName(const char* name) {
    if (!mHandle || !name) {
        mLastError = "bundle not loaded";
        return nullptr;
    }
    // Clears any older error, since a symbol may legitimately be null and only dlerror() tells
    // that from a failed lookup.
    dlerror();
    void* symbol = dlsym(mHandle, name);
    if (const char* error = dlerror()) {
        mLastError = error;
        return nullptr;
    }
    if (!symbol)
        mLastError = std::string(name) + " resolves to null";
    return symbol;
}

} // namespace perch
