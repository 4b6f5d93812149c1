// Operations whose subsystems are still being built; each moves to its own folder as it lands.
#include "PerchAppCntlr.h"

void PerchAppCntlr::openVersionPanel() {}
void PerchAppCntlr::awakeFromNib() {}
