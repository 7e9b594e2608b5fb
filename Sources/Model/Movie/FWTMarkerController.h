#pragma once
// Adds, edits and removes the markers of a document's movie: checks a frame range against the
// other markers, runs the marker sheet, makes the undo points, takes part in snapshot undo and
// announces every change with FWTMarkersDidChangeNotification. Main thread only.
#include "FWTUndoParticipant.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class FWTMarkerSheet;
class FWTMovie;

class FWTMarkerController : public QObject, public FWTUndoParticipant {
    Q_OBJECT
public:
    explicit FWTMarkerController(FWTMovie* movie, QObject* parent = nullptr);
    ~FWTMarkerController() override;

    FWTMovie* movie() const { return m_movie; }
    // The panel the sheet is shown in; without one the content is kept for confirming.
    void setSheet(FWTMarkerSheet* sheet) { m_sheet = sheet; }

    void addMarkerAtFrame(int frame);
    void editMarkerWithDict(const QVariantMap& marker);
    void removeMarkerWithDict(const QVariantMap& marker);

    // The sheet's confirm button with its edited content: true when the marker was stored and
    // the sheet closed; false leaves it open with the range fields in red.
    bool closeEditMarkerSheet(const QVariantMap& content);
    void cancelEditMarkerSheet();
    bool isSheetOpen() const { return m_sheetOpen; }
    const QVariantMap& sheetContent() const { return m_sheetContent; }
    // The index in the movie's marker list of the marker being edited, -1 while adding.
    int currentMarkerIndex() const { return m_currentMarker; }

    // The end a range from `start` may have: -1 when the start lies inside another marker,
    // else `end` cut at the next marker's start. The marker at index `omitMarker` (-1 none)
    // is skipped.
    int validatedEndFrame(int start, int end, int omitMarker) const;
    // A new marker [start, end), or an empty map when the range is empty or overlaps. With
    // validateOnly nothing changes; otherwise it is inserted in order, with an undo point.
    QVariantMap createNewMarkerAtStartFrame(int start, int end, bool visibleInTimeline, bool validateOnly);

    void postMarkersDidChangeNotification();

    void addUndoDataToDictionary(QVariantMap& undoData) override;
    void useUndoData(QVariantMap& undoData) override;
    void dismissUndoData(QVariantMap&) override {}
    void youDontExistYet() override;

private:
    void openMarkerPanel(const QVariantMap& marker, int start, int end, const QString& title, const QString& button);
    bool parseFrames(const QVariantMap& content, int* start, int* end) const;
    int indexOfMarker(const QVariantMap& marker) const;
    int insertionIndex(int start, int end) const;

    FWTMovie* m_movie = nullptr;
    FWTMarkerSheet* m_sheet = nullptr;
    QVariantMap m_sheetContent;
    int m_currentMarker = -1;
    bool m_sheetOpen = false;
};
