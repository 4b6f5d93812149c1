#include "PerchApp_AboutWindow.h"

PerchApp_AboutWindow::PerchApp_AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}
