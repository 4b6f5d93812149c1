#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// A new mail with files attached through the desktop's mail portal
// (org.freedesktop.portal.Email on the session bus), which opens the user's mail program inside a
// sandbox or out of one; the files go as descriptors, so the mail program needs no access to
// their folder.
namespace perchscan::destinations {

// Asks the portal; handed is called once, on context's thread: true when the portal composed a
// mail (or the user closed it), false when there is no portal, it failed or did not answer
// within a minute, or a file cannot be read.
void composeInMailPortal(const QStringList& files, QObject* context,
                         std::function<void(bool handed)> handed);

} // namespace perchscan::destinations
