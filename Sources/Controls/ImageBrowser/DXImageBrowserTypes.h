#pragma once

#include <QString>

#include <limits>

// Names and small types shared by the image browser, its cells and their clients.

// "No index": what index-returning operations answer when there is none.
inline constexpr unsigned DXImageBrowserNotFound = std::numeric_limits<unsigned>::max();

// Posted on the default notification centre after every selection change, with the view as
// object and no user info.
inline const QString DXImageBrowserSelectionDidChangeNotification = QStringLiteral("DXImageBrowserSelectionDidChange");

// The two representation types an item may declare. They are compared by identity: an item
// returns a reference to one of these very objects, never an equal string of its own.
// NSImageRepresentation: the image's size is its size in points (pixels / device pixel ratio);
// CGImageRepresentation: the image's size is its pixel width and height.
inline const QString NSImageRepresentation = QStringLiteral("NSImageRepresentation");
inline const QString CGImageRepresentation = QStringLiteral("CGImageRepresentation");

// A run of indexes.
struct DXImageBrowserRange {
    unsigned location = DXImageBrowserNotFound;
    unsigned length = 0;
    bool operator==(const DXImageBrowserRange&) const = default;
};
