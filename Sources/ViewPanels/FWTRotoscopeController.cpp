/*
 * The rotoscoping sidebar panel loads a movie into the stop-motion movie's cue-video track,
 * replaces or removes it, and shows it beside the picture, in its own window, or both.
 * updateCueVideoVisibility is the single step that compares the two show flags and the cue track
 * with what is actually open, then opens or closes views to match. Setters, loading, removal and
 * track notifications all end with that step. Access to the window goes through the Places
 * closures, so every window call checks that the window controller still exists. The file chooser
 * and error presenter are stored functions that may be replaced.
 */
#include "FWTRotoscopeController.h"

#include "FWTPanelCompositor.h"
#include "FWTPanelText.h"
#include "FWTPanelUsage.h"

#include "Alert.h"
#include "Binding.h"
#include "FWTCueVideoWindowController.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMovieTrack.h"
#include "FWTSidebarSection.h"
#include "MenuItem.h"
#include "NotificationCenter.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

FWTRotoscopeController::FWTRotoscopeController()
    : FWTRotoscopeControllerInterface(QStringLiteral("SidebarOptionsRotoscoping")) {
    // Both are stored functions, and their callers check them for null before use.
    chooseMovieFile = [] { return QFileDialog::getOpenFileName(nullptr, FWTPanelText("Load Movie…")); };
    presentError = [this](const platform::Error& error) {
        FWTMovieDocumentWindowController* wc = windowController();
        platform::Alert::presentError(error, wc ? wc->window() : nullptr);
    };
}

FWTRotoscopeController::~FWTRotoscopeController() {
    // Observers and bindings are removed first, so no notification reaches a controller that is
    // being destroyed.
    m_notifications.clear();
    m_controlBindings.clear();
    m_rotoscopePopOver.reset();
}

FWTRotoscopeController::Places FWTRotoscopeController::windowPlaces() {
    // Each closure holds this QPointer. Once the window controller is gone, the queries answer
    // false and the actions do nothing.
    QPointer<FWTMovieDocumentWindowController> wc = windowController();
    // Looks the cue window controller up on every call, so one the window creates later is still
    // found.
    const auto cueWindow = [wc]() -> FWTCueVideoWindowController* {
        return wc ? dynamic_cast<FWTCueVideoWindowController*>(wc->cueVideoWindowController()) : nullptr;
    };
    Places places;
    places.isCueVideoTextureViewOpen = [wc] { return wc && wc->isCueVideoTextureViewOpen(); };
    places.showCueVideoTextureView = [wc] {
        if (wc)
            wc->showCueVideoTextureView();
    };
    places.hideCueVideoTextureView = [wc] {
        if (wc)
            wc->hideCueVideoTextureView();
    };
    places.isCueVideoWindowOpen = [cueWindow] { return cueWindow() && cueWindow()->isCueVideoWindowOpen(); };
    places.openCueVideoWindow = [cueWindow] {
        if (cueWindow())
            cueWindow()->openCueVideoWindow(nullptr);
    };
    places.closeCueVideoWindow = [cueWindow] {
        if (cueWindow())
            cueWindow()->closeCueVideoWindow(nullptr);
    };
    places.cueVideoWindowController = [cueWindow]() -> QObject* { return cueWindow(); };
    return places;
}

void FWTRotoscopeController::setCueVideoTrack(FWTMovieTrack* track) {
    if (track == m_cueVideoTrack)
        return;
    // The change notice brackets the assignment. Visibility is then reconciled, and a null track
    // closes both the texture view and the cue window.
    willChange(QStringLiteral("cueVideoTrack"));
    m_cueVideoTrack = track;
    didChange(QStringLiteral("cueVideoTrack"));
    updateCueVideoVisibility();
}

// True only when a cue track exists and it holds an underlying track.
bool FWTRotoscopeController::hasSyncVideoTrack() const { return m_cueVideoTrack && m_cueVideoTrack->theTrack(); }

