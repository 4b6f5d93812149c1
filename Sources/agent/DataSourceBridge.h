#pragma once

#include "PerchDataSource.h"

#include <QString>

#include <cstdint>

namespace perch::agent {

class MainAppLocator;

// The device bridge: the data source named in the agent's Info.plist, loaded from the data
// sources' folder, and its button-status function. The function is kept once found (or why it is
// missing, until it is found).
class DataSourceBridge {
public:
    // The data source is named by locator's agent bundle; locator outlives the bridge.
    explicit DataSourceBridge(const MainAppLocator& locator);

    DataSourceBridge(const DataSourceBridge&) = delete;
    DataSourceBridge& operator=(const DataSourceBridge&) = delete;

    using ButtonStatusFunction = GetZBButtonStatusFunc;

    // The folder the data sources are looked up in, with a trailing "/", the first of: the one
    // that the environment variable PERCH_DATA_SOURCES_DIR names; the one that the agent's
    // Info.plist key PerchDataSourcesFolder names, absolute or relative to the main application's
    // bundle (a relative one counts only while the main application's bundle is found); the one
    // chosen at build time (PERCH_DATA_SOURCES_FOLDER, by default
    // "/Library/Image Capture/TWAIN Data Sources/").
    QString dataSourcesFolder() const;
    // The data source's function: loaded at the first call that finds it, then kept; every call
    // before that looks again.
    ButtonStatusFunction dsBtnFunctionCheck();
    // The connection status the function answers, with the button status in btnStatus;
    // PERCH_CONNECTION_UNUSABLE without a function.
    std::int32_t dsButtonStatusCheck(std::uint32_t* btnStatus, std::uint32_t* usbLocIDPtr);
    // Why the data source's function was not found at the last try; empty once it is loaded, and
    // before the first try.
    const QString& dataSourceProblem() const { return mDataSourceProblem; }
    // True once the data source's function has been found; tries nothing.
    bool dataSourceLoaded() const { return mDSBtnFunctionCheck != nullptr; }

private:
    void noteDataSourceProblem(const QString& problem);

    const MainAppLocator& mLocator;
    ButtonStatusFunction mDSBtnFunctionCheck = nullptr;
    QString mDataSourceProblem;
};

} // namespace perch::agent
