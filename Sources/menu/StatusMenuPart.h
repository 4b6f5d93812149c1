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

class QAction;
class QMenu;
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
// that builds them, the menu kept current for trays, and what choosing an item does. It works on
// the shared state; what it asks of the rest of the agent comes as callbacks that the controller
// wires.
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
    // menu, still empty, brought up to date whenever it is about to show.
    void createStatusItem(const QString& imageName, const QString& toolTip);
    // Adds the fixed items to the menu: quit, the version and the main application.
    void createDefaultMenuItem();
    // Watches the preferences file from now on; a change rebuilds the menu.
    void watchPreferences();
    // Gives up the menu, its items and the watcher; the status item stays, without a menu. Quit
    // may be chosen in the menu itself: the menu and its items go once that choice is over.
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
    void menuNeedsUpdate(QMenu* menu);
    // Rebuilds the job items from the preferences file as it stands, without asking the main
    // application, and publishes the menu: at start-up and when the file changes.
    void rebuildMenuFromPreferences();
    // Recomputes the titles and enabling and publishes the menu: after a change of the state
    // that decides which items can be chosen (the scanner's, the main application's).
    void menuStateChanged();

    // --- Choices ---
    // What choosing sender does; dropped while an alert is up.
    void selectedAction(QAction* sender);

    // --- Item pictures ---
    // The function image of a job of funcType with the icon path; nullopt for an unknown type.
    std::optional<ItemImage> createFuncItemIcon(std::int32_t funcType,
                                                const std::optional<QString>& path) const;
    // Gives item its 37x16 picture: the badge (first-scan item at button state 1) and the
    // function image (the first-scan image for the first-scan item).
    void setJobMenuImg(QAction* item, bool isFoaMenu, std::int32_t btnStatus,
                       const std::optional<ItemImage>& funcImg) const;

    // --- What it holds ---
    // The status item; nullptr before createStatusItem.
    StatusItem* statusItem() const { return mStatusItem.get(); }
    // The menu; nullptr before createStatusItem and after releaseMenu.
    QMenu* statusMenu() const { return mStatusItemMenu.get(); }
    // The pre-built item for a default slot, which a refresh without settings shows; nullptr for
    // one given up (its picture could not be made, or the photo application went) or never made.
    QAction* prebuiltItem(DefaultItem which) const;

private:
    // Job items: a new one, owned by its caller or by the menu, that chooses selectedAction.
    std::unique_ptr<QAction> newJobItem(const JobItem& job);
    QAction* newMenuOwnedJobItem(const JobItem& job);
    // The job items of records, or the default job items, inserted from base on.
    void insertJobItems(int base, const std::vector<JobRecord>& records);
    void insertDefaultJobItems(int base);
    bool isPrebuiltItem(const QAction* item) const;
    // Cuts the menu back to its fixed items.
    void trimMenu();
    // Sets every item's title and whether it can be chosen.
    void updateMenuItems();
    // Gives the status item the menu's entries as they stand.
    void publishMenu();
    // Chooses the item that the entry with key stands for, if the menu still holds it.
    void chooseMenuItem(const QString& key);
    bool preferencesChanged();
    // The preferences file as it stands is what the menu is about to be built from.
    void noteSettingsRead();

    AgentState& mState;
    const Bundle* mOwnBundle;
    Callbacks mCallbacks;
    std::unique_ptr<QMenu> mStatusItemMenu;
    std::unique_ptr<StatusItem> mStatusItem;
    // The blank image the fixed items show, so that their titles line up with the job items'.
    std::unique_ptr<QPixmap> mDammyImage;
    std::unique_ptr<QAction> mDefFoaMItem;
    std::unique_ptr<QAction> mDef01MItem;
    std::unique_ptr<QAction> mDef0301MItem;
    std::unique_ptr<QAction> mDef0302MItem;
    // Reports changes of the preferences file, so that the menu trays hold stays current.
    std::unique_ptr<PreferencesWatcher> mPreferencesWatcher;
    QString mSettingsProblem;
};

} // namespace perch::menu
