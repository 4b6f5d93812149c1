#pragma once

#include <QStringList>

// `perchctl settings write --id BUNDLE-ID FILE.json [--binary]`: writes the preferences file that
// the agent reads for the main application BUNDLE-ID from a JSON description of its settings
// record, without starting anything or using the bus. Answers the exit status: 0 written (its
// path is printed), 1 the description could not be read or the file written (the file is left as
// it was), 2 bad arguments (the usage is printed).
// `perchctl settings read --id BUNDLE-ID | --file FILE`: prints the settings record that the agent
// would read from that preferences file, as the JSON description that `write` takes. Answers 0
// printed, 1 the file holds no settings record the agent could read (the reason is printed), 2 bad
// arguments.
// arguments are those after "settings".
int runSettingsCommand(const QStringList& arguments);

// Its usage, every option included; PERCH_INSTALLED_DOCS is the folder the documentation is
// installed in.
inline constexpr char kSettingsUsage[] =
    "usage: perchctl settings write --id BUNDLE-ID FILE.json [--binary]\n"
    "       perchctl settings read --id BUNDLE-ID | --file FILE\n"
    "  write  Writes the preferences file that the agent reads for the main application whose\n"
    "         CFBundleIdentifier is BUNDLE-ID (~/Library/Preferences/BUNDLE-ID.plist), its\n"
    "         settings record described by FILE.json, and prints its path.\n"
    "         --binary  a binary property list (default: XML)\n"
    "  read   Prints the settings record that the agent reads from that file (--id), or from\n"
    "         FILE (--file), as the JSON description that write takes.\n"
    "The file and its JSON description: " PERCH_INSTALLED_DOCS "/settings-file.md\n"
    "(package perch-doc).\n";
