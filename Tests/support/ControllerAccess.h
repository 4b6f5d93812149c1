/*
 * Static accessors that return the plain pointer inside a controller's menu item members;
 * ownership does not pass to the caller.
 */
#pragma once

#include "agent/PerchAppCntlr.h"

// Reads controller members that tests look at.
class PerchAppCntlrTestAccess {
public:
    static QAction* defFoaMItem(const PerchAppCntlr& c) { return c.mDefFoaMItem.get(); }
    static QAction* def01MItem(const PerchAppCntlr& c) { return c.mDef01MItem.get(); }
    static QAction* def0301MItem(const PerchAppCntlr& c) { return c.mDef0301MItem.get(); }
    static QAction* def0302MItem(const PerchAppCntlr& c) { return c.mDef0302MItem.get(); }
};
