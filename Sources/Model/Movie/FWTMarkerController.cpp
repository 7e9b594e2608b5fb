/*
 * Keeps the movie's marker list consistent while markers are added, edited and removed. A marker
 * is a map with a start and end frame, and ranges are checked so they never overlap. New markers
 * are inserted at their ordered position, and edits are re-sorted by start. Adding or editing goes
 * through a sheet: addMarkerAtFrame or editMarkerWithDict fills and opens it, and
 * closeEditMarkerSheet parses and checks the range, stores it and copies the text fields.
 * m_currentMarker tells editing (an index) from adding (-1). Each change makes an undo point first
 * and posts FWTMarkersDidChangeNotification afterwards.
 */
#include "FWTMarkerController.h"

#include "FWTMarkerSheet.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QDebug>

namespace {

// Content keys for the start and end fields as text. They hold frame numbers or timecode strings
// depending on the movie's time unit, and parseFrames reads them back.
const QString kStartString = QStringLiteral("MarkerFrameStartString");
const QString kEndString = QStringLiteral("MarkerFrameEndString");

// Looks up a localized string in the FWTDocument table. When no fallback is given, the key itself
// is used as the fallback.
QString text(const char* key, const char* fallback = nullptr) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, fallback ? QString::fromUtf8(fallback) : k);
}

// A missing key or a non-map value reads as frame 0.
int frameStart(const QVariant& marker) { return marker.toMap().value(FWTMarkerFrameStartKey).toInt(); }
int frameEnd(const QVariant& marker) { return marker.toMap().value(FWTMarkerFrameEndKey).toInt(); }

} // namespace

FWTMarkerController::FWTMarkerController(FWTMovie* movie, QObject* parent) : QObject(parent), m_movie(movie) {}

FWTMarkerController::~FWTMarkerController() = default;

// Scans every other marker. If one already covers start (s <= start < e), the start is unusable
// and -1 is returned. Otherwise the end is cut at the nearest marker starting after start. For
// example, with markers [10,20) and [30,40), start 22 with end 50 gives 30, and start 15 gives -1.
// An end already below the next start is kept as is.
int FWTMarkerController::validatedEndFrame(int start, int end, int omitMarker) const {
    const QVariantList markers = m_movie->markersArray();
    int result = end;
    for (int i = 0; i < markers.size(); ++i) {
        if (i == omitMarker)
            continue;
        const int s = frameStart(markers[i]);
        const int e = frameEnd(markers[i]);
        if (s <= start && e > start)
            return -1;
        if (s > start && s < result)
            result = s;
    }
    return result;
}

// Walks the list in order and stops at the first marker ending after start. If that marker begins
// before end, the ranges overlap and the answer is -1; otherwise the new marker goes just before
// it. With [10,20) and [30,40), the range [20,30) gets index 1 and [15,25) gets -1. If every
// marker ends at or before start, the marker goes at the end.
int FWTMarkerController::insertionIndex(int start, int end) const {
    const QVariantList markers = m_movie->markersArray();
    for (int i = 0; i < markers.size(); ++i) {
        if (frameEnd(markers[i]) <= start)
            continue;
        return frameStart(markers[i]) < end ? -1 : i;
    }
    return int(markers.size());
}

QVariantMap FWTMarkerController::createNewMarkerAtStartFrame(int start, int end, bool visibleInTimeline,
                                                             bool validateOnly) {
    if (start >= end)
        return {};
    // Gives a movie whose marker map was emptied the standard keys again before the list is read.
    if (m_movie->markers().isEmpty())
        m_movie->initMarkerDictionary();
    const int index = insertionIndex(start, end);
    if (index < 0)
        return {};
    QVariantMap marker{{FWTMarkerFrameStartKey, start}, {FWTMarkerFrameEndKey, end}};
    if (validateOnly)
        return marker;
    // Colours cycle through 0..6. The stored next index is color + 1, so after colour 6 it holds
    // 7, which the range check turns back into 0 on the next marker.
    const int next = m_movie->markers().value(FWTMarkersNextColorIndexKey).toInt();
    const int color = next >= 0 && next < 7 ? next : 0;
    marker.insert(FWTMarkerColorKey, color);
    marker.insert(FWTMarkerVisibleInTimelineKey, visibleInTimeline ? 1 : 0);
    marker.insert(FWTMarkerSpeakTextKey, 1);
    // The undo point is taken before the map is rewritten, so undo restores the list without this
    // marker.
    m_movie->createNewUndoPoint();
    QVariantMap markers = m_movie->markers();
    QVariantList list = markers.value(FWTMarkersObjectsKey).toList();
    list.insert(index, marker);
    markers.insert(FWTMarkersObjectsKey, list);
    markers.insert(FWTMarkersNextColorIndexKey, color + 1);
    // The counter numbers the default "Marker %d" names. It only grows, so removing a marker never
    // reuses a number.
    markers.insert(FWTMarkersCounterKey, markers.value(FWTMarkersCounterKey).toInt() + 1);
    m_movie->setMarkers(markers);
    return marker;
}

