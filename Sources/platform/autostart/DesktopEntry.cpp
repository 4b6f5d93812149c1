/*
 * Translates between the text of a desktop entry and what the login-items list needs from it.
 * Reading takes the Exec line through execProgram, resolveProgram and itemURLForProgram in turn,
 * and a failure at any step leaves the entry without URL. Writing quotes the program so that this
 * same path finds it again. GKeyFile handles the escapes of the file format on both sides.
 */
#include "platform/autostart/DesktopEntry.h"

#include "platform/autostart/ExecLine.h"

#include <glib.h>

#include <algorithm>

namespace perch {
namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;
// Seconds a desktop waits before starting the entry, so that its tray is up.
constexpr int kAutostartDelay = 2;

// The cast matters where char is signed: the bytes of non-ASCII UTF-8 characters would be negative
// there and count as less than 0x20.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace

LoginEntry parseLoginEntry(std::string_view text) {
    LoginEntry entry;
    g_autoptr(GKeyFile) file = g_key_file_new();
    if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return entry;
    g_autofree char* exec =
        g_key_file_get_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    if (exec)
        if (const auto word = execProgram(exec))
            if (const auto program = resolveProgram(*word))
                entry.url = itemURLForProgram(*program);
    // Hidden and the order are read even when no URL was found. GLib answers false or 0 for a
    // missing or malformed key, so no error needs to be looked at.
    entry.hidden = g_key_file_get_boolean(file, kGroup, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr);
    const gint64 order = g_key_file_get_int64(file, kGroup, kLoginOrderKey, nullptr);
    // 0 stays reserved for entries without a usable order; a negative value or one above INT32_MAX
    // is treated as missing.
    if (order >= 1 && order <= kMaxLoginOrder)
        entry.order = order;
    return entry;
}

std::optional<std::string> composeLoginEntry(const ItemLaunch& launch, bool hidden,
                                             std::int64_t order) {
    // Checked before anything is built. The explicit length makes a NUL byte inside the path fail
    // too, where the c_str() calls below would cut the path short.
    if (!g_utf8_validate(launch.program.data(), static_cast<gssize>(launch.program.size()),
                         nullptr) ||
        hasControlCharacter(launch.program))
        return std::nullopt;
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE,
                          G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, launch.name.c_str());
    // Exec is a command line and needs quoting, while TryExec holds a bare path and is stored
    // without it.
    g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          quoteExecArgument(launch.program).c_str());
    // Desktops pass over an entry whose TryExec program is gone, so the entry of an agent whose
    // package was removed starts nothing.
    g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, launch.program.c_str());
    g_key_file_set_boolean(file, kGroup, G_KEY_FILE_DESKTOP_KEY_HIDDEN, hidden);
    g_key_file_set_boolean(file, kGroup, "X-GNOME-Autostart-enabled", true);
    g_key_file_set_integer(file, kGroup, "X-GNOME-Autostart-Delay", kAutostartDelay);
    g_key_file_set_boolean(file, kGroup, "X-LXQt-Need-Tray", true);
    // Stored without a range check: an order outside 1 to kMaxLoginOrder would be read back as 0
    // by parseLoginEntry.
    g_key_file_set_int64(file, kGroup, kLoginOrderKey, order);
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(file, &length, nullptr);
    return std::string(text, length);
}

} // namespace perch
