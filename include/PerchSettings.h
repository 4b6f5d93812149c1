/*
 * PerchSettings.h: writing the preferences file that the Perch agent reads its settings from.
 *
 * The agent reads the settings of the main application (the scanning application it accompanies)
 * from ~/Library/Preferences/<bundle identifier>.plist: a property list whose key ZB_AppSetting
 * holds the settings record archived as a typedstream. This library writes that file; link it
 * with -lperchsettings. It starts nothing and uses no bus. docs/settings-file.md describes the
 * file to the byte.
 *
 * Two ways to write it:
 *   - build the record: perch_settings_new, the setters, perch_settings_write, perch_settings_free;
 *   - or hand over a JSON description of the record (the form `perchctl settings write` reads):
 *     perch_settings_write_json.
 *
 * Every function is safe to call with NULL for a PerchSettings pointer or a string (it then fails,
 * or does nothing for perch_settings_free). Strings are UTF-8. Not for use from several threads
 * on one PerchSettings at a time.
 */
#ifndef PERCH_SETTINGS_H
#define PERCH_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PERCH_SETTINGS_EXPORT __attribute__((visibility("default")))
#else
#define PERCH_SETTINGS_EXPORT
#endif

/* The property list's form. The agent reads both. */
#define PERCH_SETTINGS_BINARY 0
#define PERCH_SETTINGS_XML 1

/* The settings record's keys (the agent's settings) and a job entry's keys. */
#define PERCH_SETTINGS_IS_MODAL "ZB_IsModal"
#define PERCH_SETTINGS_APP_STATE "ZB_AppState"
#define PERCH_SETTINGS_START_ON_PLUG_IN "ZB_StartAppPlugInScn"
#define PERCH_SETTINGS_KEEP_AT_LOGIN "ZB_ShowIcnLogInPC"
#define PERCH_SETTINGS_JOB_LIST "ZB_JobMdlArray"

/* The job number of the first-scan job; its menu item has the agent's own title. */
#define PERCH_SETTINGS_FIRST_SCAN_JOB (-1)

/* A settings record being built. */
typedef struct PerchSettings PerchSettings;

/* A new, empty record; NULL when out of memory. */
PERCH_SETTINGS_EXPORT PerchSettings* perch_settings_new(void);
PERCH_SETTINGS_EXPORT void perch_settings_free(PerchSettings* settings);

/* Sets key in the record to a boolean (archived as a number of type 'c', 0 or 1) or to an integer
 * (type 'i' when 32 bits hold it, else 'q'). Setting a key again replaces its value in place.
 * Answer 0, or -1 for a NULL or empty key or the key PERCH_SETTINGS_JOB_LIST. */
PERCH_SETTINGS_EXPORT int perch_settings_set_boolean(PerchSettings* settings, const char* key,
                                                     int value);
PERCH_SETTINGS_EXPORT int perch_settings_set_integer(PerchSettings* settings, const char* key,
                                                     int64_t value);

/* Appends a job entry to the job list (made at the first call): its number (the menu item runs
 * job number), title and icon path (NULL: left out), function type and button state. Answers the
 * entry's index, or -1. */
PERCH_SETTINGS_EXPORT int perch_settings_add_job(PerchSettings* settings, int32_t number,
                                                 const char* title, int32_t funcType,
                                                 const char* iconPath, int32_t buttonState);

/* Writes the record to the preferences file that the agent reads for the main application whose
 * CFBundleIdentifier is bundleIdentifier, in the given form, atomically (a complete new file
 * replaces the old one), making ~/Library/Preferences when missing. When both
 * "<identifier>.plist" and the bare "<identifier>" exist there, the agent reads the bare one, and
 * that is the one written.
 * Answers 0, or -1 with a message in error (error may be NULL; the message is cut to
 * errorSize bytes, NUL included); the file is then left as it was. */
PERCH_SETTINGS_EXPORT int perch_settings_write(const PerchSettings* settings,
                                               const char* bundleIdentifier, int format,
                                               char* error, size_t errorSize);

/* The same from a JSON description of the record: json (length bytes, UTF-8) holds one JSON
 * object; true/false become booleans, integral numbers integers, other numbers reals ('d'),
 * strings, arrays, objects and null their archived kinds. */
PERCH_SETTINGS_EXPORT int perch_settings_write_json(const char* json, size_t length,
                                                    const char* bundleIdentifier, int format,
                                                    char* error, size_t errorSize);

/* The path of the file that perch_settings_write would write for bundleIdentifier, copied with
 * its NUL into path. Answers the path's length without the NUL (copied only when it is less
 * than size), or -1 when the identifier names no file (empty, or holding a "/"). */
PERCH_SETTINGS_EXPORT int perch_settings_file_path(const char* bundleIdentifier, char* path,
                                                   size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PERCH_SETTINGS_H */
