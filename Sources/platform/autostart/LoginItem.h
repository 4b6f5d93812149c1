#pragma once

#include "platform/autostart/FSRef.h"

#include <optional>
#include <string>

namespace perch {

// Login items and the programs that start them. An item is an .app bundle folder or an executable
// file; a desktop entry starts an item through its program: the bundle's executable
// (X.app/Contents/MacOS/<CFBundleExecutable>) or the file itself.

// The URL by which the login-items list reports the item that an absolute program path starts:
// the URL of the enclosing bundle folder with a trailing "/" when the program lies in an .app
// bundle as X.app/Contents/MacOS/<program>, else the program's own file URL. Judged on the path
// alone: the files need not exist.
std::optional<std::string> itemURLForProgram(const std::string& program);

// What a desktop entry needs to start an item.
struct ItemLaunch {
    // The name a desktop shows: the bundle's CFBundleName, else the item's file name; valid UTF-8
    // without control characters.
    std::string name;
    // The absolute path of the executable.
    std::string program;
    // A stem for the entry's file name: the bundle identifier, else the item's file name, reduced
    // to the characters [A-Za-z0-9._-], never starting with ".".
    std::string entryStem;
};

// nullopt when the item is neither an .app bundle with an executable nor an executable file.
std::optional<ItemLaunch> itemLaunch(const FSRef& item);

} // namespace perch