void FWTMarkerController::addMarkerAtFrame(int frame) {
    // Frame numbers are 1-based and marker starts 0-based, so frame 11 starts at 10. The proposed
    // length is one second: at 24 fps the end is 34, cut at the next marker's start. If the start
    // lies inside a marker the end is -1, and the sheet still opens, but confirming is refused.
    const int start = frame < 0 ? 0 : frame - 1;
    const int end = validatedEndFrame(start, start + int(m_movie->movieFrameRate()), -1);
    const QVariantMap& markers = m_movie->markers();
    const int next = markers.value(FWTMarkersNextColorIndexKey).toInt();
    QVariantMap marker{
        {FWTMarkerTextKey,
         text("Marker %d").replace(QStringLiteral("%d"), QString::number(markers.value(FWTMarkersCounterKey).toInt()))},
        {FWTMarkerColorKey, next > 6 ? 0 : next},
    };
    // -1 tells closeEditMarkerSheet to create a new marker rather than change an existing one.
    m_currentMarker = -1;
    openMarkerPanel(marker, start, end, text("Add Marker"), text("Add"));
}

void FWTMarkerController::editMarkerWithDict(const QVariantMap& marker) {
    // The marker is found by equality of the whole map, so a map that differs in any key is not
    // found and nothing opens.
    m_currentMarker = indexOfMarker(marker);
    if (m_currentMarker < 0)
        return;
    openMarkerPanel(marker, marker.value(FWTMarkerFrameStartKey).toInt(), marker.value(FWTMarkerFrameEndKey).toInt(),
                    text("Edit Marker"), text("Change"));
}

void FWTMarkerController::removeMarkerWithDict(const QVariantMap& marker) {
    // Also matched by whole-map equality; an unmatched map changes nothing and posts nothing.
    const int index = indexOfMarker(marker);
    if (index < 0)
        return;
    m_movie->createNewUndoPoint();
    QVariantList list = m_movie->markersArray();
    list.removeAt(index);
    m_movie->setMarkersArray(list);
    postMarkersDidChangeNotification();
}

int FWTMarkerController::indexOfMarker(const QVariantMap& marker) const {
    const QVariantList list = m_movie->markersArray();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].toMap() == marker)
            return i;
    return -1;
}

// Shows the range as plain frame numbers or as timecode, following the movie's time unit. A failed
// timecode conversion leaves an empty field.
void FWTMarkerController::openMarkerPanel(const QVariantMap& marker, int start, int end, const QString& title,
                                          const QString& button) {
    QVariantMap content = marker;
    FWTMarkerSheet::Texts texts{title, button, {}, {}, {}};
    if (m_movie->isTimeUnitFrames()) {
        content.insert(kStartString, QString::number(start));
        content.insert(kEndString, QString::number(end));
        texts.unit = text("Frames");
        texts.startTitle = text("Start Frame", "Start Frame:");
        texts.endTitle = text("End Frame", "End Frame:");
    } else {
        const long rate = long(m_movie->movieFrameRate());
        content.insert(kStartString,
                       DXUQuickTimeMovie::timeCodeStringForFrame(start, rate, true, true).value_or(QString()));
        content.insert(kEndString,
                       DXUQuickTimeMovie::timeCodeStringForFrame(end, rate, true, true).value_or(QString()));
        texts.unit = text("HH:MM:SS:FF");
        texts.startTitle = text("Start Timecode", "Start Timecode:");
        texts.endTitle = text("End Timecode", "End Timecode:");
    }
    // The content is kept even without a sheet, so a confirm can still be driven through
    // closeEditMarkerSheet.
    m_sheetContent = content;
    m_sheetOpen = true;
    if (m_sheet)
        m_sheet->openSheet(this, content, texts);
    else
        DXLog(QStringLiteral("Warning! Could not load FWTMarkerPanel.nib file"));
}

