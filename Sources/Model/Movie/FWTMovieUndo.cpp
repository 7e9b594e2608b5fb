// FWTMovie: snapshot undo. Before every edit each participant writes its state into one
// shared dictionary; that is one step of the document's undo manager. Undoing first records
// the present as the opposite step, then hands the snapshot back.
#include "FWTMovie.h"

#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTMovieTrack.h"

#include "Movie.h"

#include <QDebug>

void FWTMovie::createNewUndoPoint() {
    // Does nothing without an undo manager or while undo registration is off.
    if (!m_undoManager || !m_undoManager->isUndoRegistrationEnabled())
        return;
    auto state = std::make_shared<FWTMovieTrackEditState>();
    state->setMyObjectsToUndo(buildObjectsToUndoArray());
    state->collectUndoState();
    // The closure shares ownership of the snapshot until the step is undone.
    m_undoManager->registerUndo(this, [this, state] { undoWithUndoState(state); });
}

// Holds each active track, then this movie, then the preview movie and the marker controller, but
// only when they implement FWTUndoParticipant; null pointers fail the cast and are skipped.
std::vector<FWTMovieTrackEditState::Participant> FWTMovie::buildObjectsToUndoArray() {
    std::vector<FWTMovieTrackEditState::Participant> objects;
    for (const TrackPtr& track : m_trackArray)
        objects.push_back({track.get(), track, {}, false});
    objects.push_back({this, nullptr, QPointer<QObject>(this), true});
    for (QObject* other : {m_previewMovie.data(), m_markerController.data()})
        if (auto* participant = dynamic_cast<FWTUndoParticipant*>(other))
            objects.push_back({participant, nullptr, QPointer<QObject>(other), true});
    return objects;
}

void FWTMovie::undoWithUndoState(const std::shared_ptr<FWTMovieTrackEditState>& state) {
    // Keeps the snapshot alive while createNewUndoPoint registers the opposite step.
    const std::shared_ptr<FWTMovieTrackEditState> keep = state;
    createNewUndoPoint();
    keep->distributeUndoState();
    // Participants missing from the snapshot, such as a track made after it, are told they did not
    // exist yet.
    for (const auto& participant : buildObjectsToUndoArray())
        if (!keep->contains(participant.object))
            participant.object->youDontExistYet();
}

void FWTMovie::addUndoDataToDictionary(QVariantMap& undoData) {
    undoData.insert(FWTUndoMovieCutPointKey, m_cutPoint);
    undoData.insert(FWTUndoMovieFrameViewKey, m_frameView);
    undoData.insert(FWTUndoMovieSelectionStartKey, m_selectionStart);
    undoData.insert(FWTUndoMovieSelectionEndKey, m_selectionEnd);
    undoData.insert(FWTUndoMovieUsedPresetKey, QVariant::fromValue(m_usedMoviePreset));
}

void FWTMovie::useUndoData(QVariantMap& undoData) {
    // A missing key reads as 0 through toInt().
    int cut = undoData.value(FWTUndoMovieCutPointKey).toInt();
    setKeyValue(QStringLiteral("cutPoint"), m_cutPoint, cut);
    setFrameView(undoData.value(FWTUndoMovieFrameViewKey).toInt());
    setSelectionStart(undoData.value(FWTUndoMovieSelectionStartKey).toInt());
    setSelectionEnd(undoData.value(FWTUndoMovieSelectionEndKey).toInt());
    setUsedMoviePreset(undoData.value(FWTUndoMovieUsedPresetKey).value<std::shared_ptr<FWTMoviePreset>>());
    // The movie shows what the restored tracks hold.
    requestMovieDisplayUpdate(true, true, true);
}

void FWTMovie::youDontExistYet() {
    // This movie is in every snapshot, so reaching this means the undo stack is out of step.
    qWarning("Something is wrong with the Undo/Redo stack: StopMotionMovie always exist but received the message "
             "youDontExistYet.");
}