QString FWTRotoscopeController::loadButtonTitle() const {
    return m_cueVideoTrack ? FWTPanelText("Replace…") : FWTPanelText("Load…");
}

void FWTRotoscopeController::setShowInSeperateWindow(bool show) {
    // Visibility is reconciled only when setKeyValue reports that the flag actually changed.
    if (setKeyValue(QStringLiteral("showInSeperateWindow"), m_showInSeperateWindow, show))
        updateCueVideoVisibility();
}

void FWTRotoscopeController::setShowInMainWindow(bool show) {
    if (setKeyValue(QStringLiteral("showInMainWindow"), m_showInMainWindow, show))
        updateCueVideoVisibility();
}

void FWTRotoscopeController::loadSyncVideoTrack(QObject*) {
    // An empty path, for a cancelled dialog or a missing chooser, loads nothing.
    const QString path = chooseMovieFile ? chooseMovieFile() : QString();
    if (!path.isEmpty())
        loadMovieFromPath(path);
}

void FWTRotoscopeController::loadMovieFromPath(const QString& path) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return;
    // An existing cue track is reused, which replaces its movie. Otherwise a new track with the
    // cue-video sync role is created.
    FWTMovieTrack* track = m_cueVideoTrack;
    const bool madeTrack = !track;
    if (madeTrack)
        track = movie->createTrackForRole(FWTMovieTrack::CueVideoSyncRole, moviekit::MediaType::Video, false);
    if (!track)
        return;
    const int16_t result = track->importFromPath(path, true);
    // A nonzero result is an editing error code, turned into an error for presentError.
    if (result != 0) {
        // A track made for this import goes with it, so the panel does not offer "Replace…"
        // for a movie that never loaded.
        if (madeTrack)
            movie->disposeTrack(track);
        if (presentError)
            presentError(FWTEditingErrors::editingErrorWithCode(result));
        // The cue track is refreshed from the movie even after a failure, so the panel reflects
        // the track's disposal.
        updateHasSyncVideoTracks();
        return;
    }
    FWTPanelUsage::trackEvent(QStringLiteral("Added"), QStringLiteral("Video"));
    updateHasSyncVideoTracks();
    FWTPanelCompositor* view = compositor();
    // When no flag asks for the video and the compositor does not already show the cue layer, the
    // movie is shown beside the picture so the load has a visible result. Setting that flag
    // reconciles visibility. In every other case visibility is reconciled directly.
    if (!m_showInSeperateWindow && !m_showInMainWindow && !(view && view->isCueVideoTrackVisible()))
        setShowInMainWindow(true);
    else
        updateCueVideoVisibility();
}

void FWTRotoscopeController::removeSyncVideoTrack(QObject*) {
    // Both views close before the track is removed.
    const Places where = places();
    where.hideCueVideoTextureView();
    where.closeCueVideoWindow();
    if (m_cueVideoTrack)
        m_cueVideoTrack->removeTrackWithNewUndo(true, true);
    updateHasSyncVideoTracks();
    updateCueVideoVisibility();
    FWTPanelUsage::trackEvent(QStringLiteral("Removed"), QStringLiteral("Video"));
}

void FWTRotoscopeController::updateHasSyncVideoTracks() {
    FWTMovie* movie = theStopMotionMovie();
    // hasSyncVideoTrack is derived from the cue track, so its change notice wraps the track
    // update.
    willChange(QStringLiteral("hasSyncVideoTrack"));
    setCueVideoTrack(movie ? movie->trackForRoleCueVideoTrack() : nullptr);
    didChange(QStringLiteral("hasSyncVideoTrack"));
}

