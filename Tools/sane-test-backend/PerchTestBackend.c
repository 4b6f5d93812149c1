/*
 * A SANE backend for tests and vendors' CI, loaded by the real libsane through its dll backend
 * as "perchtest".
 *
 * Everything it reports comes from the file perchtest.conf in the first folder of
 * SANE_CONFIG_DIR, read afresh at every entry point, so a test changes the devices while they
 * are in use. One directive a line:
 *
 *   device NAME               a device, "perchtest:NAME" to libsane; the lines below it are its own
 *   option NAME TYPE [soft]   an option: TYPE bool, int, string, fixed or int-pair; a hard-select,
 *                             readable sensor unless "soft" (then a plain setting)
 *   press NAME [VALUE]        option NAME, given above, reads VALUE (default 1); others read 0
 *   busy                      opening answers SANE_STATUS_DEVICE_BUSY
 *   hang-open                 opening waits as long as this line stays
 *   hang-read                 reading an option waits as long as this line stays
 *   read-error                reading an option answers SANE_STATUS_IO_ERROR
 *   pages N                   it scans: grey pages of 64 by 64 pixels, one for each
 *                             sane_start from the flatbed, N from its feeder (then
 *                             SANE_STATUS_NO_DOCS); a "source" option (Flatbed, ADF) chooses
 *   duplex                    its feeder also reads both sides of each of its N sheets, 2N
 *                             pages, as the source "ADF Duplex"
 *   fail-page K STATUS        reading page K answers STATUS (io-error, jammed, cover-open) once
 *                             half of it has come
 *   hang-scan [K]             reading a page (page K only, when given) waits as long as this line
 *                             stays
 *   deaf-to-cancel            sane_cancel is not heard: a page being read still comes whole
 *
 * A string option reads "pressed" or "". A device whose line goes away while it is open answers
 * SANE_STATUS_IO_ERROR from then on, as an unplugged scanner does. The backend appends what
 * happened to perchtest.log beside the file: "init", "exit", "open NAME", "close NAME".
 */
#include <sane/sane.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

enum { kMaxDevices = 8, kMaxOptions = 16, kMaxName = 64, kStringSize = 16 };

typedef struct {
    char name[kMaxName];
    SANE_Value_Type type;
    SANE_Int size;
    SANE_Int cap;
    SANE_Word pressedValue; /* 0 when not pressed */
} TestOption;

typedef struct {
    char name[kMaxName];
    TestOption options[kMaxOptions];
    int optionCount;
    int busy;
    int hangOpen;
    int hangRead;
    int readError;
    int pages;
    int failPage;
    SANE_Status failStatus;
    int hangScan;
    int deafToCancel;
    int duplex;
} TestDevice;

typedef struct {
    TestDevice devices[kMaxDevices];
    int deviceCount;
} TestSetup;

enum { kPageSide = 64, kPageBytes = kPageSide * kPageSide, kSourceSize = 16 };

typedef struct {
    char name[kMaxName];
    SANE_Option_Descriptor descriptors[kMaxOptions + 2];
    TestOption options[kMaxOptions];
    int optionCount;
    int scans; /* whether the device scans: its last descriptor is "source" */
    char source[kSourceSize];
    int page; /* pages started */
    int sent; /* bytes of the page sent */
    int scanning;
    atomic_int cancelled; /* sane_cancel may come from another thread */
} TestHandle;

static SANE_String_Const sSources[] = {"Flatbed", "ADF", NULL};
static SANE_String_Const sDuplexSources[] = {"Flatbed", "ADF", "ADF Duplex", NULL};

static SANE_Device sDevices[kMaxDevices];
static const SANE_Device* sDeviceList[kMaxDevices + 1];
static char sDeviceNames[kMaxDevices][kMaxName];

static void folderPath(char* path, size_t size, const char* file) {
    const char* folder = getenv("SANE_CONFIG_DIR");
    if (!folder)
        folder = ".";
    const size_t length = strcspn(folder, ":");
    snprintf(path, size, "%.*s/%s", (int)length, folder, file);
}

static void logLine(const char* what, const char* name) {
    char path[4096];
    folderPath(path, sizeof path, "perchtest.log");
    FILE* file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, name ? "%s %s\n" : "%s\n", what, name);
    fclose(file);
}

static void copyName(char* target, const char* source) {
    snprintf(target, kMaxName, "%s", source ? source : "");
}

