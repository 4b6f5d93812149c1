/*
 * Reduces D-Bus introspection XML to sets of one-line member descriptions and compares two such
 * results. The parser reads the tokens once: a method's or signal's arguments gather in a Member
 * until its end tag, when the finished line is stored, while a property is stored at its start
 * tag. Because a line holds the whole signature, the comparison needs only set subtraction in both
 * directions, and a member whose type changed shows up as two differences.
 */
#include "InterfaceContract.h"

#include <QXmlStreamReader>

namespace perch::test {
namespace {

// The member being read: its kind and name, and its arguments' types by direction.
struct Member {
    QString kind;
    QString name;
    QString in;
    QString out;
    QString line() const {
        if (kind == u"method")
            return QStringLiteral("method %1(%2) -> (%3)").arg(name, in, out);
        return QStringLiteral("signal %1(%2)").arg(name, out);
    }
};

bool isStandardInterface(const QString& name) {
    return name == u"org.freedesktop.DBus.Introspectable" ||
           name == u"org.freedesktop.DBus.Properties" || name == u"org.freedesktop.DBus.Peer";
}

} // namespace

Introspection parseIntrospection(const QString& xml) {
    Introspection result;
    QXmlStreamReader reader(xml);
    QString interface;
    Member member;
    // Counts the open elements: the root node is at 1, its interfaces and child nodes at 2. An
    // interface inside a child node is at 3 and is never taken up.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            // An empty name means that no interface of the root is open, so members met until the
            // next one are skipped.
            if (reader.name() == u"interface")
                interface.clear();
            else if ((reader.name() == u"method" || reader.name() == u"signal") &&
                     !interface.isEmpty())
                result.interfaces[interface].insert(member.line());
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        const QStringView element = reader.name();
        if (element == u"node") {
            if (depth == 1)
                result.nodeName = name;
            else if (depth == 2)
                result.children << name;
        } else if (element == u"interface" && depth == 2) {
            interface = name;
            // The lookup inserts an empty set, so an interface without members still counts as
            // present.
            result.interfaces[interface];
        } else if (interface.isEmpty()) {
            continue; // the members of child nodes are theirs
        } else if (element == u"method" || element == u"signal") {
            // Starting afresh drops the previous member's arguments. Types are then appended
            // without a separator: "s" followed by "a{sv}" gives "sa{sv}".
            member = {element.toString(), name, {}, {}};
        } else if (element == u"arg") {
            // A method's arguments are in unless said otherwise; a signal's are all out.
            const bool out =
                member.kind == u"signal" || attributes.value(QLatin1String("direction")) == u"out";
            (out ? member.out : member.in) += attributes.value(QLatin1String("type"));
        } else if (element == u"property") {
            result.interfaces[interface].insert(
                QStringLiteral("property %1 %2 %3")
                    .arg(name, attributes.value(QLatin1String("type")),
                         attributes.value(QLatin1String("access"))));
        }
    }
    // What was read before the error stays in the result, so a caller must look at error before
    // relying on interfaces.
    if (reader.hasError())
        result.error = reader.errorString();
    return result;
}

QStringList introspectionDifferences(const Introspection& contract, const Introspection& served) {
    QStringList differences;
    for (auto it = contract.interfaces.cbegin(); it != contract.interfaces.cend(); ++it) {
        if (!served.interfaces.contains(it.key())) {
            differences << QStringLiteral("%1 is not served").arg(it.key());
            continue;
        }
        const QSet<QString>& members = served.interfaces[it.key()];
        for (const QString& line : it.value() - members)
            differences << QStringLiteral("%1: not served: %2").arg(it.key(), line);
        for (const QString& line : members - it.value())
            differences << QStringLiteral("%1: served beyond the contract: %2").arg(it.key(), line);
    }
    // The standard interfaces are excused only in this direction: a contract that names one has it
    // compared by the loop above.
    for (auto it = served.interfaces.cbegin(); it != served.interfaces.cend(); ++it)
        if (!contract.interfaces.contains(it.key()) && !isStandardInterface(it.key()))
            differences << QStringLiteral("%1 is served beyond the contract").arg(it.key());
    // QSet has no fixed order, so sorting keeps the list the same from run to run.
    differences.sort();
    return differences;
}

} // namespace perch::test
