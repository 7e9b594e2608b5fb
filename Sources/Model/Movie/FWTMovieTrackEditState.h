#pragma once
// One snapshot-undo step: the shared state dictionary and the participants that existed when
// it was taken. Destroying the step tells every participant to free what its entries hold.
#include "FWTUndoParticipant.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

class QObject;

class FWTMovieTrackEditState {
public:
    // A participant, with what keeps it alive or tells that it is gone: tracks are kept alive
    // by the step (a removed track must come back as the same object), the movie and the
    // marker controller are only watched (the movie removes its steps before it goes).
    struct Participant {
        FWTUndoParticipant* object = nullptr;
        std::shared_ptr<void> keepAlive;
        QPointer<QObject> watch;
        bool watched = false;

        bool isAlive() const { return object && (!watched || !watch.isNull()); }
    };

    FWTMovieTrackEditState() = default;
    ~FWTMovieTrackEditState();
    FWTMovieTrackEditState(const FWTMovieTrackEditState&) = delete;
    FWTMovieTrackEditState& operator=(const FWTMovieTrackEditState&) = delete;

    QVariantMap& myUndoData() { return m_undoData; }
    const QVariantMap& myUndoData() const { return m_undoData; }
    void setMyUndoData(QVariantMap data) { m_undoData = std::move(data); }
    const std::vector<Participant>& myObjectsToUndo() const { return m_objects; }
    void setMyObjectsToUndo(std::vector<Participant> objects) { m_objects = std::move(objects); }

    // Every participant writes its state, in order.
    void collectUndoState();
    // Every participant restores itself, in order.
    void distributeUndoState();
    bool contains(const FWTUndoParticipant* object) const;

private:
    QVariantMap m_undoData;
    std::vector<Participant> m_objects;
};
