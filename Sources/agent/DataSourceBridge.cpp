/*
 * Loads a scanner's data source from a folder and asks its function for the connection and button
 * status. Each status check goes through dsBtnFunctionCheck, which searches the folder until the
 * function is found and from then on returns the kept pointer. A failed search leaves the pointer
 * null, so the next check searches again. Once the function is kept, a later change of folder or
 * data source name has no effect on this bridge.
 */
#include "agent/DataSourceBridge.h"

#include "agent/AgentLog.h"
#include "agent/MainAppLocator.h"
#include "platform/system/LoadableBundle.h"

#include <QDir>

namespace perch::agent {

DataSourceBridge::DataSourceBridge(const MainAppLocator& locator) : mLocator(locator) {}

QString DataSourceBridge::dataSourcesFolder() const {
    const auto withSlash = [](const QString& folder) {
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    };
    // A variable that is set but empty counts as unset. Its value is used as given, while the
    // Info.plist folders below are cleaned first.
    const QString moved = qEnvironmentVariable(PERCH_DATA_SOURCES_DIR_ENV);
    if (!moved.isEmpty())
        return withSlash(moved);
    const QString named =
        mLocator.stringFromInfoDict(QStringLiteral(PERCH_DATA_SOURCES_FOLDER_KEY));
    if (QDir::isAbsolutePath(named))
        return withSlash(QDir::cleanPath(named));
    if (!named.isEmpty()) {
        // With the main application at /Applications/Main.app, the name "../Sources" gives
        // "/Applications/Sources/": cleanPath resolves the ".." and withSlash adds the slash that
        // the caller relies on when it appends a name.
        const QString mainApp = mLocator.getMainAppPath();
        if (!mainApp.isEmpty())
            return withSlash(QDir::cleanPath(mainApp + QLatin1Char('/') + named));
    }
    return QString::fromUtf8(PERCH_DATA_SOURCES_FOLDER);
}

DataSourceBridge::ButtonStatusFunction DataSourceBridge::dsBtnFunctionCheck() {
    if (mDSBtnFunctionCheck)
        return mDSBtnFunctionCheck;
    const QString name = mLocator.stringFromInfoDict(QStringLiteral("QMDataSourceName"));
    const QString path = dataSourcesFolder() + name;
    LoadableBundle* bundle = LoadableBundle::create(path.toStdString());
    if (!bundle || !bundle->loadExecutable()) {
        // The empty name is tested first because path is then just the folder. The null bundle
        // comes next, since lastError() needs a bundle.
        noteDataSourceProblem(
            name.isEmpty() ? QStringLiteral("the agent's Info.plist names no data source "
                                            "(QMDataSourceName)")
            : !bundle      ? QStringLiteral("no data source at %1").arg(path)
                           : QStringLiteral("the data source at %1 cannot be loaded: %2")
                            .arg(path, QString::fromStdString(bundle->lastError())));
        return mDSBtnFunctionCheck;
    }
    mDSBtnFunctionCheck = reinterpret_cast<ButtonStatusFunction>(
        bundle->functionPointerForName(PERCH_DATA_SOURCE_FUNCTION_NAME));
    if (!mDSBtnFunctionCheck) {
        noteDataSourceProblem(QStringLiteral("the data source at %1 exports no %2: %3")
                                  .arg(path, QLatin1String(PERCH_DATA_SOURCE_FUNCTION_NAME),
                                       QString::fromStdString(bundle->lastError())));
        return mDSBtnFunctionCheck;
    }
    mDataSourceProblem.clear();
    qCInfo(lcDataSource).noquote() << "data source loaded from" << path;
    return mDSBtnFunctionCheck;
}

void DataSourceBridge::noteDataSourceProblem(const QString& problem) {
    // Polling retries twice a second: a reason is logged when it first shows, not at every try.
    if (problem == mDataSourceProblem)
        return;
    mDataSourceProblem = problem;
    qCWarning(lcDataSource).noquote() << problem
                                      << "(the scanner counts as unusable; "
                                         "looking again at every poll)";
}

std::int32_t DataSourceBridge::dsButtonStatusCheck(std::uint32_t* btnStatus,
                                                   std::uint32_t* usbLocIDPtr) {
    const ButtonStatusFunction function = dsBtnFunctionCheck();
    // On this return the caller's variables keep their values, so callers set them to no press
    // beforehand, as ButtonWatcher does.
    if (!function || !btnStatus || !usbLocIDPtr)
        return PERCH_CONNECTION_UNUSABLE;
    *btnStatus = PERCH_BUTTON_NONE;
    *usbLocIDPtr = 0;
    return function(btnStatus, usbLocIDPtr);
}

} // namespace perch::agent
