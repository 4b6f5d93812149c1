/*
 * Answers lookups in a fixed table of Foundation classes, by class name or by kind. Both scan from
 * the front, so row order decides which class stands for a kind that several share.
 */
#include "platform/typedstream/FoundationClasses.h"

#include <array>

namespace perch::typedstream {

namespace {

// The immutable class of each kind comes first: the encoder writes those.
constexpr std::array kClasses{
    FoundationClass{"NSObject", 0, "", ClassKind::None},
    FoundationClass{"NSValue", 0, "NSObject", ClassKind::None},
    FoundationClass{"NSString", 1, "NSObject", ClassKind::String},
    FoundationClass{"NSNumber", 0, "NSValue", ClassKind::Number},
    FoundationClass{"NSArray", 0, "NSObject", ClassKind::Array},
    FoundationClass{"NSDictionary", 0, "NSObject", ClassKind::Dictionary},
    FoundationClass{"NSData", 0, "NSObject", ClassKind::Data},
    FoundationClass{"NSNull", 0, "NSObject", ClassKind::Null},
    FoundationClass{"NSMutableString", 1, "NSString", ClassKind::String},
    FoundationClass{"NSMutableArray", 0, "NSArray", ClassKind::Array},
    FoundationClass{"NSMutableDictionary", 0, "NSDictionary", ClassKind::Dictionary},
    FoundationClass{"NSMutableData", 0, "NSData", ClassKind::Data},
};

} // namespace

// The name must match exactly. The result points into the static table, so it stays valid and must
// not be freed; an unknown name gives nullptr.
const FoundationClass* findFoundationClass(std::string_view name) {
    for (const FoundationClass& cls : kClasses)
        if (cls.name == name)
            return &cls;
    return nullptr;
}

// The first row of the kind wins: String gives NSString, not NSMutableString further down.
const FoundationClass& foundationClassFor(ClassKind kind) {
    for (const FoundationClass& cls : kClasses)
        if (cls.kind == kind)
            return cls;
    // A kind without a row falls back to NSObject, the first entry, so that row must stay first.
    return kClasses.front();
}

} // namespace perch::typedstream
