#include "RunIdentifiers.h"

#include "BundleTree.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace perch::test {
namespace {

QString builtIdentifier(const QString& bundlePath) {
    const Value info = BundleTree::builtInfo(bundlePath);
    const Value* identifier = info.find("CFBundleIdentifier");
    return identifier && identifier->isString() ? QString::fromStdString(*identifier->asString())
                                                : QString();
}

// The element appended: it starts with a letter and needs no escaping in a bus name; the process
// id keeps it apart from every program running now, the random part from any earlier run's
// process that is still about.
const QString& runElement() {
    static const QString element =
        QStringLiteral("run_%1_%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return element;
}

} // namespace

QString builtAgentIdentifier() {
    static const QString identifier = builtIdentifier(QStringLiteral(PERCH_AGENT_APP));
    return identifier;
}

QString builtMainAppIdentifier() {
    static const QString identifier = builtIdentifier(QStringLiteral(PERCH_SCAN_APP));
    return identifier;
}

QString agentIdentifier() { return builtAgentIdentifier() + u'.' + runElement(); }

QString mainAppIdentifier() { return builtMainAppIdentifier() + u'.' + runElement(); }

} // namespace perch::test
