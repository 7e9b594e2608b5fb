/*
 * Keeps the buttons of the track label column in step with a timeline and a movie. setTimelineView
 * hooks the timeline's rowsChanged signal. setStopMotionMovie binds each present track's button to
 * its track and starts observing the movie's presence keys and two user defaults. Any of these, a
 * resize or a change of minimised state re-runs validateButtonLocations, which asks the timeline
 * for row rectangles and moves every button. Rectangles are worked out with y upwards from the
 * bottom, lifted by the scroll bar's height when it shows, and place turns them into widget
 * coordinates. A movie change cancels the old bindings and observations before new ones are made.
 */
#include "FWTTrackLabelView.h"

#include "FWTTimelineView.h"
#include "FWTTrackLabelButton.h"

#include "FWTMovie.h"
#include "FWTMovieTrack.h"

#include "DXNamedImage.h"

#include "Binding.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "UserDefaults.h"
#include "ValueTransformer.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace {

// The key is passed both as the lookup key and as the default value in the FWTDocument table.
QString tip(const char* key) {
    const QString text = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), text, text);
}

// Track buttons start hidden, and connectTrackButton shows one once its track resolves. The
// alternate image is what the button draws while checked.
FWTTrackLabelButton* makeButton(QWidget* parent, const char* image, const char* alternate, const char* toolTip) {
    auto* button = new FWTTrackLabelButton(parent);
    button->setImage(DXNamedImage::imageNamed(QString::fromLatin1(image)));
    button->setAlternateImage(DXNamedImage::imageNamed(QString::fromLatin1(alternate)));
    button->setToolTip(tip(toolTip));
    button->hide();
    return button;
}

// The integral rectangle around a rectangle (NSIntegralRect).
QRectF integral(const QRectF& r) {
    // Floors the low edges and ceils the high ones, so the result always covers r: (2.3, 4.6, 10 ×
    // 3) gives (2, 4, 11 × 4).
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right()), y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// The height a small scroll bar takes: the minimise button is as high.
constexpr double SmallScrollerWidth = 11;

} // namespace

FWTTrackLabelView::FWTTrackLabelView(QWidget* parent) : QWidget(parent) {
    // The button rectangles below are 22 or 24 wide from x 0, so they fit this 24-point column.
    setFixedWidth(24);
    m_clockButton = makeButton(this, "tl_icon_time", "tl_icon_time_f",
                               "Time Display. Click to toggle between time-based and frame-based view.");
    // The clock button is the one visible from the start. The other track buttons wait for a
    // track, and the minimise button waits for a movie with two or more tracks.
    m_clockButton->show();
    connect(m_clockButton, &QAbstractButton::clicked, this, [this](bool on) { toggleTimeUnitDisplay(on); });
    m_soundButton = makeButton(this, "tl_icon_sound", "tl_icon_sound_mute", "Sound Track. Click to mute playback.");
    m_rotoscopeButton = makeButton(this, "tl_icon_cuevideo", "tl_icon_cuevideo_disabled", "Rotoscope/Cue Video Track");
    m_foregroundButton = makeButton(this, "tl_icon_foreground", "tl_icon_foreground_disabled", "Foreground Track");
    m_backgroundButton = makeButton(this, "tl_icon_background", "tl_icon_background_disabled", "Background Track");

    m_minimizeButton = new QPushButton(QStringLiteral(" "), this);
    m_minimizeButton->setCheckable(true);
    m_minimizeButton->setFlat(true);
    m_minimizeButton->setFocusPolicy(Qt::NoFocus);
    m_minimizeButton->setToolTip(tip("Click to toggle between normal and minimzed height display of tracks."));
    // The off and on images stand for the unchecked and checked states, and the style sheet strips
    // the frame and padding.
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(DXNamedImage::imageNamed(QStringLiteral("tl_icon_minimize_normal"))),
                   QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(DXNamedImage::imageNamed(QStringLiteral("tl_icon_minimize_active"))),
                   QIcon::Normal, QIcon::On);
    m_minimizeButton->setIcon(icon);
    m_minimizeButton->setText(QString());
    m_minimizeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    // toggled also fires when setMinimizeTimelineHeight calls setChecked; the equality check there
    // ends that round trip.
    connect(m_minimizeButton, &QAbstractButton::toggled, this, [this](bool on) { setMinimizeTimelineHeight(on); });
    m_minimizeButton->hide();

    // role(r) returns a resolver rather than a track, so the track is looked up each time a button
    // connects, against whatever movie is current then. With no movie it yields null.
    const auto role = [this](uint32_t r) {
        return [this, r]() -> FWTMovieTrack* { return m_movie ? m_movie->firstTrackForRole(r) : nullptr; };
    };
    // The vector is filled only here, before startKVO can run, so the entry pointers its callbacks
    // hold stay valid.
    m_trackButtons.push_back({m_soundButton, QStringLiteral("hasSoundTrack"), role(FWTMovieTrack::SoundTrackRole), {}});
    m_trackButtons.push_back(
        {m_rotoscopeButton, QStringLiteral("hasCueVideoTrack"), role(FWTMovieTrack::CueVideoSyncRole), {}});
    // Background and foreground tracks come from the timeline, not from a movie role, so they
    // resolve only after setTimelineView.
    m_trackButtons.push_back(
        {m_backgroundButton,
         QStringLiteral("hasBackgroundTracks"),
         [this]() -> FWTMovieTrack* { return m_timeline ? m_timeline->backgroundTrack() : nullptr; },
         {}});
    m_trackButtons.push_back(
        {m_foregroundButton,
         QStringLiteral("hasForegroundTracks"),
         [this]() -> FWTMovieTrack* { return m_timeline ? m_timeline->foregroundTrack() : nullptr; },
         {}});
}

