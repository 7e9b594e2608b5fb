#pragma once
// The narrow column to the left of the timeline: a time-display button at the ruler that
// switches between times and frame numbers, a mute button at each of the sound, cue-video,
// background and foreground rows while the movie has that track, and a small button that
// switches the timeline between normal and minimised band heights. Each button sits at the
// vertical middle of its row and follows the rows when they move. The minimised state
// belongs to the document ("Minimize Timeline Height" in its state).
#include "FWTPlaybackParts.h"
#include "FWTStateArchiving.h"

#include "Observation.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <vector>

#include "FWTMovie.h"
class FWTMovieTrack;
class FWTTimelineView;
class FWTTrackLabelButton;
class QAbstractButton;
class QPushButton;

class FWTTrackLabelView : public QWidget, public FWTTrackLabelViewInterface, public FWTStateArchiving {
    Q_OBJECT
    Q_PROPERTY(bool minimizeTimelineHeight READ minimizeTimelineHeight WRITE setMinimizeTimelineHeight NOTIFY
                   minimizeTimelineHeightChanged)

public:
    explicit FWTTrackLabelView(QWidget* parent = nullptr);
    ~FWTTrackLabelView() override;

    // The timeline whose rows the buttons follow (not owned); set before a movie connects.
    void setTimelineView(FWTTimelineView* timeline);
    FWTTimelineView* timelineView() const;

    QWidget* widget() override { return this; }
    FWTStateArchiving* stateArchiving() override { return this; }
    FWTMovie* stopMotionMovie() const { return m_movie; }
    void setStopMotionMovie(FWTMovie* movie) override;

    bool minimizeTimelineHeight() const { return m_minimizeTimelineHeight; }
    void setMinimizeTimelineHeight(bool minimize);
    // The state the document keeps: "Minimize Timeline Height" for minimizeTimelineHeight.
    KeyTable documentStateKeysDict() const override;

    // Button rectangles in the column's unflipped points (y upwards from the bottom).
    QRectF clockButtonRect() const;
    QRectF soundButtonRect() const;
    QRectF rotoscopeButtonRect() const;
    QRectF foregroundButtonRect() const;
    QRectF backgroundButtonRect() const;
    QRectF minimizeButtonRect() const;
    void validateButtonLocations();
    void validateMinimizeButton();
    // The time display button's action: frame numbers exactly when it is on.
    void toggleTimeUnitDisplay(bool on);
    void windowWillClose();

    FWTTrackLabelButton* clockButton() const { return m_clockButton; }
    FWTTrackLabelButton* soundButton() const { return m_soundButton; }
    FWTTrackLabelButton* rotoscopeButton() const { return m_rotoscopeButton; }
    FWTTrackLabelButton* backgroundButton() const { return m_backgroundButton; }
    FWTTrackLabelButton* foregroundButton() const { return m_foregroundButton; }
    QPushButton* minimizeButton() const { return m_minimizeButton; }

signals:
    void minimizeTimelineHeightChanged(bool minimize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TrackButton {
        FWTTrackLabelButton* button = nullptr;
        QString presenceKey;                   // the movie's has… key
        std::function<FWTMovieTrack*()> track; // the track the button mutes
        platform::Observation binding;
    };

    void startKVO();
    void stopKVO();
    void presenceChanged(TrackButton& entry, bool oldValue, bool newValue);
    void connectTrackButton(TrackButton& entry);
    void disconnectTrackButton(TrackButton& entry);
    double scrollerAllowance() const;
    QRectF trackButtonRect(const QRectF& row) const;
    void place(QAbstractButton* button, const QRectF& rect);

    QPointer<FWTTimelineView> m_timeline;
    QPointer<FWTMovie> m_movie;
    FWTTrackLabelButton* m_clockButton = nullptr;
    FWTTrackLabelButton* m_soundButton = nullptr;
    FWTTrackLabelButton* m_rotoscopeButton = nullptr;
    FWTTrackLabelButton* m_backgroundButton = nullptr;
    FWTTrackLabelButton* m_foregroundButton = nullptr;
    QPushButton* m_minimizeButton = nullptr;
    std::vector<TrackButton> m_trackButtons;
    platform::Observation m_clockBinding;
    std::vector<platform::Observation> m_observations;
    QMetaObject::Connection m_defaultsConnection;
    QMetaObject::Connection m_rowsConnection;
    bool m_minimizeTimelineHeight = false;
    bool m_isRegisteredForKVO = false;
};
