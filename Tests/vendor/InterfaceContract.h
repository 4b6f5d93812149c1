#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace perch::test {

// A D-Bus object's interfaces as its introspection data gives them, each member written as one
// line: "method NAME(in SIGNATURE) -> (out SIGNATURE)", "signal NAME(SIGNATURE)",
// "property NAME TYPE ACCESS". Argument names and annotations are left out: what a peer must
// speak is the types, their directions and the access.
struct Introspection {
    QString nodeName; // the root node's name attribute; empty when it has none
    QMap<QString, QSet<QString>> interfaces;
    QStringList children; // the names of the child nodes, relative to this one
    QString error;        // why the data could not be read; empty when it could
};

Introspection parseIntrospection(const QString& xml);

// What served does otherwise than contract, one line each: interfaces and members missing from
// served, or served beyond contract. The interfaces every object has
// (org.freedesktop.DBus.Introspectable, .Properties and .Peer) are left out of served.
QStringList introspectionDifferences(const Introspection& contract, const Introspection& served);

} // namespace perch::test