// In frame mode both fields must parse as integers. In timecode mode the rate must be positive,
// both fields non-empty, and both conversions must return 0. Start and end are written only in
// timecode mode after every check passes.
bool FWTMarkerController::parseFrames(const QVariantMap& content, int* start, int* end) const {
    const QString startText = content.value(kStartString).toString().trimmed();
    const QString endText = content.value(kEndString).toString().trimmed();
    if (m_movie->isTimeUnitFrames()) {
        bool okStart = false;
        bool okEnd = false;
        *start = startText.toInt(&okStart);
        *end = endText.toInt(&okEnd);
        return okStart && okEnd;
    }
    const long rate = long(m_movie->movieFrameRate());
    TimeCodeTime tc;
    long s = 0;
    long e = 0;
    if (rate <= 0 || startText.isEmpty() || endText.isEmpty()
        || DXUQuickTimeMovie::timeCodeStringToTCT(startText, rate, &tc, &s) != 0
        || DXUQuickTimeMovie::timeCodeStringToTCT(endText, rate, &tc, &e) != 0)
        return false;
    *start = int(s);
    *end = int(e);
    return true;
}

bool FWTMarkerController::closeEditMarkerSheet(const QVariantMap& content) {
    int start = 0;
    int end = 0;
    const bool parsed = parseFrames(content, &start, &end);
    // The end is cut at the next marker's start, skipping the marker being edited so it does not
    // collide with its own range. An edit from 10–50 with another marker at 30 becomes 10–30, and
    // a start inside another marker makes the end -1.
    if (parsed)
        end = validatedEndFrame(start, end, m_currentMarker);
    const bool editing = m_currentMarker >= 0;
    // Edits are held to end > start as new markers are: a marker ending before its start
    // would never be found at any frame.
    const bool accepted = parsed && start >= 0 && end >= 0
                          && (editing ? end > start : !createNewMarkerAtStartFrame(start, end, true, true).isEmpty());
    if (!accepted) {
        if (m_sheet)
            m_sheet->setRangeFieldsRefused(true);
        return false;
    }

    int index = m_currentMarker;
    if (editing) {
        m_movie->createNewUndoPoint();
        QVariantList list = m_movie->markersArray();
        QVariantMap marker = list.value(index).toMap();
        marker.insert(FWTMarkerFrameStartKey, start);
        marker.insert(FWTMarkerFrameEndKey, end);
        list[index] = marker;
        m_movie->setMarkersArray(list);
        // Sorting keeps the list ordered by start after an edit moves a range, which
        // insertionIndex relies on. The edited marker's index may change here.
        m_movie->sortMarkers();
    } else if (createNewMarkerAtStartFrame(start, end, true, false).isEmpty()) {
        DXLog(QStringLiteral("Failed to create marker %ld:%ld"), long(start), long(end));
        index = -1;
    }
    // Sorting or insertion may have moved the marker, so its index is found again by its exact
    // range. The search runs for new markers even after a failed creation, in which case it finds
    // nothing and the text fields are not copied.
    if (index >= 0 || !editing) {
        // Find the stored marker by its range: ranges never overlap.
        const QVariantList list = m_movie->markersArray();
        index = -1;
        for (int i = 0; i < list.size(); ++i)
            if (frameStart(list[i]) == start && frameEnd(list[i]) == end)
                index = i;
    }
    if (index >= 0) {
        QVariantList list = m_movie->markersArray();
        QVariantMap marker = list[index].toMap();
        // Only the keys the sheet supplies are copied. A key missing from the content keeps the
        // stored value, or stays absent on a new marker.
        for (const QString& key : {FWTMarkerTextKey, FWTMarkerColorKey, FWTMarkerDescriptionKey})
            if (content.contains(key))
                marker.insert(key, content.value(key));
        list[index] = marker;
        m_movie->setMarkersArray(list);
        m_currentMarker = index;
    }
    m_sheetOpen = false;
    if (m_sheet)
        m_sheet->closeSheet();
    postMarkersDidChangeNotification();
    return true;
}

void FWTMarkerController::cancelEditMarkerSheet() {
    // Resets to the adding state so a stale index cannot reach a later confirm.
    m_currentMarker = -1;
    m_sheetOpen = false;
    if (m_sheet)
        m_sheet->closeSheet();
}

void FWTMarkerController::postMarkersDidChangeNotification() {
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMarkersDidChangeNotification, this);
}

void FWTMarkerController::addUndoDataToDictionary(QVariantMap& undoData) {
    // Containers are values: the copy is as deep as the dictionary.
    undoData.insert(FWTUndoMarkersKey, m_movie->markers());
}

// Replaces the whole marker map, including the colour and counter, with the saved snapshot, then
// tells observers.
void FWTMarkerController::useUndoData(QVariantMap& undoData) {
    m_movie->setMarkers(undoData.value(FWTUndoMarkersKey).toMap());
    postMarkersDidChangeNotification();
}

// The controller exists for the movie's whole lifetime, so this call can only come from a broken
// undo stack; it just logs.
void FWTMarkerController::youDontExistYet() {
    qWarning("Something is wrong with the Undo/Redo stack: Marker Controller always exist but received the message "
             "youDontExistYet.");
}