// Drops the presence observations and the defaults connection; the buttons are child widgets and
// go with this one.
FWTTrackLabelView::~FWTTrackLabelView() { stopKVO(); }

void FWTTrackLabelView::setTimelineView(FWTTimelineView* timeline) {
    // Dropping the old connection first keeps a replaced timeline from still moving the buttons;
    // the handle is empty on the first call.
    disconnect(m_rowsConnection);
    m_timeline = timeline;
    if (timeline) {
        timeline->setTrackLabelView(this);
        // The rows move with the band heights, the markers and the scroll bar.
        m_rowsConnection = connect(timeline, &FWTTimelineView::rowsChanged, this, [this] {
            validateButtonLocations();
            update();
        });
    }
}

FWTTimelineView* FWTTrackLabelView::timelineView() const { return m_timeline; }

// Maps the name the document's state uses to this object's minimizeTimelineHeight property.
FWTStateArchiving::KeyTable FWTTrackLabelView::documentStateKeysDict() const {
    return {{QStringLiteral("Minimize Timeline Height"), QStringLiteral("minimizeTimelineHeight")}};
}

void FWTTrackLabelView::setMinimizeTimelineHeight(bool minimize) {
    // The early return stops the loop that setChecked starts through the button's toggled signal,
    // and keeps the signal quiet when nothing changed.
    if (m_minimizeTimelineHeight == minimize)
        return;
    m_minimizeTimelineHeight = minimize;
    m_minimizeButton->setChecked(minimize);
    emit minimizeTimelineHeightChanged(minimize);
    validateButtonLocations();
    update();
}

// --- geometry ---

double FWTTrackLabelView::scrollerAllowance() const {
    // Rows are lifted by the timeline's horizontal scroll bar height only while that bar is
    // visible, and not at all without a timeline.
    if (!m_timeline || !m_timeline->horizontalScrollBar()->isVisible())
        return 0;
    return m_timeline->horizontalScrollBar()->height();
}

QRectF FWTTrackLabelView::clockButtonRect() const {
    const QRectF r = m_timeline ? m_timeline->rectForRuler() : QRectF();
    // Starts 2 points above the ruler's middle and is 14 high; with no timeline the ruler rect is
    // null and the button lands at y 2.
    return integral(QRectF(0, scrollerAllowance() + r.y() + r.height() / 2 + 2, 22, 14));
}

