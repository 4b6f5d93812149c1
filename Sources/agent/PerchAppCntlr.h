#pragma once

#include "agent/DataSourceBridge.h"
#include "agent/MainAppLocator.h"
#include "login/LoginItems.h"
#include "platform/core/Bundle.h"
#include "platform/system/Application.h"
#include "state/AgentState.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace perch {
class ApplicationLauncher;
class EventTransport;
namespace agent {
class ButtonWatcher;
}
namespace link {
class MainAppLink;
}
namespace panel {
class VersionPanel;
}
namespace menu {
class StatusMenuPart;
}
} // namespace perch

// The agent's one controller: it makes the agent's parts (the main application's locator, the
// device bridge, the button watcher, the main application link, the status menu, the login items,
// the version panel), hands them the shared state, wires their callbacks to each other and runs
// the start-up and quit sequences and the reactions to the workspace's notifications. Every other
// operation lives in its part, under its own name.
class PerchAppCntlr : public QObject, public perch::ApplicationDelegate {
    Q_OBJECT

public:
    // The controller of the agent whose bundle is ownBundle (nullopt when it lies in none); it
    // works on state, which it shares with whoever made it. Its events go through the process's
    // event manager (made for ownBundle when there is none yet), its applications are started
    // and watched by the desktop's workspace.
    explicit PerchAppCntlr(
        std::optional<perch::Bundle> ownBundle,
        std::shared_ptr<perch::AgentState> state = std::make_shared<perch::AgentState>());
    ~PerchAppCntlr() override;

    // Start-up; answers this controller (nothing in it can fail so that there is none).
    PerchAppCntlr* init();

    // Takes the version panel, which the interface loader makes once init has run.
    void setVersionPanel(std::unique_ptr<perch::panel::VersionPanel> panel);

    // --- Lifecycle ---
    void setNotification();
    void removeNotification();
    void applicationWillTerminate(const perch::Notification& notification) override;
    void didTerminateApp(const perch::Notification& notification);
    void willPowerOff(const perch::Notification& notification);
    void wakeUp(const perch::Notification& notification);
    void sleep(const perch::Notification& notification);

    // --- Main application locator ---
    // Whether the main application runs from the located place; each of its processes is
    // counted, so that its end is seen.
    bool checkLaunchedMainApp();

    // --- Version panel ---
    void awakeFromNib();
    void openVersionPanel();

    // The values the parts share.
    const perch::AgentState& state() const { return *mState; }

    // The parts, as the controller wires them.
    const perch::agent::MainAppLocator& locator() const { return mLocator; }
    const perch::agent::DataSourceBridge& dataSource() const { return mDataSource; }
    perch::agent::ButtonWatcher& watcher() const { return *mWatcher; }
    perch::link::MainAppLink& link() const { return *mLink; }
    perch::menu::StatusMenuPart& menu() const { return *mMenu; }
    const perch::login::LoginItems& loginItems() const { return mLoginItems; }

private:
    // Adds or removes the agent's own login item, as the show-icon setting says.
    void updateLoginItem(bool add) const;
    void quitAgent();

    perch::agent::MainAppLocator mLocator;
    perch::agent::DataSourceBridge mDataSource;
    std::shared_ptr<perch::AgentState> mState;
    perch::ApplicationLauncher& mLauncher;
    perch::EventTransport* mEvents;
    std::unique_ptr<perch::panel::VersionPanel> mVersionPanel;
    perch::login::LoginItems mLoginItems;
    std::unique_ptr<perch::link::MainAppLink> mLink;
    std::unique_ptr<perch::agent::ButtonWatcher> mWatcher;
    std::unique_ptr<perch::menu::StatusMenuPart> mMenu;

    // The workspace registrations made by setNotification, removed by removeNotification.
    QList<QMetaObject::Connection> mNotificationConnections;
};
