// Operations whose subsystems are still being built; each moves to its own folder as it lands.
#include "PerchAppCntlr.h"

void PerchAppCntlr::makeDefMenuItems() {}
void PerchAppCntlr::createDefaultMenuItem() {}
void PerchAppCntlr::menuNeedsUpdate(QMenu*) {}
void PerchAppCntlr::selectedAction(QAction*) {}
