/*
 * Exports an object on the session bus for as long as it lives and answers each status request
 * with a fresh snapshot. The snapshot is gathered from the controller's locator, data source
 * bridge, button watcher, link, state and menu, then flattened into one map of named values. No
 * answer is cached here, so two calls may differ as the controller's state changes.
 */
#include "agent/AgentDiagnostics.h"

#include "agent/AgentLog.h"
#include "agent/ButtonWatcher.h"
#include "agent/PerchAppCntlr.h"
#include "link/LaunchStatus.h"
#include "link/MainAppLink.h"
#include "menu/StatusMenuPart.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>

// The controller is also the QObject parent, so it deletes this object if it is destroyed first.
AgentDiagnostics::AgentDiagnostics(PerchAppCntlr* controller)
    : QObject(controller), mController(controller) {
    // Only slots marked Q_SCRIPTABLE are exported, which makes GetStatus callable over the bus but
    // not status itself.
    mRegistered = QDBusConnection::sessionBus().registerObject(
        kObjectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!mRegistered)
        qCWarning(lcMainApp).noquote()
            << "the diagnostics cannot be served: the object" << kObjectPath
            << "is taken on this connection, or there is no session bus";
}

AgentDiagnostics::~AgentDiagnostics() {
    // Unregistering works by path alone, so without this test a failed registration could end with
    // another object's export being removed.
    if (mRegistered)
        QDBusConnection::sessionBus().unregisterObject(kObjectPath);
}

QVariantMap AgentDiagnostics::status() const {
    // The QPointer reads as null once the controller is destroyed; this must be tested before
    // taking the references below, which point into the controller's parts.
    const PerchAppCntlr* controller = mController.data();
    if (!controller)
        return {};
    const perch::agent::MainAppLocator& locator = controller->locator();
    const perch::agent::DataSourceBridge& bridge = controller->dataSource();
    const perch::agent::ButtonWatcher& watcher = controller->watcher();
    const auto mainApp = locator.mainAppBundle();
    const auto identifier = mainApp ? mainApp->bundleIdentifier() : std::nullopt;
    // Launch type and data for scan are not read from the controller but derived here from the
    // button status, connection status and scan mode.
    const LaunchStatus launch = launchStatusFor(watcher.buttonStatus(), watcher.connectErr(),
                                                controller->link().scanModeNum());
    const QString dataSource = locator.stringFromInfoDict(QStringLiteral("QMDataSourceName"));
    const QString mainAppPath = locator.getMainAppPath();
    QStringList processes;
    if (!mainAppPath.isEmpty())
        for (const pid_t pid : perch::Workspace::shared().applicationProcesses(mainAppPath))
            processes << QString::number(pid);
    // The casts pick integer types that QVariant and D-Bus both carry. Process identifiers travel
    // as one string, so 120 and 345 become "120 345". A missing bundle or identifier gives an
    // empty string, so its key is still present.
    return {
        {QStringLiteral("ConnectionStatus"), watcher.connectErr()},
        {QStringLiteral("ButtonStatus"), watcher.buttonStatus()},
        {QStringLiteral("Polling"), watcher.isPolling()},
        {QStringLiteral("Ticks"), static_cast<qulonglong>(watcher.ticks())},
        {QStringLiteral("PollInterval"),
         static_cast<qint64>(watcher.timings().pollInterval.count())},
        {QStringLiteral("DrainTime"), static_cast<qint64>(watcher.timings().drain.count())},
        {QStringLiteral("LongestReplyWait"),
         static_cast<qint64>(controller->link().timings().longestReplyWait.count())},
        {QStringLiteral("WatchSwitch"), controller->state().mIsValidWatchingDeviceBtn},
        {QStringLiteral("Watching"), controller->state().isValidWatchingDeviceBtn()},
        {QStringLiteral("MainApplicationRunning"), controller->state().mOpenAppStatus},
        {QStringLiteral("MainApplicationName"),
         locator.stringFromInfoDict(QStringLiteral("QMMainAppName"))},
        {QStringLiteral("MainApplicationPath"), mainAppPath},
        {QStringLiteral("MainApplicationProcesses"), processes.join(u' ')},
        {QStringLiteral("MainApplicationIdentifier"),
         identifier ? QString::fromStdString(*identifier) : QString()},
        {QStringLiteral("LaunchType"), static_cast<qint64>(launch.launchType)},
        {QStringLiteral("DataForScan"), static_cast<qint64>(launch.dataForScan)},
        {QStringLiteral("AgentBundle"), locator.ownBundlePath()},
        {QStringLiteral("PreferencesFile"), locator.getPlistPath()},
        {QStringLiteral("SettingsProblem"), controller->menu().settingsProblem()},
        {QStringLiteral("DataSourcesFolder"), bridge.dataSourcesFolder()},
        {QStringLiteral("DataSource"), dataSource},
        {QStringLiteral("DataSourceLoaded"), bridge.dataSourceLoaded()},
        {QStringLiteral("DataSourceProblem"), bridge.dataSourceProblem()},
    };
}