static void addOption(TestDevice* device, const char* name, const char* type, const char* soft) {
    if (!device || !name || !type || device->optionCount == kMaxOptions)
        return;
    TestOption* option = &device->options[device->optionCount++];
    memset(option, 0, sizeof *option);
    copyName(option->name, name);
    option->size = sizeof(SANE_Word);
    if (strcmp(type, "bool") == 0)
        option->type = SANE_TYPE_BOOL;
    else if (strcmp(type, "int") == 0)
        option->type = SANE_TYPE_INT;
    else if (strcmp(type, "fixed") == 0)
        option->type = SANE_TYPE_FIXED;
    else if (strcmp(type, "int-pair") == 0) {
        option->type = SANE_TYPE_INT;
        option->size = 2 * sizeof(SANE_Word);
    } else {
        option->type = SANE_TYPE_STRING;
        option->size = kStringSize;
    }
    option->cap = soft && strcmp(soft, "soft") == 0 ? SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT
                                                    : SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_DETECT;
}

static void press(TestDevice* device, const char* name, const char* value) {
    if (!device || !name)
        return;
    for (int i = 0; i < device->optionCount; ++i)
        if (strcmp(device->options[i].name, name) == 0)
            device->options[i].pressedValue = value ? atoi(value) : 1;
}

static void readSetup(TestSetup* setup) {
    memset(setup, 0, sizeof *setup);
    char path[4096];
    folderPath(path, sizeof path, "perchtest.conf");
    FILE* file = fopen(path, "r");
    if (!file)
        return;
    char line[512];
    TestDevice* device = NULL;
    while (fgets(line, sizeof line, file)) {
        char* save = NULL;
        const char* word = strtok_r(line, " \t\r\n", &save);
        const char* first = strtok_r(NULL, " \t\r\n", &save);
        const char* second = strtok_r(NULL, " \t\r\n", &save);
        const char* third = strtok_r(NULL, " \t\r\n", &save);
        if (!word)
            continue;
        if (strcmp(word, "device") == 0 && first && setup->deviceCount < kMaxDevices) {
            device = &setup->devices[setup->deviceCount++];
            copyName(device->name, first);
        } else if (strcmp(word, "option") == 0)
            addOption(device, first, second, third);
        else if (strcmp(word, "press") == 0)
            press(device, first, second);
        else if (device && strcmp(word, "busy") == 0)
            device->busy = 1;
        else if (device && strcmp(word, "hang-open") == 0)
            device->hangOpen = 1;
        else if (device && strcmp(word, "hang-read") == 0)
            device->hangRead = 1;
        else if (device && strcmp(word, "read-error") == 0)
            device->readError = 1;
        else if (device && strcmp(word, "pages") == 0 && first)
            device->pages = atoi(first);
        else if (device && strcmp(word, "fail-page") == 0 && first && second) {
            device->failPage = atoi(first);
            device->failStatus = strcmp(second, "jammed") == 0       ? SANE_STATUS_JAMMED
                                 : strcmp(second, "cover-open") == 0 ? SANE_STATUS_COVER_OPEN
                                                                     : SANE_STATUS_IO_ERROR;
        } else if (device && strcmp(word, "hang-scan") == 0)
            device->hangScan = first ? atoi(first) : -1;
        else if (device && strcmp(word, "deaf-to-cancel") == 0)
            device->deafToCancel = 1;
        else if (device && strcmp(word, "duplex") == 0)
            device->duplex = 1;
    }
    fclose(file);
}

static const TestDevice* findDevice(const TestSetup* setup, const char* name) {
    for (int i = 0; i < setup->deviceCount; ++i)
        if (!name || !name[0] || strcmp(setup->devices[i].name, name) == 0)
            return &setup->devices[i];
    return NULL;
}

static void pause50ms(void) {
    const struct timespec interval = {0, 50 * 1000 * 1000};
    nanosleep(&interval, NULL);
}

enum { kHangOpen, kHangRead, kHangScan };

/* Waits while the named device's hang-open, hang-read or hang-scan line stays; answers the setup
 * then. */
