#pragma once

#include "PerchAppCntlr.h"

// Sets controller fields that tests need in a given state before they act.
class PerchAppCntlrTestAccess {
public:
    static void setOpenAppStatus(PerchAppCntlr& c, bool v) { c.mOpenAppStatus = v; }
    static void setConnectErr(PerchAppCntlr& c, std::int32_t v) { c.mConnectErr = v; }
    static void setButtonStatus(PerchAppCntlr& c, std::uint32_t v) { c.mButtonStatus = v; }
    static void setScanModeNum(PerchAppCntlr& c, std::int32_t v) { c.mScanModeNum = v; }
    static void setStartingAppPlugInScn(PerchAppCntlr& c, bool v) { c.mStartingAppPlugInScn = v; }
    static const QTimer* timer(const PerchAppCntlr& c) { return c.mConnectStatusTimer.get(); }
    static void setShowIcnLogInPC(PerchAppCntlr& c, bool v) { c.mShowIcnLogInPC = v; }
    static void setModalFlag(PerchAppCntlr& c, bool v) { c.mModalFlag = v; }
    static void setAppState(PerchAppCntlr& c, std::uint32_t v) { c.mAppState = v; }
    static QAction* defFoaMItem(const PerchAppCntlr& c) { return c.mDefFoaMItem.get(); }
    static QAction* def01MItem(const PerchAppCntlr& c) { return c.mDef01MItem.get(); }
    static QAction* def0301MItem(const PerchAppCntlr& c) { return c.mDef0301MItem.get(); }
    static QAction* def0302MItem(const PerchAppCntlr& c) { return c.mDef0302MItem.get(); }
};
