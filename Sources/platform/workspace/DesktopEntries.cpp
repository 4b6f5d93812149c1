/*
 * Finds desktop entries through GIO by id, by name or by the URI scheme they handle, and reads the
 * icon from an entry's text. The lookups all end in pathOf, which turns an application into the
 * path of its file. Whatever fails or is missing comes back as nullopt. GLib objects and strings
 * the code owns sit in unique_ptrs with matching deleters; borrowed strings are copied before
 * their owner goes.
 */
#include "platform/workspace/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace perch::desktop {
namespace {

// unique_ptr does not call its deleter for null, so a failed lookup needs no check here.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using Text = std::unique_ptr<gchar, GFree>;

std::optional<std::string> pathOf(GAppInfo* info) {
    if (!info || !G_IS_DESKTOP_APP_INFO(info))
        return std::nullopt;
    // The string belongs to info, hence the copy below. It is null for an application not loaded
    // from a file.
    const char* path = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (!path || !*path)
        return std::nullopt;
    return std::string(path);
}

// A URI scheme: a letter, then letters, digits, '+', '-' and '.'.
bool isScheme(const std::string& scheme) {
    // The g_ascii functions ignore the locale, so accented letters are refused everywhere.
    if (scheme.empty() || !g_ascii_isalpha(scheme.front()))
        return false;
    for (const char c : scheme)
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

} // namespace

std::optional<std::string> entryPathForId(const std::string& id) {
    // With a length given, g_utf8_validate also refuses embedded null bytes, so c_str() below
    // covers the whole id.
    if (id.empty() || !g_utf8_validate(id.data(), static_cast<gssize>(id.size()), nullptr))
        return std::nullopt;
    // Both "editor" and "editor.desktop" look up "editor.desktop".
    const std::string fileId = g_str_has_suffix(id.c_str(), ".desktop") ? id : id + ".desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new(fileId.c_str());
    AppInfoPtr owner(G_APP_INFO(info));
    return pathOf(owner.get());
}

std::optional<std::string> entryPathForName(const std::string& name) {
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return std::nullopt;
    GList* all = g_app_info_get_all();
    std::optional<std::string> bestId;
    std::optional<std::string> bestPath;
    for (GList* node = all; node; node = node->next) {
        auto* info = static_cast<GAppInfo*>(node->data);
        if (!G_IS_DESKTOP_APP_INFO(info))
            continue;
        const char* localized = g_app_info_get_name(info);
        // The name as written, without translation, so an entry is found by either name. Unlike
        // the localized one, this string is ours to free.
        const Text written(g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(info), "Name"));
        const bool matches = (localized && name == localized) || (written && name == written.get());
        const char* id = g_app_info_get_id(info);
        // Of several matches the smallest id wins, whatever order GIO lists them in: "a.desktop"
        // replaces "b.desktop" found earlier.
        if (!matches || !id || (bestId && *bestId <= id))
            continue;
        // An entry without a path does not become the best, so it cannot shut out a later one that
        // has one.
        if (auto path = pathOf(info)) {
            bestId = id;
            bestPath = std::move(path);
        }
    }
    // Frees the list and the reference held on each application; the best id and path are copies
    // and survive.
    g_list_free_full(all, g_object_unref);
    return bestPath;
}

std::optional<std::string> defaultEntryPathForScheme(const std::string& scheme) {
    if (!isScheme(scheme))
        return std::nullopt;
    AppInfoPtr info(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    return pathOf(info.get());
}

std::optional<std::string> entryIcon(std::string_view text) {
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    // A null locale means the current one, falling back to the untranslated value. The result is
    // the entry's text as it stands, either an icon name or a path.
    const Text icon(g_key_file_get_locale_string(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                 G_KEY_FILE_DESKTOP_KEY_ICON, nullptr, nullptr));
    if (!icon || !*icon.get())
        return std::nullopt;
    return std::string(icon.get());
}

} // namespace perch::desktop