QRectF FWTTrackLabelView::trackButtonRect(const QRectF& row) const {
    // An 18-high box centred one point below the row's middle. A row at y 63, 43 high, gives 63 +
    // 21.5 − 10 = 74.5, which integral widens to y 74, height 19.
    return integral(QRectF(0, scrollerAllowance() + row.y() + row.height() / 2 - 10, 22, 18));
}

QRectF FWTTrackLabelView::soundButtonRect() const {
    return trackButtonRect(m_timeline ? m_timeline->rectForSoundTrack() : QRectF());
}

QRectF FWTTrackLabelView::rotoscopeButtonRect() const {
    return trackButtonRect(m_timeline ? m_timeline->rectForCueVideoTrack() : QRectF());
}

QRectF FWTTrackLabelView::foregroundButtonRect() const {
    return trackButtonRect(m_timeline ? m_timeline->rectForForegroundTrack() : QRectF());
}

QRectF FWTTrackLabelView::backgroundButtonRect() const {
    return trackButtonRect(m_timeline ? m_timeline->rectForBackgroundTrack() : QRectF());
}

QRectF FWTTrackLabelView::minimizeButtonRect() const {
    const QRectF clock = clockButtonRect();
    // Sits 6 points above the clock button's top edge, spans the full column width and is as high
    // as a small scroll bar.
    return integral(QRectF(0, clock.y() + clock.height() + 6, 24, SmallScrollerWidth));
}

// Flips y: in a column 200 high, a rect at y 20 and 14 high lands at widget y 200 − 20 − 14 = 166.
void FWTTrackLabelView::place(QAbstractButton* button, const QRectF& r) {
    // Unflipped column points to widget coordinates: the column's bottom edge lines up with
    // the timeline's.
    button->setGeometry(QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()).toRect());
}

// Hidden buttons are placed too, so they show at the right spot as soon as their track appears.
void FWTTrackLabelView::validateButtonLocations() {
    place(m_clockButton, clockButtonRect());
    place(m_soundButton, soundButtonRect());
    place(m_rotoscopeButton, rotoscopeButtonRect());
    place(m_foregroundButton, foregroundButtonRect());
    place(m_backgroundButton, backgroundButtonRect());
    place(m_minimizeButton, minimizeButtonRect());
}

void FWTTrackLabelView::validateMinimizeButton() {
    // The minimise button shows only for a movie with at least two tracks.
    const bool show = m_movie && m_movie->trackArray().size() >= 2;
    m_minimizeButton->setVisible(show);
}

void FWTTrackLabelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    validateButtonLocations();
}

// --- connection ---

void FWTTrackLabelView::connectTrackButton(TrackButton& entry) {
    // Cancelling first means a reconnect never leaves two bindings on one button. If no track
    // resolves, the button is left as it was, hidden after a disconnect.
    entry.binding.cancel();
    FWTMovieTrack* track = entry.track();
    if (!track)
        return;
    // Two-way through the negating transformer: checked means playback is off. Clicking the button
    // mutes the track, and a change to playbackEnabled updates the checked state.
    entry.binding = platform::bind(
        entry.button, QStringLiteral("checked"), track, QStringLiteral("playbackEnabled"),
        platform::BindingOptions().setValueTransformerName(platform::NegateBooleanTransformerName).setTwoWay());
    entry.button->show();
}

void FWTTrackLabelView::disconnectTrackButton(TrackButton& entry) {
    entry.binding.cancel();
    entry.button->hide();
}