static const TestDevice* waitOutHang(TestSetup* setup, const char* name, int which, int page) {
    for (;;) {
        readSetup(setup);
        const TestDevice* device = findDevice(setup, name);
        const int hangs =
            !device              ? 0
            : which == kHangOpen ? device->hangOpen
            : which == kHangRead
                ? device->hangRead
                : device->hangScan != 0 && (device->hangScan == -1 || device->hangScan == page);
        if (!hangs)
            return device;
        pause50ms();
    }
}

EXPORT SANE_Status sane_perchtest_init(SANE_Int* version, SANE_Auth_Callback authorize) {
    (void)authorize;
    if (version)
        *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, SANE_CURRENT_MINOR, 0);
    logLine("init", NULL);
    return SANE_STATUS_GOOD;
}

EXPORT void sane_perchtest_exit(void) { logLine("exit", NULL); }

EXPORT SANE_Status sane_perchtest_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
    (void)localOnly;
    TestSetup setup;
    readSetup(&setup);
    for (int i = 0; i < setup.deviceCount; ++i) {
        copyName(sDeviceNames[i], setup.devices[i].name);
        sDevices[i].name = sDeviceNames[i];
        sDevices[i].vendor = "Perch";
        sDevices[i].model = "Test scanner";
        sDevices[i].type = "flatbed scanner";
        sDeviceList[i] = &sDevices[i];
    }
    sDeviceList[setup.deviceCount] = NULL;
    *list = sDeviceList;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_perchtest_open(SANE_String_Const name, SANE_Handle* handle) {
    TestSetup setup;
    readSetup(&setup);
    if (!findDevice(&setup, name))
        return SANE_STATUS_INVAL;
    const TestDevice* device = waitOutHang(&setup, name, kHangOpen, 0);
    if (!device)
        return SANE_STATUS_INVAL;
    if (device->busy)
        return SANE_STATUS_DEVICE_BUSY;
    TestHandle* opened = calloc(1, sizeof *opened);
    if (!opened)
        return SANE_STATUS_NO_MEM;
    copyName(opened->name, device->name);
    opened->optionCount = device->optionCount;
    memcpy(opened->options, device->options, sizeof opened->options);
    SANE_Option_Descriptor* count = &opened->descriptors[0];
    count->name = "";
    count->title = "Number of options";
    count->type = SANE_TYPE_INT;
    count->size = sizeof(SANE_Word);
    count->cap = SANE_CAP_SOFT_DETECT;
    for (int i = 0; i < opened->optionCount; ++i) {
        SANE_Option_Descriptor* descriptor = &opened->descriptors[i + 1];
        descriptor->name = opened->options[i].name;
        descriptor->title = opened->options[i].name;
        descriptor->desc = "";
        descriptor->type = opened->options[i].type;
        descriptor->size = opened->options[i].size;
        descriptor->cap = opened->options[i].cap;
    }
    if (device->pages > 0) {
        SANE_Option_Descriptor* source = &opened->descriptors[opened->optionCount + 1];
        source->name = "source";
        source->title = "Scan source";
        source->desc = "";
        source->type = SANE_TYPE_STRING;
        source->size = kSourceSize;
        source->cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
        source->constraint_type = SANE_CONSTRAINT_STRING_LIST;
        source->constraint.string_list = device->duplex ? sDuplexSources : sSources;
        snprintf(opened->source, sizeof opened->source, "%s", "Flatbed");
        opened->scans = 1;
    }
    logLine("open", opened->name);
    *handle = opened;
    return SANE_STATUS_GOOD;
}

EXPORT void sane_perchtest_close(SANE_Handle handle) {
    TestHandle* opened = handle;
    logLine("close", opened->name);
    free(opened);
}

EXPORT const SANE_Option_Descriptor* sane_perchtest_get_option_descriptor(SANE_Handle handle,
                                                                          SANE_Int index) {
    TestHandle* opened = handle;
    if (index < 0 || index > opened->optionCount + opened->scans)
        return NULL;
    return &opened->descriptors[index];
}

