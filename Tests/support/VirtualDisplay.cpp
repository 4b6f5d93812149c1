#include "VirtualDisplay.h"

#include "ChildProcess.h"

#include <QRandomGenerator>

namespace perch::test {

namespace {

QString authorityPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("Xauthority"));
}

// Adds a cookie entry for display to the authority file; false when xauth failed.
bool addCookie(const QString& file, const QString& display, const QString& cookie) {
    const ProcessRun run = runToEnd(QStringLiteral("xauth"),
                                    {QStringLiteral("-q"), QStringLiteral("-f"), file,
                                     QStringLiteral("add"), display, QStringLiteral("."), cookie});
    return run.finished && run.exitCode == 0;
}

} // namespace

VirtualDisplay::VirtualDisplay() {
    if (!mDir.isValid())
        return;
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString cookie =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    // The server loads every cookie of its file whatever display the entry names; clients look
    // theirs up by display, so a second entry follows once the display number is known.
    const QString authority = authorityPath(mDir);
    if (!addCookie(authority, QStringLiteral(":0"), cookie))
        return;

    mServer.setProgram(QStringLiteral("Xvfb"));
    mServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-auth"), authority, QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24")});
    mServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mServer.start();
    if (!mServer.waitForStarted(5000))
        return;
    // Xvfb writes the display number and a newline to the given descriptor once it accepts
    // connections.
    QByteArray line;
    while (!line.endsWith('\n') && mServer.waitForReadyRead(10000))
        line += mServer.readAllStandardOutput();
    bool isNumber = false;
    const int number = line.trimmed().toInt(&isNumber);
    if (!isNumber || number < 0 ||
        !addCookie(authority, QStringLiteral(":%1").arg(number), cookie)) {
        endChild(mServer);
        return;
    }
    mName = QStringLiteral(":%1").arg(number);
}

VirtualDisplay::~VirtualDisplay() { endChild(mServer); }

bool VirtualDisplay::isRunning() const {
    return !mName.isEmpty() && mServer.state() == QProcess::Running;
}

QString VirtualDisplay::name() const { return mName; }

QProcessEnvironment VirtualDisplay::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("DISPLAY"), mName);
    base.insert(QStringLiteral("XAUTHORITY"), authorityPath(mDir));
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

} // namespace perch::test
