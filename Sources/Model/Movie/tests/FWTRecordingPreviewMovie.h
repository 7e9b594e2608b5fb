#pragma once
// A stand-in for the timeline's preview movie: records what the model tells it, in order, as
// text ("insert 3 2", "remove 0 1", "dirty 4 3", "move 3 5 9"), and plays when told to.
#include "FWTPreviewMovieInterface.h"
#include "Object.h"

#include <QStringList>

namespace fwtest {

class RecordingPreviewMovie : public platform::Object, public FWTPreviewMovieInterface {
    Q_OBJECT
    Q_INTERFACES(FWTPreviewMovieInterface)
    Q_PROPERTY(bool isPreviewMovieRunning READ isPreviewMovieRunning)

public:
    void insertPreviewSegmentStarting(int start, int duration) override {
        calls << QStringLiteral("insert %1 %2").arg(start).arg(duration);
    }
    void removePreviewSegmentStarting(int start, int duration) override {
        calls << QStringLiteral("remove %1 %2").arg(start).arg(duration);
    }
    void extendDirtySegmentStarting(int start, int duration) override {
        calls << QStringLiteral("dirty %1 %2").arg(start).arg(duration);
    }
    void movePreviewFramesStarting(int first, int last, int point) override {
        calls << QStringLiteral("move %1 %2 %3").arg(first).arg(last).arg(point);
    }
    bool isPreviewMovieRunning() const override { return m_running; }
    void setPreviewMovieRunning(bool running) {
        setKeyValue(QStringLiteral("isPreviewMovieRunning"), m_running, running);
    }

    QStringList calls;

private:
    bool m_running = false;
};

} // namespace fwtest