void FWTRotoscopeController::updateCueVideoVisibility() {
    const Places where = places();
    // With no cue track, both views close whatever the flags say.
    if (!m_cueVideoTrack) {
        if (where.isCueVideoTextureViewOpen())
            where.hideCueVideoTextureView();
        if (where.isCueVideoWindowOpen())
            where.closeCueVideoWindow();
        return;
    }
    // Each view is opened or closed only when its state differs from its flag, so repeated calls
    // change nothing. For example, main on and separate off with only the cue window open hides
    // nothing, shows the texture view and closes the window.
    const bool viewOpen = where.isCueVideoTextureViewOpen();
    if (m_showInMainWindow && !viewOpen)
        where.showCueVideoTextureView();
    else if (!m_showInMainWindow && viewOpen)
        where.hideCueVideoTextureView();
    if (m_showInSeperateWindow) {
        if (!where.isCueVideoWindowOpen())
            where.openCueVideoWindow();
        return;
    }
    if (where.isCueVideoWindowOpen())
        where.closeCueVideoWindow();
}

void FWTRotoscopeController::cueVideoWindowWillClose() {
    // Closing by the close box: the window is going, so only the flag changes.
    setKeyValue(QStringLiteral("showInSeperateWindow"), m_showInSeperateWindow, false);
    // Keeps the checkbox in step with the flag that was just cleared.
    if (m_cueWindowButton)
        m_cueWindowButton->setChecked(false);
}

// Toggles the separate window, which opens or closes through updateCueVideoVisibility.
void FWTRotoscopeController::showCueVideoWindow(QObject*) { setShowInSeperateWindow(!m_showInSeperateWindow); }

bool FWTRotoscopeController::validateMenuItem(platform::MenuItem* item) {
    if (!item)
        return false;
    // While the document window is not key, every item is enabled and left unchanged.
    if (!isDocumentWindowKey())
        return true;
    if (item->tag() == RemoveTag)
        return m_cueVideoTrack != nullptr;
    if (item->tag() == LoadTag)
        item->setTitle(m_cueVideoTrack ? FWTPanelText("Replace…") : FWTPanelText("Load Movie…"));
    return true;
}

