#pragma once
// What every object taking part in the movie's snapshot undo answers. Before each edit the
// movie has every participant write its state into one shared dictionary; undo hands the
// dictionary back. All participants share the dictionary, so each writes under keys of its
// own.
#include "TrackEditState.h"

#include <QMetaType>
#include <QVariantMap>

class FWTUndoParticipant {
public:
    virtual ~FWTUndoParticipant() = default;

    // Writes the participant's state into the shared dictionary.
    virtual void addUndoDataToDictionary(QVariantMap& undoData) = 0;
    // Restores the participant from its keys. The dictionary is shared: a track removes its
    // own entry once used, and hands it on to its child.
    virtual void useUndoData(QVariantMap& undoData) = 0;
    // The step is being destroyed: frees what its entries hold outside the dictionary.
    virtual void dismissUndoData(QVariantMap& undoData) = 0;
    // Called during undo on a participant made after the snapshot was taken.
    virtual void youDontExistYet() = 0;
};

// Track edit states travel inside the undo dictionary; they share the edit list, so holding
// one costs a pointer.
Q_DECLARE_METATYPE(moviekit::TrackEditState)
