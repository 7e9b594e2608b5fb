/*
 * Turns the panel's switch, count and mode controls, and the onion-skin menu items, into values on
 * the movie's capture track, and copies the track's values back. bindValues connects the panel to
 * the stop-motion movie: it copies the movie's frame flag and follows which capture track the
 * movie has. setTheCaptureTrack then binds three keys from that track to the panel, and each
 * setter writes its value back to the track. Menu validation reads the same four values that
 * enable the sidebar controls, so the menu and the panel always agree on what can be changed.
 */
#include "FWTOnionSkinsController.h"

#include "FWTPanelText.h"
#include "FWTPanelUsage.h"

#include "Binding.h"
#include "FWTCaptureTrack.h"
#include "FWTGraphicsModeTransformer.h"
#include "FWTMovie.h"
#include "FWTSidebarSection.h"
#include "FWTSwitch.h"
#include "KeyPathObserver.h"
#include "MenuItem.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString SkinCountKey = QStringLiteral("skinCount");
const QString OnionSkinningKey = QStringLiteral("isOnionSkinning");
const QString GraphicsModeKey = QStringLiteral("onionSkinningGraphicsMode");
} // namespace

FWTOnionSkinsController::FWTOnionSkinsController() = default;

// Cancels the track bindings before any other member is destroyed, including the control bindings.
FWTOnionSkinsController::~FWTOnionSkinsController() { m_trackBindings.clear(); }

int FWTOnionSkinsController::getGraphicsModeForMenuItem(int tag) {
    // Mode items are counted from FirstModeTag, so 5372 gives index 1. That index goes through the
    // same transformer that maps the mode popup's indexes, so a menu item and the popup entry at
    // the same position name the same mode.
    return FWTGraphicsModeTransformer().reverseTransformedValue(tag - FirstModeTag).toInt();
}

void FWTOnionSkinsController::setTheCaptureTrack(FWTCaptureTrack* track) {
    if (track == m_captureTrack)
        return;
    // Cancels the old track's bindings before switching, so a replaced track can no longer write
    // into the panel. A null track leaves the panel with no bindings and its values as they were.
    m_trackBindings.clear();
    m_captureTrack = track;
    if (!track)
        return;
    // The panel shows the track's values; its setters below write them back to the track.
    for (const QString& key : {GraphicsModeKey, OnionSkinningKey, SkinCountKey})
        m_trackBindings.push_back(platform::bind(this, key, track, key));
}

void FWTOnionSkinsController::setSkinCount(int count) {
    // The track's answer to our own write (it keeps at most five) does not overwrite the
    // panel's value: a stored count stays what it was.
    if (count == m_skinCount || m_writingSkinCount)
        return;
    setKeyValue(SkinCountKey, m_skinCount, count);
    if (m_captureTrack) {
        m_writingSkinCount = true;
        m_captureTrack->setSkinCount(count);
        m_writingSkinCount = false;
    }
    if (m_isOnionSkinning)
        FWTPanelUsage::trackEvent(QStringLiteral("OnionSkinning"), QString::number(count));
}

// The usage event is recorded before the value changes, and only for a real change.
void FWTOnionSkinsController::setIsOnionSkinning(bool on) {
    if (on == m_isOnionSkinning)
        return;
    FWTPanelUsage::trackEvent(QStringLiteral("OnionSkinningState"), on ? QStringLiteral("On") : QStringLiteral("Off"));
    setKeyValue(OnionSkinningKey, m_isOnionSkinning, on);
    if (m_captureTrack)
        m_captureTrack->setIsOnionSkinning(on);
}

// Nothing is written to the track while it is null. The value is kept in the panel and is sent to
// the next track only through its binding.
void FWTOnionSkinsController::setOnionSkinningGraphicsMode(int mode) {
    if (mode == m_graphicsMode)
        return;
    setKeyValue(GraphicsModeKey, m_graphicsMode, mode);
    if (m_captureTrack)
        m_captureTrack->setOnionSkinningGraphicsMode(mode);
}

// Counts are tag minus OffTag. For example, 5034 turns skins on with 3, and 5031 gives 0 and turns
// them off. Skinning is switched on before the count is set, so setSkinCount records its usage
// event. Nothing happens while the movie has no stop-motion frames.
void FWTOnionSkinsController::doMenuOnionSkinning(platform::MenuItem* item) {
    if (!item || !m_hasStopMotionMovieFrames)
        return;
    const int n = item->tag() - OffTag;
    if (n >= 1) {
        setIsOnionSkinning(true);
        setSkinCount(n);
    } else {
        setIsOnionSkinning(false);
    }
}

void FWTOnionSkinsController::doMenuOnionSkinningGraphicsMode(platform::MenuItem* item) {
    // Mode items act only while onion skinning is on, matching validateMenuItem, which disables
    // them otherwise.
    if (item && m_isOnionSkinning)
        setOnionSkinningGraphicsMode(getGraphicsModeForMenuItem(item->tag()));
}

bool FWTOnionSkinsController::validateMenuItem(platform::MenuItem* item) {
    if (!item)
        return false;
    using State = platform::MenuItem::State;
    // Count items 5032…5036 are checked when skins are on and the count matches. For example, 5034
    // is checked with 3 skins. Tag 5003 is always shown unchecked.
    const int tag = item->tag();
    if (tag == 5003 || (tag >= OffTag + 1 && tag <= OffTag + 5)) {
        item->setState(tag != 5003 && m_isOnionSkinning && m_skinCount == tag - OffTag ? State::On : State::Off);
        return m_hasStopMotionMovieFrames;
    }
    // The Off item is checked while onion skinning is off. Like the count items, it is enabled
    // only when the movie has stop-motion frames.
    if (tag == OffTag) {
        item->setState(m_isOnionSkinning ? State::Off : State::On);
        return m_hasStopMotionMovieFrames;
    }
    // A mode item is checked when the mode it maps to equals the current mode. Mode items are
    // enabled only while onion skinning is on.
    if (tag == BlendModeTag || (tag >= FirstModeTag && tag <= LastModeTag)) {
        item->setState(m_graphicsMode == getGraphicsModeForMenuItem(tag) ? State::On : State::Off);
        return m_isOnionSkinning;
    }
    return true;
}

