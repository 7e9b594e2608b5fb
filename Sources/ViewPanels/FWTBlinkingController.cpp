/*
 * Connects the blinking panel's state to the compositor, the blinking menu items and the document
 * state. Each setter stores its value through setKeyValue under the property's name and then, when
 * a compositor exists, passes the change on to it. Menu tags are offsets from OffTag, and a tag's
 * offset is the speed it selects. bindValues first ties hasStopMotionMovieFrames to the movie. It
 * then builds the switch, slider and checkbox once and binds them both ways to the same
 * properties, so the menu, the controls and the compositor stay in step.
 */
#include "FWTBlinkingController.h"

#include "FWTPanelCompositor.h"
#include "FWTPanelText.h"
#include "FWTPanelUsage.h"

#include "Binding.h"
#include "FWTMovie.h"
#include "FWTSidebarSection.h"
#include "FWTSlider.h"
#include "FWTSwitch.h"
#include "MenuItem.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

FWTBlinkingController::FWTBlinkingController() = default;

// The speed slider runs from 1 to 10. For v = 3, √9 = 3 gives (6 − 3)/5 = 0.6 s. For v = 1 the
// result is about 0.85 s, and for v = 10 it is about 0.10 s.
double FWTBlinkingController::phaseInterval(float value) {
    return value > 0 ? (6.0 - std::sqrt(3.0 * double(value))) / 5.0 : 0.0;
}

void FWTBlinkingController::setIsBlinking(bool on) {
    // This early return means an unchanged value neither records a usage event nor touches the
    // compositor.
    if (on == m_isBlinking)
        return;
    FWTPanelUsage::trackEvent(QStringLiteral("Blinking"), on ? QStringLiteral("On") : QStringLiteral("Off"));
    setKeyValue(QStringLiteral("isBlinking"), m_isBlinking, on);
    if (FWTPanelCompositor* view = compositor())
        view->setBlinkingRunning(on);
}

void FWTBlinkingController::setBlinkingValue(float value) {
    // Only a real change reaches the compositor, which receives the phase time rather than the raw
    // speed.
    if (value == m_blinkingValue)
        return;
    setKeyValue(QStringLiteral("blinkingValue"), m_blinkingValue, value);
    if (FWTPanelCompositor* view = compositor())
        view->setBlinkingInterval(phaseInterval(value));
}

void FWTBlinkingController::setMarkPreviewWhenBlinking(bool mark) {
    setKeyValue(QStringLiteral("markPreviewWhenBlinking"), m_markPreviewWhenBlinking, mark);
    // Passed on every time: a compositor made after the panel learns the flag this way.
    if (FWTPanelCompositor* view = compositor())
        view->setMarkPreviewWhenBlinking(mark);
}

void FWTBlinkingController::toggleMarkPreviewWhenBlinking(QObject*) {
    setMarkPreviewWhenBlinking(!m_markPreviewWhenBlinking);
}

void FWTBlinkingController::blinkingMenuItemSelected(platform::MenuItem* item) {
    // Without frames in the movie there is nothing to alternate with, so selections are ignored.
    if (!item || !m_hasStopMotionMovieFrames)
        return;
    // The offset from OffTag is the speed. Tag 5055 gives speed 5, while OffTag itself gives 0 and
    // turns blinking off.
    const int n = item->tag() - OffTag;
    if (n >= 1) {
        setIsBlinking(true);
        setBlinkingValue(float(n));
    } else {
        setIsBlinking(false);
    }
}

void FWTBlinkingController::doMenuBlinkingMark(platform::MenuItem*) { toggleMarkPreviewWhenBlinking(); }

bool FWTBlinkingController::validateMenuItem(platform::MenuItem* item) {
    if (!item)
        return false;
    // Every item is disabled while the document window is not key.
    if (!isDocumentWindowKey())
        return false;
    const int tag = item->tag();
    using State = platform::MenuItem::State;
    switch (tag) {
    case OffTag:
        // The Off item is checked exactly when blinking is off.
        item->setState(m_isBlinking ? State::Off : State::On);
        return m_hasStopMotionMovieFrames;
    case 5051:
    case 5053:
    case 5055:
    case 5058:
    case 5060:
        // A speed item is checked only while blinking at that speed, compared as the integer part
        // of the stored float. A stored 5.0 matches tag 5055.
        item->setState(m_isBlinking && int(m_blinkingValue) == tag - OffTag ? State::On : State::Off);
        return m_hasStopMotionMovieFrames;
    case MarkTag:
        item->setState(m_markPreviewWhenBlinking ? State::On : State::Off);
        // Marking matters only while blinking, so the item is disabled otherwise.
        return m_hasStopMotionMovieFrames && m_isBlinking;
    default:
        // Tags this panel does not own stay enabled.
        return true;
    }
}

