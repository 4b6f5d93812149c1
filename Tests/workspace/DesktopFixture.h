#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>

namespace perch::test {

// A small desktop in a temporary folder: XDG data folders with icon themes and desktop entries,
// a config folder, a home with an Applications folder, and files of every kind to ask about.
// Questions go to workspace-probe, started with this desktop's folders as its environment.
class DesktopFixture {
public:
    DesktopFixture();

    bool isValid() const { return mDir.isValid(); }
    const QString& root() const { return mRoot; }
    QString systemData() const { return mRoot + QStringLiteral("/share"); }
    QString userData() const { return mRoot + QStringLiteral("/home/.local/share"); }
    QString config() const { return mRoot + QStringLiteral("/home/.config"); }
    QString home() const { return mRoot + QStringLiteral("/home"); }

    // Writes bytes to path (folders made); false on failure.
    static bool writeFile(const QString& path, const QByteArray& bytes);
    // A PNG or SVG filled with colour, size x size.
    static QByteArray solidPng(const QColor& colour, int size = 16);
    static QByteArray solidSvg(const QColor& colour, int size = 16);
    // A real PNG of a few bytes whose header declares width x height: decoding it would need
    // width * height * 4 bytes.
    static QByteArray pngDeclaring(std::uint32_t width, std::uint32_t height);

    // An icon theme in dataFolder/icons/<name> with an icon per name, each solid in its colour.
    static bool makeTheme(const QString& dataFolder, const QString& name,
                          const QList<QPair<QString, QColor>>& icons);
    // A desktop entry at path with the given key lines below [Desktop Entry].
    static bool makeDesktopEntry(const QString& path, const QStringList& lines);
    // An application bundle at path whose Info.plist names iconFile (none when nullopt).
    static bool makeBundle(const QString& path, const std::optional<QString>& iconFile);

    // Runs workspace-probe with this desktop's environment (dataDirs for XDG_DATA_DIRS, theme for
    // --theme when given) and answers its lines; nullopt when it did not end cleanly in 20 s.
    std::optional<QStringList> ask(const QStringList& questions, const QString& dataDirs,
                                   const QString& theme = {}) const;

private:
    QTemporaryDir mDir;
    QString mRoot;
};

} // namespace perch::test
