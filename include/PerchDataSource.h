/*
 * PerchDataSource.h: the interface between the Perch agent and a scanner's data source.
 *
 * A data source is a driver bundle that exports one plain C function, GetZBButtonStatus. The
 * agent calls it to learn whether the scanner can be used and whether its button is pressed.
 *
 * Bundle layout and loading
 *   NAME.ds/Contents/Info.plist           names the executable under CFBundleExecutable
 *   NAME.ds/Contents/MacOS/<executable>   a shared object (ELF), loaded with dlopen
 * The agent looks for the bundle named by its own QMDataSourceName in the folder chosen when the
 * agent was built (PERCH_DATA_SOURCES_FOLDER by default), or in the folder that the environment
 * variable named by PERCH_DATA_SOURCES_DIR_ENV names when it is set. Once found and loaded, the shared object is
 * never unloaded. Until it is found, the agent looks again at every poll, so a data source
 * installed while the agent runs is picked up.
 *
 * Threading
 *   The agent calls the function from its main thread, one call at a time, every 0.5 seconds,
 *   and waits for the answer. A slow answer holds up the whole agent: answer from state that is
 *   already at hand, and never block.
 */
#ifndef PERCH_DATA_SOURCE_H
#define PERCH_DATA_SOURCE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The default folder of data sources (a build of the agent may choose another with the CMake
 * cache variable PERCH_DATA_SOURCES_FOLDER), and the environment variable that moves it. */
#define PERCH_DATA_SOURCES_FOLDER "/Library/Image Capture/TWAIN Data Sources/"
#define PERCH_DATA_SOURCES_DIR_ENV "PERCH_DATA_SOURCES_DIR"

/* The name under which the agent looks the function up. */
#define PERCH_DATA_SOURCE_FUNCTION_NAME "GetZBButtonStatus"

/* Connection statuses with a fixed meaning. Any other value is a state of the data source's
 * own, which the agent treats as "connected but not ready" and passes on unchanged. */
#define PERCH_CONNECTION_UNUSABLE (-1) /* the device cannot be used */
#define PERCH_CONNECTION_USABLE 0      /* the device is connected and usable */

/* The button status that means "no press". Any other value counts as a press and is passed on
 * unchanged to the main application. */
#define PERCH_BUTTON_NONE 0u

/* Exports the function from a shared object built with -fvisibility=hidden. */
#if defined(__GNUC__)
#define PERCH_DATA_SOURCE_EXPORT __attribute__((visibility("default")))
#else
#define PERCH_DATA_SOURCE_EXPORT
#endif

/*
 * Reports the device's state.
 *
 * buttonStatus   the agent sets it to 0 before the call; the function writes the button state
 *                (PERCH_BUTTON_NONE when no button is pressed).
 * usbLocationID  the agent sets it to 0 before the call; the function may write the device's
 *                USB location. The agent does not use it.
 *
 * Answers the connection status: PERCH_CONNECTION_UNUSABLE, PERCH_CONNECTION_USABLE or a state
 * of the data source's own.
 */
PERCH_DATA_SOURCE_EXPORT int32_t GetZBButtonStatus(uint32_t* buttonStatus, uint32_t* usbLocationID);

/* The type of a pointer to GetZBButtonStatus, as the agent holds it after dlsym. */
typedef int32_t (*GetZBButtonStatusFunc)(uint32_t* buttonStatus, uint32_t* usbLocationID);

#ifdef __cplusplus
}
#endif

#endif /* PERCH_DATA_SOURCE_H */
