#pragma once

// The system profile that feedback reports and update checks attach: the seven reports of
// platform::SystemProfile (hardware, software, displays, Serial-ATA, PCI, FireWire, USB) as an
// XML property list, or as indented text. Blocks its caller while the facts are read.

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

class DXSystemProfiler {
public:
    // The XML property list (an array of report dictionaries) or, with xml false, the text.
    static QByteArray createSystemProfileDataAsXML(bool xml);
    // That output as text; "No data provided by system profiler." when there is none.
    static QString generateSystemProfileAsXML(bool xml);
    // The XML output read back as a property list; nullopt (and a log line) when it does not
    // parse.
    static std::optional<QVariantList> generateSystemProfileArray();
    // "%d.%d.%d" of the movie toolbox's version word; "QuickTime not found." without one.
    static QString quickTimeVersionString();

    // Tests: read the system facts below another root folder (an empty string restores "/").
    static void setSystemRootForTesting(const QString& root);
};
