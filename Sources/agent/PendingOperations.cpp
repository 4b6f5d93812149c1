// Operations whose subsystems are still being built; each moves to its own folder as it lands.
#include "PerchAppCntlr.h"

void PerchAppCntlr::transConnectInfo(std::int16_t, std::uint32_t, std::uint32_t) {}
void PerchAppCntlr::transAppDataCheck(bool) {}
void PerchAppCntlr::transCloseAppInfo() {}
void PerchAppCntlr::transAppActiveWindowInfo() {}
void PerchAppCntlr::transVersionPanelInfo() {}
void PerchAppCntlr::transScanInfo(std::int32_t) {}
void PerchAppCntlr::setAppleEvent() {}
void PerchAppCntlr::handleCheckStatus(const perch::AppleEvent&, perch::AppleEvent&) {}
void PerchAppCntlr::handleButtonAction(const perch::AppleEvent&, perch::AppleEvent&) {}
void PerchAppCntlr::handleChangeValidWatchingDeviceBtn(const perch::AppleEvent&,
                                                       perch::AppleEvent&) {}
void PerchAppCntlr::checkAppDataPlist(bool) {}
void PerchAppCntlr::createCustomMenuItem(const perch::Value*, bool) {}
void PerchAppCntlr::makeDefMenuItems() {}
void PerchAppCntlr::createDefaultMenuItem() {}
void PerchAppCntlr::menuNeedsUpdate(QMenu*) {}
void PerchAppCntlr::selectedAction(QAction*) {}
void PerchAppCntlr::openVersionPanel() {}
void PerchAppCntlr::awakeFromNib() {}