void FWTTrackLabelView::setStopMotionMovie(FWTMovie* movie) {
    // Same movie: nothing to redo.
    if (movie == m_movie)
        return;
    // Observers come off before m_movie changes. The old movie's bindings are cancelled only if
    // there was one.
    stopKVO();
    if (m_movie) {
        for (TrackButton& entry : m_trackButtons)
            disconnectTrackButton(entry);
        m_clockBinding.cancel();
    }
    m_movie = movie;
    validateMinimizeButton();
    // With a null movie startKVO registers nothing, so detaching leaves the registration flag
    // clear.
    startKVO();
    if (movie) {
        for (TrackButton& entry : m_trackButtons) {
            // Only tracks present now are connected here; later arrivals and removals come through
            // presenceChanged.
            if (movie->value(entry.presenceKey).toBool())
                connectTrackButton(entry);
        }
        validateMinimizeButton();
        // Two-way, so the clock button's checked state and the movie's isTimeUnitFrames follow
        // each other.
        m_clockBinding = platform::bind(m_clockButton, QStringLiteral("checked"), movie,
                                        QStringLiteral("isTimeUnitFrames"), platform::BindingOptions().setTwoWay());
    }
    validateButtonLocations();
    update();
}

void FWTTrackLabelView::startKVO() {
    // Registers once per movie. With no movie nothing is registered and the flag stays false, so
    // stopKVO then does nothing.
    if (m_isRegisteredForKVO || !m_movie)
        return;
    for (TrackButton& entry : m_trackButtons) {
        // Each callback holds a pointer into m_trackButtons so it can reach its own entry.
        TrackButton* e = &entry;
        m_observations.push_back(platform::observe(
            m_movie, entry.presenceKey, platform::ObservingOption::Old | platform::ObservingOption::New,
            platform::ValueCallback(
                [this, e](const QVariant& o, const QVariant& n) { presenceChanged(*e, o.toBool(), n.toBool()); })));
    }
    m_defaultsConnection =
        connect(&platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged, this,
                [this](const QString& key) {
                    // The rows the buttons follow can move with the magnification and zoom
                    // defaults, so the buttons are placed again.
                    if (key == FWTTimelineMagnificationDefaultsKey || key == FWTTimelineZoomFactorDefaultsKey) {
                        validateButtonLocations();
                        update();
                    }
                });
    m_isRegisteredForKVO = true;
}

void FWTTrackLabelView::stopKVO() {
    if (!m_isRegisteredForKVO)
        return;
    disconnect(m_defaultsConnection);
    m_observations.clear();
    m_isRegisteredForKVO = false;
}

// The old value is not needed: the new one alone decides whether the button binds and shows or
// unbinds and hides. The minimise button is re-checked because the track count may have changed.
void FWTTrackLabelView::presenceChanged(TrackButton& entry, bool, bool now) {
    validateMinimizeButton();
    if (now)
        connectTrackButton(entry);
    else
        disconnectTrackButton(entry);
    validateButtonLocations();
    update();
}

void FWTTrackLabelView::toggleTimeUnitDisplay(bool on) {
    if (m_timeline)
        m_timeline->setIsTimeUnitFrames(on);
}

void FWTTrackLabelView::windowWillClose() {
    // State is saved before the movie is detached; detaching also cancels every binding and
    // observation.
    saveToUserDefaults();
    setStopMotionMovie(nullptr);
    stopKVO();
}

void FWTTrackLabelView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The brush tiles the texture across the damaged area; without the texture, a flat dark grey
    // is used.
    const QImage texture = DXNamedImage::imageNamed(QStringLiteral("TrackLabelViewBackgound"));
    if (!texture.isNull())
        p.fillRect(event->rect(), QBrush(texture));
    else
        p.fillRect(event->rect(), QColor::fromRgbF(0.3f, 0.31f, 0.33f));
    // A translucent gradient, darker at the bottom and lighter at the top, is laid over the whole
    // column.
    QLinearGradient g(0, height(), 0, 0);
    g.setColorAt(0, QColor::fromRgbF(0.4f, 0.4f, 0.4f, 0.33f));
    g.setColorAt(1, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.33f));
    p.fillRect(rect(), g);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.66f));
    // Two one-pixel lines at the right edge, each at a half-pixel x so it fills exactly one
    // column: the darker one second from the edge, the lighter one at the edge.
    p.drawLine(QPointF(width() - 1.5, 0), QPointF(width() - 1.5, height()));
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.33f));
    p.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
}
