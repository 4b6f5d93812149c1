#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace perchscan {

// Where the scanner takes the paper from.
enum class Source { Flatbed, Feeder, Duplex };
// Colour, grey, or black and white (one bit a pixel).
enum class ColourMode { Colour, Grey, BlackAndWhite };
// The area scanned: a paper size from the top left corner, or all the device can scan.
enum class PageSize { A4, Letter, WholeArea };
// What becomes of the document once it is written into the job's folder.
enum class DestinationKind { Folder, Email, Print, OpenWith };
// The document's format: one multi-page file (PDF, TIFF) or one file a page (PNG, JPEG).
enum class Format { Pdf, Png, Jpeg, Tiff };

struct ScanSettings {
    // A SANE device name; empty: the scanner Perch watches (PerchSANE.ds's choice), else the first
    // device SANE lists.
    QString device;
    Source source = Source::Flatbed;
    ColourMode mode = ColourMode::Colour;
    int resolution = 300; // dots per inch
    PageSize pageSize = PageSize::A4;

    bool operator==(const ScanSettings&) const = default;
};

struct Destination {
    DestinationKind kind = DestinationKind::Folder;
    // The folder the document is written to, whatever the kind.
    QString folder;
    // The file name without extension: {date} (2026-05-01), {time} (14.03.22) and {n} (a counter)
    // are replaced (FileNamePattern.h).
    QString fileName = QStringLiteral("Scan {date} {time}");
    Format format = Format::Pdf;
    // OpenWith: a desktop entry id (org.gnome.Evince.desktop) or a program; empty: the desktop's
    // default for the format.
    QString application;

    bool operator==(const Destination&) const = default;
};

// One scan job: what the agent's menu shows of it, and what it does.
struct Job {
    static constexpr std::int32_t kFirstScan = -1; // the job the scanner's button runs

    std::int32_t number = 0;
    QString title;
    // An image file the agent's menu shows for the job; empty: the picture of its destination.
    QString picture;
    ScanSettings scan;
    Destination destination;

    bool operator==(const Job&) const = default;
};

// Everything PerchScan keeps in its jobs file.
struct JobSettings {
    std::vector<Job> jobs;
    // The agent starts PerchScan when the scanner is plugged in.
    bool startWhenPluggedIn = false;
    // The agent stays in the user's login items, and running when PerchScan quits.
    bool keepAgentAtLogin = true;

    const Job* job(std::int32_t number) const;
    // A number no job has yet, above every other (at least 1).
    std::int32_t freeNumber() const;

    bool operator==(const JobSettings&) const = default;
};

// The four jobs that stand in when there is no jobs file, matching the agent's four default menu
// items: the first-scan job (-1) and jobs 1 to 3, to folders under documentsFolder and
// picturesFolder.
JobSettings defaultJobSettings(const QString& documentsFolder, const QString& picturesFolder);

} // namespace perchscan