EXPORT SANE_Status sane_perchtest_control_option(SANE_Handle handle, SANE_Int index,
                                                 SANE_Action action, void* value, SANE_Int* info) {
    TestHandle* opened = handle;
    if (info)
        *info = 0;
    if (index < 0 || index > opened->optionCount + opened->scans || !value)
        return SANE_STATUS_INVAL;
    if (opened->scans && index == opened->optionCount + 1) {
        if (action == SANE_ACTION_GET_VALUE) {
            snprintf(value, kSourceSize, "%s", opened->source);
            return SANE_STATUS_GOOD;
        }
        if (action != SANE_ACTION_SET_VALUE)
            return SANE_STATUS_UNSUPPORTED;
        for (const SANE_String_Const* source = opened->descriptors[index].constraint.string_list;
             *source; ++source)
            if (strcmp(value, *source) == 0) {
                snprintf(opened->source, sizeof opened->source, "%s", *source);
                return SANE_STATUS_GOOD;
            }
        return SANE_STATUS_INVAL;
    }
    if (action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_UNSUPPORTED;
    TestSetup setup;
    const TestDevice* device = waitOutHang(&setup, opened->name, kHangRead, 0);
    if (!device || device->readError)
        return SANE_STATUS_IO_ERROR;
    if (index == 0) {
        *(SANE_Word*)value = opened->optionCount + 1 + opened->scans;
        return SANE_STATUS_GOOD;
    }
    const TestOption* option = &opened->options[index - 1];
    SANE_Word pressed = 0;
    for (int i = 0; i < device->optionCount; ++i)
        if (strcmp(device->options[i].name, option->name) == 0)
            pressed = device->options[i].pressedValue;
    if (option->type == SANE_TYPE_STRING)
        snprintf(value, kStringSize, "%s", pressed ? "pressed" : "");
    else
        for (size_t word = 0; word < (size_t)option->size / sizeof(SANE_Word); ++word)
            ((SANE_Word*)value)[word] = pressed;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_perchtest_get_parameters(SANE_Handle handle, SANE_Parameters* parameters) {
    const TestHandle* opened = handle;
    memset(parameters, 0, sizeof *parameters);
    if (!opened->scans)
        return SANE_STATUS_GOOD;
    parameters->format = SANE_FRAME_GRAY;
    parameters->last_frame = SANE_TRUE;
    parameters->depth = 8;
    parameters->pixels_per_line = kPageSide;
    parameters->bytes_per_line = kPageSide;
    parameters->lines = kPageSide;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_perchtest_start(SANE_Handle handle) {
    TestHandle* opened = handle;
    if (!opened->scans)
        return SANE_STATUS_UNSUPPORTED;
    TestSetup setup;
    readSetup(&setup);
    const TestDevice* device = findDevice(&setup, opened->name);
    if (!device)
        return SANE_STATUS_IO_ERROR;
    const int duplex = strcmp(opened->source, "ADF Duplex") == 0;
    const int feeder = duplex || strcmp(opened->source, "ADF") == 0;
    if (feeder && opened->page >= (duplex ? 2 : 1) * device->pages)
        return SANE_STATUS_NO_DOCS;
    ++opened->page;
    opened->sent = 0;
    opened->scanning = 1;
    opened->cancelled = 0;
    logLine("start", opened->name);
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_perchtest_read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                                       SANE_Int* length) {
    TestHandle* opened = handle;
    *length = 0;
    if (!opened->scanning)
        return SANE_STATUS_EOF;
    TestSetup setup;
    const TestDevice* device = waitOutHang(&setup, opened->name, kHangScan, opened->page);
    if (opened->cancelled) {
        opened->scanning = 0;
        return SANE_STATUS_CANCELLED;
    }
    if (!device)
        return SANE_STATUS_IO_ERROR;
    if (opened->sent >= kPageBytes) {
        opened->scanning = 0;
        return SANE_STATUS_EOF;
    }
    if (device->failPage == opened->page && opened->sent >= kPageBytes / 2) {
        opened->scanning = 0;
        return device->failStatus;
    }
    /* Half a page at most, so that a failing page fails halfway. */
    int count = kPageBytes / 2 - opened->sent % (kPageBytes / 2);
    if (count > maxLength)
        count = maxLength;
    for (int i = 0; i < count; ++i)
        data[i] = (SANE_Byte)((opened->sent + i) % kPageSide * 4);
    opened->sent += count;
    *length = count;
    return SANE_STATUS_GOOD;
}

EXPORT void sane_perchtest_cancel(SANE_Handle handle) {
    TestHandle* opened = handle;
    TestSetup setup;
    readSetup(&setup);
    const TestDevice* device = findDevice(&setup, opened->name);
    if (!device || !device->deafToCancel)
        opened->cancelled = 1;
}

EXPORT SANE_Status sane_perchtest_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking) {
    (void)handle;
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_perchtest_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
