/*
 * Turns a job's scan settings into SANE option calls, in the order source, mode, resolution, area.
 * The source comes first because in SANE setting one option may change what others offer. Only a
 * feeder that cannot be selected stops the job; the outcome of the later calls is not checked,
 * except for black and white, where it decides whether pages still need a threshold.
 */
#include "PerchScan/scanner/ApplySettings.h"

#include <sane/saneopts.h>

namespace perchscan::scanner {
namespace {

// The names backends give their sources and modes.
const QStringList kFlatbed{QStringLiteral("Flatbed"), QStringLiteral("Normal"),
                           QStringLiteral("FB")};
// In these lists order is preference: setChoice tries the names from the front and takes the first
// the device offers.
const QStringList kFeeder{QStringLiteral("Automatic Document Feeder"), QStringLiteral("ADF"),
                          QStringLiteral("ADF Front"), QStringLiteral("Feeder"),
                          QStringLiteral("Document Feeder")};
const QStringList kDuplex{QStringLiteral("ADF Duplex"), QStringLiteral("Duplex"),
                          QStringLiteral("Automatic Document Feeder Duplex")};
const QStringList kColour{QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR), QStringLiteral("Colour"),
                          QStringLiteral("RGB")};
const QStringList kGrey{QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), QStringLiteral("Grey"),
                        QStringLiteral("Grayscale"), QStringLiteral("Gray8")};
const QStringList kLineart{QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART),
                           QStringLiteral("Black & White"), QStringLiteral("Binary"),
                           QStringLiteral("BW")};

// Width and height in millimetres.
std::pair<double, double> paperSize(PageSize size) {
    // Whatever is not Letter gets the A4 size, so setArea deals with WholeArea before calling
    // this.
    return size == PageSize::Letter ? std::pair{215.9, 279.4} : std::pair{210.0, 297.0};
}

void setArea(DeviceOptions& options, PageSize size) {
    if (options.unit(SANE_NAME_SCAN_BR_X) != SANE_UNIT_MM)
        return; // areas in pixels or none: the device's own area stands
    const auto xRange = options.range(SANE_NAME_SCAN_BR_X);
    const auto yRange = options.range(SANE_NAME_SCAN_BR_Y);
    if (!xRange || !yRange)
        return;
    // The bottom-right ranges also supply the origin. The value the device took is used, not the
    // one asked for, so that width and height count from the real corner; 0 stands in if the
    // corner cannot be set.
    const double left = options.setNumber(SANE_NAME_SCAN_TL_X, xRange->first).value_or(0);
    const double top = options.setNumber(SANE_NAME_SCAN_TL_Y, yRange->first).value_or(0);
    const auto [width, height] = size == PageSize::WholeArea
                                     ? std::pair{xRange->second - left, yRange->second - top}
                                     : paperSize(size);
    // A4 from a left edge of 0 asks for 210 by 297 mm; on a bed only 200 mm wide, setNumber brings
    // the 210 down to 200.
    options.setNumber(SANE_NAME_SCAN_BR_X, left + width);
    options.setNumber(SANE_NAME_SCAN_BR_Y, top + height);
}

} // namespace

AppliedSettings applySettings(DeviceOptions& options, const ScanSettings& settings) {
    AppliedSettings applied;
    const bool hasSource = options.settable(SANE_NAME_SCAN_SOURCE);
    if (settings.source == Source::Flatbed) {
        if (hasSource)
            options.setChoice(SANE_NAME_SCAN_SOURCE, kFlatbed);
    } else {
        const bool duplex = settings.source == Source::Duplex;
        // A feeder has to be selected by name, so a device without a settable source option fails
        // here too, with ok still false.
        if (!hasSource || !options.setChoice(SANE_NAME_SCAN_SOURCE, duplex ? kDuplex : kFeeder)) {
            applied.problem = duplex ? QStringLiteral("the scanner has no duplex feeder")
                                     : QStringLiteral("the scanner has no document feeder");
            return applied;
        }
        applied.fromFeeder = true;
    }

    switch (settings.mode) {
    case ColourMode::Colour:
        options.setChoice(SANE_NAME_SCAN_MODE, kColour);
        break;
    case ColourMode::Grey:
        options.setChoice(SANE_NAME_SCAN_MODE, kGrey);
        options.setNumber(SANE_NAME_BIT_DEPTH, 8);
        break;
    case ColourMode::BlackAndWhite:
        if (options.setChoice(SANE_NAME_SCAN_MODE, kLineart))
            break;
        // Without a line-art mode, grey at one bit is tried. A device that takes only 8 bits
        // answers 8, which differs from 1 and sets threshold; a depth that cannot be set answers
        // nullopt, which also compares unequal and sets it.
        options.setChoice(SANE_NAME_SCAN_MODE, kGrey);
        // One bit a pixel where the device scans so; else grey, made black and white here.
        applied.threshold = options.setNumber(SANE_NAME_BIT_DEPTH, 1) != 1.0;
        break;
    }
    options.setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    setArea(options, settings.pageSize);
    applied.ok = true;
    return applied;
}

} // namespace perchscan::scanner
