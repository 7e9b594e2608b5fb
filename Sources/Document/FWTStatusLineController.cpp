/*
 * Builds the status-line and time-display strings from cached copies of the movie's frame values.
 * bindValuesTo observes eight movie keys and writes each value into a property of this object
 * through setValue. Each setter stores a changed value and rebuilds all three strings, which are
 * published with setKeyValue under their key names. With no bound movie the status line is empty
 * and the time shows dashes. With a bound movie but no frames the status line is still empty, but
 * the current frame is shown.
 */
#include "FWTStatusLineController.h"

#include "FWTMovie.h"

#include "DXUQuickTimeMovie.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"

namespace {

// Looks up `key` in the "FWTDocument" table; the keys are English formats with %d and %@
// placeholders.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

} // namespace

// Builds the unbound strings at construction, so the display shows dashes before any movie is
// bound.
FWTStatusLineController::FWTStatusLineController(QObject* parent) : Object(parent) { updateStatusLine(); }

FWTStatusLineController::~FWTStatusLineController() = default;

void FWTStatusLineController::bindValuesTo(FWTMovie* movie) {
    // Drops any earlier movie's bindings first; a null movie leaves the controller unbound.
    unbindValues();
    if (!movie) {
        return;
    }
    m_bindObject = movie;
    // Movie key → own property, the frame rate first.
    const std::pair<const char*, const char*> keys[] = {
        {"movieFrameRate", "frameRate"},
        {"frameView", "frameSelected"},
        {"selectionStart", "selectionStart"},
        {"selectionEnd", "selectionEnd"},
        {"frameCount", "frameCount"},
        {"frameView", "frameView"},
        {"movieStartTimeCodeInFrames", "movieStartTimeCodeInFrames"},
        {"isTimeUnitFrames", "isTimeUnitFrames"},
    };
    for (const auto& [movieKey, ownKey] : keys) {
        const QString property = QString::fromLatin1(ownKey);
        m_bindings.push_back(platform::observe(
            movie, QString::fromLatin1(movieKey), platform::ObservingOption::Initial | platform::ObservingOption::New,
            [this, property](const QVariant&, const QVariant& value) { setValue(property, value); }));
    }
    // Values equal to the unbound ones announce nothing: the strings are built here once.
    updateStatusLine();
}

void FWTStatusLineController::unbindValues() {
    // Drops the observations, forgets the movie and rebuilds, so the unbound dashes show again.
    m_bindings.clear();
    if (m_bindObject) {
        m_bindObject = nullptr;
    }
    updateStatusLine();
}

void FWTStatusLineController::setFrameSelected(int value) { storeAndUpdate(m_frameSelected, value); }
void FWTStatusLineController::setSelectionStart(int value) { storeAndUpdate(m_selectionStart, value); }
void FWTStatusLineController::setSelectionEnd(int value) { storeAndUpdate(m_selectionEnd, value); }
void FWTStatusLineController::setFrameCount(int value) { storeAndUpdate(m_frameCount, value); }
void FWTStatusLineController::setFrameView(int value) { storeAndUpdate(m_frameView, value); }
void FWTStatusLineController::setMovieStartTimeCodeInFrames(int value) {
    storeAndUpdate(m_movieStartTimeCodeInFrames, value);
}
void FWTStatusLineController::setIsTimeUnitFrames(bool value) { storeAndUpdate(m_isTimeUnitFrames, value); }

void FWTStatusLineController::setString(const QString& key, QString& field, const QString& value) {
    setKeyValue(key, field, value);
}

void FWTStatusLineController::updateStatusLine() {
    const QString labelFormat = m_isTimeUnitFrames ? text("Frame: %@") : text("Time: %@");
    const QString emptyDisplay = m_isTimeUnitFrames ? QStringLiteral("-----") : QStringLiteral("--:--:--:--");
    QString statusLine;
    QString shortDisplay = emptyDisplay;
    if (m_bindObject) {
        if (m_frameCount > 0) {
            QString selection;
            // A selection part is added only when the start is at least 1. Equal ends give, for
            // example, "Frame 5 selected - ".
            if (m_selectionStart >= 1) {
                if (m_selectionEnd == m_selectionStart) {
                    selection =
                        text("Frame %d selected - ").replace(QLatin1String("%d"), QString::number(m_selectionStart));
                } else {
                    selection = text("%d Frames (%d - %d) selected - ");
                    // Each pass replaces the first %d still left, so count, start and end fill in
                    // that order. Start 3 and end 7 give "5 Frames (3 - 7) selected - ".
                    for (const int value : {m_selectionEnd - m_selectionStart + 1, m_selectionStart, m_selectionEnd}) {
                        selection.replace(selection.indexOf(QLatin1String("%d")), 2, QString::number(value));
                    }
                }
            }
            // The total frame count as time code at the cached rate; when no string comes back,
            // the duration is empty.
            const QString duration =
                DXUQuickTimeMovie::timeCodeStringForFrame(m_frameCount, m_frameRate, true, false).value_or(QString());
            QString total =
                m_frameCount == 1 ? text("%d Frame total (Duration: %@)") : text("%d Frames total (Duration: %@)");
            // Only the first %d is replaced; the singular format is chosen for exactly one frame.
            total.replace(total.indexOf(QLatin1String("%d")), 2, QString::number(m_frameCount));
            total.replace(QLatin1String("%@"), duration);
            statusLine = selection + total;
        }
        // The current frame is offset by the movie's start time code. Example: frameView 12 with
        // start 100 shows "00112" in frame units, or the time code of frame 112 otherwise.
        const int frame = m_frameView + m_movieStartTimeCodeInFrames;
        if (m_isTimeUnitFrames) {
            shortDisplay = QString::asprintf("%05d", frame);
        } else {
            shortDisplay =
                DXUQuickTimeMovie::timeCodeStringForFrame(frame, m_frameRate, true, true).value_or(QString());
        }
    }
    setString(QStringLiteral("statusLineString"), m_statusLineString, statusLine);
    setString(QStringLiteral("displayTimeString"), m_displayTimeString,
              QString(labelFormat).replace(QLatin1String("%@"), shortDisplay));
    setString(QStringLiteral("displayTimeShortString"), m_displayTimeShortString, shortDisplay);
}
