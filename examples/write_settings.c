/*
 * write_settings: a main application written in C writes the preferences file that the Perch agent
 * reads, with libperchsettings (include/PerchSettings.h). The same record as
 * ExampleScan/settings.json: the first-scan job and one job of the vendor's own.
 *
 *   cc write_settings.c $(pkg-config --cflags --libs perchsettings) -o write_settings
 *   ./write_settings com.example.ExampleScan
 * or with CMake, CMakeLists.txt beside it (find_package(PerchSettings)).
 */
#include <PerchSettings.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s BUNDLE-ID\n", argv[0]);
        return 2;
    }
    PerchSettings* settings = perch_settings_new();
    if (!settings)
        return 1;
    perch_settings_set_boolean(settings, PERCH_SETTINGS_IS_MODAL, 0);
    perch_settings_set_integer(settings, PERCH_SETTINGS_APP_STATE, 0);
    perch_settings_set_boolean(settings, PERCH_SETTINGS_START_ON_PLUG_IN, 0);
    perch_settings_set_boolean(settings, PERCH_SETTINGS_KEEP_AT_LOGIN, 1);
    perch_settings_add_job(settings, PERCH_SETTINGS_FIRST_SCAN_JOB, NULL, 0, NULL, 1);
    perch_settings_add_job(settings, 1, "Scan to Folder", 0,
                           "/usr/share/icons/hicolor/48x48/apps/example-folder.png", 1);

    char error[512];
    const int status =
        perch_settings_write(settings, argv[1], PERCH_SETTINGS_BINARY, error, sizeof error);
    perch_settings_free(settings);
    if (status != 0) {
        fprintf(stderr, "write_settings: %s\n", error);
        return 1;
    }
    char path[4096];
    if (perch_settings_file_path(argv[1], path, sizeof path) > 0)
        printf("%s\n", path);
    return 0;
}