FWTStateArchiving::KeyTable FWTRotoscopeController::documentStateKeysDict() const {
    // The key's name says "main window" but it has always held the separate-window choice.
    return {{QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")},
            {QStringLiteral("showInMainWindow"), QStringLiteral("showInSeperateWindow")}};
}

void FWTRotoscopeController::setNilValueForKey(const QString& key) {
    // With no saved value, the separate window stays closed and the video shows beside the
    // picture.
    if (key == QLatin1String("showInSeperateWindow")) {
        setShowInSeperateWindow(false);
        return;
    }
    if (key == QLatin1String("showInMainWindow")) {
        setShowInMainWindow(true);
        return;
    }
    FWTRotoscopeControllerInterface::setNilValueForKey(key);
}

void FWTRotoscopeController::registerForNotifications() {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Clears earlier observers, so registering twice does not duplicate callbacks.
    m_notifications.clear();
    const auto update = [this](const platform::Notification&) { updateHasSyncVideoTracks(); };
    m_notifications.push_back(center.addObserverForName(
        FWTTrackEditedNotificationFormat.arg(FWTMovieTrack::stringForRole(FWTMovieTrack::CueVideoSyncRole)), nullptr,
        update));
    m_notifications.push_back(center.addObserverForName(FWTTrackImportedNotification, nullptr, update));
    // The close notice is observed from the cue window controller found at registration time.
    QObject* cueWindow = places().cueVideoWindowController ? places().cueVideoWindowController() : nullptr;
    m_notifications.push_back(
        center.addObserverForName(QStringLiteral("CueVideoWindowWillClose"), cueWindow,
                                  [this](const platform::Notification&) { cueVideoWindowWillClose(); }));
    // Reads the current cue track at once, so the panel is correct before any notification
    // arrives.
    updateHasSyncVideoTracks();
}

void FWTRotoscopeController::unregisterForNotifications() { m_notifications.clear(); }

void FWTRotoscopeController::viewSettingsButtonPressed(QObject* sender) {
    // A second press while the popover is showing dismisses it instead of opening another.
    if (m_rotoscopePopOver) {
        m_rotoscopePopOver->dismiss();
        return;
    }
    // The popover content is created by makeView, so nothing opens before the view is built.
    if (!m_popoverContentView)
        return;
    m_rotoscopePopOver = std::make_unique<FWTRotoscopePopOverController>(m_popoverContentView.get());
    m_rotoscopePopOver->setDelegate(this);
    m_rotoscopePopOver->presentOnView(qobject_cast<QWidget*>(sender));
}

void FWTRotoscopeController::rotoscopePopOverControllerDidClose(FWTRotoscopePopOverController* popover) {
    // Only the panel's own popover is released. It is deleted later because the close call comes
    // from the popover itself, which would otherwise be destroyed while that call is still
    // running.
    if (popover == m_rotoscopePopOver.get())
        m_rotoscopePopOver.release()->deleteLater();
}

std::unique_ptr<QWidget> FWTRotoscopeController::makeView() {
    auto section = std::make_unique<FWTSidebarSection>(FWTPanelText("Rotoscoping"));
    QWidget* content = section->contentView();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* row = new QHBoxLayout;
    m_actionButton = new QPushButton(content);
    m_actionButton->setObjectName(QStringLiteral("rotoscopeActionButton"));
    auto* menu = new QMenu(m_actionButton);
    menu->addAction(FWTPanelText("Load Movie…"), this, [this] { loadSyncVideoTrack(nullptr); });
    QAction* remove = menu->addAction(FWTPanelText("Remove"), this, [this] { removeSyncVideoTrack(nullptr); });
    // Remove is enabled only when a cue track exists, checked each time the menu opens.
    connect(menu, &QMenu::aboutToShow, remove, [this, remove] { remove->setEnabled(m_cueVideoTrack != nullptr); });
    m_actionButton->setMenu(menu);
    row->addWidget(m_actionButton, 1);
    m_settingsButton = new QPushButton(FWTPanelText("Settings"), content);
    m_settingsButton->setObjectName(QStringLiteral("rotoscopeSettingsButton"));
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { viewSettingsButtonPressed(m_settingsButton); });
    row->addWidget(m_settingsButton);
    layout->addLayout(row);
    auto* inWindow = new QCheckBox(FWTPanelText("Show beside the picture"), content);
    inWindow->setObjectName(QStringLiteral("showInMainWindowCheckBox"));
    auto* separate = new QCheckBox(FWTPanelText("Show in its own window"), content);
    separate->setObjectName(QStringLiteral("cueWindowButton"));
    m_cueWindowButton = separate;
    layout->addWidget(inWindow);
    layout->addWidget(separate);

    // The popover: the blend value the panel keeps.
    m_popoverContentView = std::make_unique<QWidget>();
    auto* popoverLayout = new QVBoxLayout(m_popoverContentView.get());
    popoverLayout->addWidget(new QLabel(FWTPanelText("Blend"), m_popoverContentView.get()));
    auto* blend = new QSlider(Qt::Horizontal, m_popoverContentView.get());
    blend->setRange(0, 100);
    blend->setValue(int(m_blendValue * 100));
    // Slider steps map to blend values by dividing by 100, so 40 becomes 0.4. The starting
    // position truncates, so 0.437 shows as 43.
    connect(blend, &QSlider::valueChanged, this, [this](int value) { setBlendValue(float(value) / 100.0f); });
    popoverLayout->addWidget(blend);

    const auto twoWay = platform::BindingOptions().setTwoWay();
    m_controlBindings.push_back(
        platform::bind(inWindow, QStringLiteral("checked"), this, QStringLiteral("showInMainWindow"), twoWay));
    m_controlBindings.push_back(
        platform::bind(separate, QStringLiteral("checked"), this, QStringLiteral("showInSeperateWindow"), twoWay));
    // The button's text follows loadButtonTitle, switching between Load and Replace.
    m_controlBindings.push_back(
        platform::bind(m_actionButton, QStringLiteral("text"), this, QStringLiteral("loadButtonTitle")));
    section->updateHeight();
    return section;
}

void FWTRotoscopeController::viewDidLoad() {
    // Sets the title at once, before any binding update arrives.
    if (m_actionButton)
        m_actionButton->setText(loadButtonTitle());
}