// Maps the names saved in the document state to this panel's property keys.
FWTStateArchiving::KeyTable FWTOnionSkinsController::documentStateKeysDict() const {
    return {{QStringLiteral("Onionskinning Count"), SkinCountKey},
            {QStringLiteral("Onionskinning Enabled"), OnionSkinningKey},
            {QStringLiteral("Onionskinning Mode"), GraphicsModeKey},
            {QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

void FWTOnionSkinsController::setNilValueForKey(const QString& key) {
    // A null frame flag, as a binding can deliver when the movie has none, is read as false
    // instead of being passed on.
    if (key == QLatin1String("hasStopMotionMovieFrames")) {
        setHasStopMotionMovieFrames(false);
        return;
    }
    FWTOnionSkinsControllerInterface::setNilValueForKey(key);
}

void FWTOnionSkinsController::bindValues() {
    // Cancels the earlier observations first, so calling bindValues again does not add a second
    // set.
    m_framesBinding.cancel();
    m_trackObservation.cancel();
    if (FWTMovie* movie = theStopMotionMovie()) {
        m_framesBinding = platform::bind(this, QStringLiteral("hasStopMotionMovieFrames"), movie,
                                         QStringLiteral("hasStopMotionMovieFrames"));
        // The guarded pointer makes the callback pass a null track once the movie has been
        // deleted.
        QPointer<FWTMovie> guarded(movie);
        m_trackObservation = platform::observe(movie, QStringLiteral("theCaptureTrack"), {},
                                               [this, guarded](const QVariant&, const QVariant&) {
                                                   setTheCaptureTrack(guarded ? guarded->theCaptureTrack() : nullptr);
                                               });
        // Takes the movie's current track now, so the panel follows it before any change is
        // reported.
        setTheCaptureTrack(movie->theCaptureTrack());
    }
    FWTOnionSkinsControllerInterface::bindValues();
    // Controls are built only while no control bindings exist and the loaded view is a sidebar
    // section.
    if (m_controlBindings.empty())
        if (auto* section = qobject_cast<FWTSidebarSection*>(isViewLoaded() ? view() : nullptr))
            buildControls(section->contentView());
}

void FWTOnionSkinsController::unbindValues() {
    m_framesBinding.cancel();
    m_trackObservation.cancel();
    // Dropping the track also cancels its three bindings, so an unbound panel no longer writes to
    // or reads from it.
    setTheCaptureTrack(nullptr);
    m_controlBindings.clear();
    FWTOnionSkinsControllerInterface::unbindValues();
}

void FWTOnionSkinsController::buildControls(QWidget* content) {
    // A content view that already has a layout is left as it is, so controls are never added
    // twice.
    if (!content || content->layout())
        return;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* row = new QHBoxLayout;
    auto* onSwitch = new FWTSwitch(content);
    onSwitch->setObjectName(QStringLiteral("onionSkinningSwitch"));
    row->addWidget(new QLabel(FWTPanelText("Onion skins"), content), 1);
    row->addWidget(onSwitch);
    layout->addLayout(row);
    auto* countRow = new QHBoxLayout;
    auto* count = new QSpinBox(content);
    count->setObjectName(QStringLiteral("onionSkinCount"));
    // The spin box allows 1 to 5, the same range the count menu items offer.
    count->setRange(1, 5);
    countRow->addWidget(new QLabel(FWTPanelText("Skins"), content), 1);
    countRow->addWidget(count);
    layout->addLayout(countRow);
    auto* mode = new QComboBox(content);
    mode->setObjectName(QStringLiteral("onionSkinMode"));
    // The popup's order of modes must match the transformer's indexes, because currentIndex is
    // bound through it.
    for (const char* title : {"Straight Alpha Blend", "Darker", "Lighter", "Blend"})
        mode->addItem(FWTPanelText(title));
    layout->addWidget(mode);
    const auto twoWay = platform::BindingOptions().setTwoWay();
    m_controlBindings.push_back(platform::bind(onSwitch, QStringLiteral("on"), this, OnionSkinningKey, twoWay));
    m_controlBindings.push_back(platform::bind(count, QStringLiteral("value"), this, SkinCountKey, twoWay));
    m_controlBindings.push_back(platform::bind(
        mode, QStringLiteral("currentIndex"), this, GraphicsModeKey,
        platform::BindingOptions().setValueTransformerName(FWTGraphicsModeTransformer::ClassName).setTwoWay()));
    // The switch is enabled by the movie's frame flag. The count and mode controls are enabled
    // only while onion skinning is on.
    m_controlBindings.push_back(
        platform::bind(onSwitch, QStringLiteral("enabled"), this, QStringLiteral("hasStopMotionMovieFrames")));
    m_controlBindings.push_back(platform::bind(count, QStringLiteral("enabled"), this, OnionSkinningKey));
    m_controlBindings.push_back(platform::bind(mode, QStringLiteral("enabled"), this, OnionSkinningKey));
    // Resizes the sidebar section to fit the rows just added.
    if (auto* section = qobject_cast<FWTSidebarSection*>(content->parentWidget()))
        section->updateHeight();
}
