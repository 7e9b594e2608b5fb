/*
 * Runs one undo step over its participants: collecting and restoring go in stored order and skip
 * any participant that is gone, and destroying the step lets each surviving participant free what
 * it keeps in the shared dictionary.
 */
#include "FWTMovieTrackEditState.h"

FWTMovieTrackEditState::~FWTMovieTrackEditState() {
    for (const Participant& p : m_objects)
        if (p.isAlive())
            p.object->dismissUndoData(m_undoData);
}

void FWTMovieTrackEditState::collectUndoState() {
    for (const Participant& p : m_objects)
        if (p.isAlive())
            p.object->addUndoDataToDictionary(m_undoData);
}

void FWTMovieTrackEditState::distributeUndoState() {
    // A copy: participants may restore tracks that change the movie's arrays meanwhile.
    const std::vector<Participant> objects = m_objects;
    for (const Participant& p : objects)
        if (p.isAlive())
            p.object->useUndoData(m_undoData);
}

// Compares addresses only, so a participant that is no longer alive still counts as contained.
bool FWTMovieTrackEditState::contains(const FWTUndoParticipant* object) const {
    for (const Participant& p : m_objects)
        if (p.object == object)
            return true;
    return false;
}
