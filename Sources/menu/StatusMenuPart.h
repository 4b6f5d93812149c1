#pragma once

#include "menu/MenuImages.h"
#include "menu/MenuModel.h"
#include "state/AgentState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPixmap;

namespace perch {
class Bundle;
class StatusItem;
class Value;
} // namespace perch

namespace perch::menu {

class PreferencesWatcher;

// The status menu part: the agent's item in the tray and its menu (the fixed items, the pre-built
// default job items, the job items read from the settings), the items' pictures, the settings read
// that builds them, the menu kept current for trays, and what choosing an item does. The menu is a
// list of values (MenuItem), from which the tray's entries are made; a choice comes back with the
// item's role. It works on the shared state; what it asks of the rest of the agent comes as
// callbacks that the controller wires.
class StatusMenuPart : public QObject {
    Q_OBJECT

public:
    // What the menu asks of the rest of the agent.
    struct Callbacks {
        // The main application's bundle folder, found afresh; empty when there is none.
        std::function<QString()> mainAppPath;
        // The main application's preferences file, found afresh; empty when there is none.
        std::function<QString()> preferencesPath;
        // The scanner's last connection status (-1: it cannot be used).
        std::function<std::int32_t()> connectStatus;
        // Asks the running main application for 'Data' and waits for its answer, which reads the
        // settings (checkAppDataPlist(true)).
        std::function<void()> askForData;
        // Adds the agent's login item (true) or removes it (false).
        std::function<void(bool add)> loginEntry;

        // What choosing an item does. Any item but quit, without a main application: the alert.
        std::function<void()> showAlert;
        // Quit.
        std::function<void()> quit;
        // The version: by the running main application, else by the agent's own panel.
        std::function<void()> sendVersionPanel;
        std::function<void()> openVersionPanel;
        // The main application: its window brought to the front while it runs, else started.
        std::function<void()> activateMainApp;
        std::function<void()> launchMainApp;
        // A scan job: run by the running main application, else the main application started
        // for it.
        std::function<void(std::int32_t jobNumber)> sendScan;
        std::function<void(std::int32_t jobNumber)> launchForJob;
    };

    // ownBundle is the agent's bundle, whose images and texts the items show; it outlives the
    // part.
    StatusMenuPart(AgentState& state, const Bundle* ownBundle, Callbacks callbacks);
    ~StatusMenuPart() override;

    // --- Start-up and quit ---
    // Makes the pre-built default job items; the menu need not exist yet.
    void makeDefMenuItems();
    // Makes the status item showing the image imageName, with toolTip unless it is empty, and its
    // menu, still empty, brought up to date whenever a tray is about to show it.
    void createStatusItem(const QString& imageName, const QString& toolTip);
    // Adds the fixed items to the menu: quit, the version and the main application.
    void createDefaultMenuItem();
    // Watches the preferences file from now on; a change rebuilds the menu.
    void watchPreferences();
    // Gives up the menu, its items and the watcher; the status item stays, without a menu.
    void releaseMenu();
    // Shows the image imageName in the status item.
    void setStatusImage(const QString& imageName);

    // --- Settings read ---
    // Reads the preferences file into the shared state and, with createMenu, appends the job
    // items it names (the default ones without a settings record).
    void checkAppDataPlist(bool createMenu);
    void createCustomMenuItem(const Value* record, bool createMenu);
    // Why the last read found no settings record; empty when it found one. A file that is there
    // but holds no usable record is logged (perch.settings, warning) when its problem first shows.
    const QString& settingsProblem() const { return mSettingsProblem; }

    // --- The menu kept current ---
    // An opening: the job items rebuilt, from the running main application's settings or the
    // file; kept as they stand while an alert is up.
    void menuNeedsUpdate();
    // Rebuilds the job items from the preferences file as it stands, without asking the main
    // application, and publishes the menu: at start-up and when the file changes.
    void rebuildMenuFromPreferences();
    // Recomputes the titles and enabling and publishes the menu: after a change of the state
    // that decides which items can be chosen (the scanner's, the main application's).
    void menuStateChanged();

    // --- Choices ---
    // What choosing the item with role does; dropped while an alert is up, and when the menu no
    // longer holds such an item that can be chosen. The role is a copy: what the choice does may
    // rebuild or release the menu.
    void selectedAction(ItemRole role);

    // --- Item pictures ---
    // The function image of a job of funcType with the icon path; nullopt for an unknown type.
    std::optional<ItemImage> createFuncItemIcon(std::int32_t funcType,
                                                const std::optional<QString>& path) const;
    // Gives item its pictures: the 37x16 one of the badge (first-scan item at button state 1)
    // and the function image (the first-scan image for the first-scan item), and the square one.
    void setJobMenuImg(MenuItem& item, bool isFoaMenu, std::int32_t btnStatus,
                       const std::optional<ItemImage>& funcImg) const;

    // --- What it holds ---
    // The status item; nullptr before createStatusItem.
    StatusItem* statusItem() const { return mStatusItem.get(); }
    // The menu's items; empty before createStatusItem and after releaseMenu.
    const MenuItems& items() const { return mStatusItemMenu; }
    // The pre-built item for a default slot, which a refresh without settings shows; nullptr for
    // one given up (its picture could not be made, or the photo application went) or never made.
    const MenuItem* prebuiltItem(DefaultItem which) const;

private:
    // A job item without pictures.
    static MenuItem newJobItem(const JobItem& job);
    // The job item made afresh, with its pictures.
    MenuItem pictured(const JobItem& job) const;
    // The job items of records, or the default job items, appended to the menu; a separator
    // follows the first of them.
    void insertJobItems(const std::vector<settings::JobRecord>& records);
    void insertDefaultJobItems();
    void appendJobItems(MenuItems jobs);
    // Cuts the menu back to its fixed items.
    void trimMenu();
    // Sets whether each item can be chosen.
    void updateMenuItems();
    // Gives the status item the menu's entries as they stand.
    void publishMenu();
    bool preferencesChanged();
    // The preferences file as it stands is what the menu is about to be built from.
    void noteSettingsRead();

    AgentState& mState;
    const Bundle* mOwnBundle;
    Callbacks mCallbacks;
    MenuItems mStatusItemMenu;
    bool mHasMenu = false;
    std::unique_ptr<StatusItem> mStatusItem;
    // The blank image the fixed items show, so that their titles line up with the job items'.
    std::unique_ptr<QPixmap> mDammyImage;
    std::optional<MenuItem> mDefFoaMItem;
    std::optional<MenuItem> mDef01MItem;
    std::optional<MenuItem> mDef0301MItem;
    std::optional<MenuItem> mDef0302MItem;
    // Reports changes of the preferences file, so that the menu trays hold stays current.
    std::unique_ptr<PreferencesWatcher> mPreferencesWatcher;
    QString mSettingsProblem;
};

} // namespace perch::menu
