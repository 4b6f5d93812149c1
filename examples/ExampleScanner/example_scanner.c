/*
 * ExampleScanner.ds: a data source reduced to its contract with the Perch agent.
 *
 * A real driver keeps the device's state current from a thread of its own and answers from it.
 * This one stands in a small file for the device: "CONNECTION BUTTON", two decimal numbers (for
 * instance "0 1": connected, button 1 pressed), at $EXAMPLE_SCANNER_STATE or else
 * $XDG_RUNTIME_DIR/example-scanner. No file, or anything else in it, reads as unplugged.
 */
#define _POSIX_C_SOURCE 200809L

#include <PerchDataSource.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static int read_state(long* connection, unsigned long* button) {
    char path[4096];
    const char* set = getenv("EXAMPLE_SCANNER_STATE");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (set && *set)
        snprintf(path, sizeof path, "%s", set);
    else if (runtime && *runtime)
        snprintf(path, sizeof path, "%s/example-scanner", runtime);
    else
        return 0;
    /* Never block the agent: a regular file only, opened without waiting. */
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    char text[64] = {0};
    ssize_t length = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return sscanf(text, "%ld %lu", connection, button) == 2;
}

int32_t GetZBButtonStatus(uint32_t* buttonStatus, uint32_t* usbLocationID) {
    long connection = PERCH_CONNECTION_UNUSABLE;
    unsigned long button = PERCH_BUTTON_NONE;
    if (!read_state(&connection, &button) || connection == PERCH_CONNECTION_UNUSABLE)
        return PERCH_CONNECTION_UNUSABLE;
    *buttonStatus = (uint32_t)button;
    *usbLocationID = 0;
    return (int32_t)connection;
}
