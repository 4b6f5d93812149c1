#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Handing a finished document on to the desktop: the user's mail program, or an application
// that opens it. Each reports its outcome once: an empty problem when it was handed on.
namespace perchscan::destinations {

using HandoffDone = std::function<void(const QString& problem)>;

// Opens a new mail in the user's mail program with files attached: through the desktop's mail
// portal where there is one, else xdg-email --attach.
void attachToMail(const QStringList& files, QObject* context, HandoffDone done);

// Opens path (a file or a folder) with the desktop's default application for its type (GIO);
// answers why it could not, or an empty text.
QString openWithDefault(const QString& path);

// Opens files with application: a desktop entry id ("org.gnome.Evince.desktop", through GIO),
// an absolute program path, or, when empty, the desktop's default for the files' type.
void openWith(const QStringList& files, const QString& application, HandoffDone done);

} // namespace perchscan::destinations