FWTStateArchiving::KeyTable FWTBlinkingController::documentStateKeysDict() const {
    return {{QStringLiteral("Blinking Enabled"), QStringLiteral("isBlinking")},
            {QStringLiteral("Blinking Mark Preview when blinking"), QStringLiteral("markPreviewWhenBlinking")},
            {QStringLiteral("Blinking Value"), QStringLiteral("blinkingValue")},
            {QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

void FWTBlinkingController::restoreFromDict(const platform::UserDefaults& source) {
    KeyTable kept = documentStateKeysDict();
    // Dropping the two keys leaves only the mark flag and the expanded state to be read from this
    // panel's entry.
    kept.removeIf([](const std::pair<QString, QString>& entry) {
        return entry.second == QLatin1String("isBlinking") || entry.second == QLatin1String("blinkingValue");
    });
    restoreStateEntry(this, kept, source.objectForKey(stateStorageKey()).toMap());
}

void FWTBlinkingController::setNilValueForKey(const QString& key) {
    // When the movie's value arrives as nil through the binding, it is treated as "no frames"
    // rather than handed to the base class.
    if (key == QLatin1String("hasStopMotionMovieFrames")) {
        setHasStopMotionMovieFrames(false);
        return;
    }
    FWTBlinkingControllerInterface::setNilValueForKey(key);
}

void FWTBlinkingController::bindValues() {
    // The previous observation is cancelled first, so rebinding to another movie never leaves two
    // observations feeding the flag.
    m_framesBinding.cancel();
    if (FWTMovie* movie = theStopMotionMovie())
        m_framesBinding = platform::bind(this, QStringLiteral("hasStopMotionMovieFrames"), movie,
                                         QStringLiteral("hasStopMotionMovieFrames"));
    FWTBlinkingControllerInterface::bindValues();
    // The controls are built only once, and only when the loaded view is a sidebar section.
    if (m_controlBindings.empty())
        if (auto* section = qobject_cast<FWTSidebarSection*>(isViewLoaded() ? view() : nullptr))
            buildControls(section->contentView());
}

void FWTBlinkingController::unbindValues() {
    m_framesBinding.cancel();
    m_controlBindings.clear();
    FWTBlinkingControllerInterface::unbindValues();
}

void FWTBlinkingController::viewDidLoad() {}

void FWTBlinkingController::buildControls(QWidget* content) {
    // An existing layout means the controls were already built, and building them again would
    // duplicate the widgets.
    if (!content || content->layout())
        return;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* row = new QHBoxLayout;
    auto* onSwitch = new FWTSwitch(content);
    onSwitch->setObjectName(QStringLiteral("blinkingSwitch"));
    row->addWidget(new QLabel(FWTPanelText("Blink"), content), 1);
    row->addWidget(onSwitch);
    layout->addLayout(row);
    auto* speedRow = new QHBoxLayout;
    auto* speed = new FWTSlider(content);
    speed->setObjectName(QStringLiteral("blinkingSpeedSlider"));
    speed->setOrientation(Qt::Horizontal);
    speed->setMinValue(1);
    speed->setMaxValue(10);
    speedRow->addWidget(new QLabel(FWTPanelText("Slow"), content));
    speedRow->addWidget(speed, 1);
    speedRow->addWidget(new QLabel(FWTPanelText("Fast"), content));
    layout->addLayout(speedRow);
    auto* mark = new QCheckBox(FWTPanelText("Mark live picture"), content);
    mark->setObjectName(QStringLiteral("blinkingMarkCheckBox"));
    layout->addWidget(mark);
    // The switch, slider and checkbox write back into the panel. The enabled bindings below are
    // one-way and follow the frames flag.
    const auto twoWay = platform::BindingOptions().setTwoWay();
    m_controlBindings.push_back(
        platform::bind(onSwitch, QStringLiteral("on"), this, QStringLiteral("isBlinking"), twoWay));
    m_controlBindings.push_back(
        platform::bind(speed, QStringLiteral("doubleValue"), this, QStringLiteral("blinkingValue"), twoWay));
    m_controlBindings.push_back(
        platform::bind(mark, QStringLiteral("checked"), this, QStringLiteral("markPreviewWhenBlinking"), twoWay));
    m_controlBindings.push_back(
        platform::bind(onSwitch, QStringLiteral("enabled"), this, QStringLiteral("hasStopMotionMovieFrames")));
    m_controlBindings.push_back(
        platform::bind(speed, QStringLiteral("enabled"), this, QStringLiteral("hasStopMotionMovieFrames")));
    // The section's height is recomputed after the new rows are added.
    if (auto* section = qobject_cast<FWTSidebarSection*>(content->parentWidget()))
        section->updateHeight();
}
