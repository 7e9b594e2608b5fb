/*
 * Builds the compositing tab's widgets and turns the user's choices into movie edits. Choosing a
 * medium goes through chooseMedia, which removes the current track and/or imports a new one inside
 * one undo group. Observations on the movie's selected foreground and background tracks and on
 * hasBackgroundTracks drive selectedTrackChanged and updateColorPicker. These keep the media
 * browsers' used markers, the track properties and the keying switch in step with the movie.
 * bindValues must run once the movie is reachable for these observations to exist, and
 * awakeFromNib builds the widgets the preview and tab methods update.
 */
#include "FWTSidebarCompositingController.h"

#include "FWTPanelText.h"
#include "FWTPanelUsage.h"

#include "Alert.h"
#include "DXDisclosureContainerView.h"
#include "DXImageBrowserView.h"
#include "DXOpenGLTextureView.h"
#include "DXTexture.h"
#include "FWTCaptureParts.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMovieTrack.h"
#include "FWTTextureViewColorPicker.h"
#include "KeyPathObserver.h"
#include "NotificationCenter.h"
#include "SegmentedControl.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Layer types of imported media.
constexpr int BackgroundLayerType = 1;
constexpr int ForegroundLayerType = 2;

QString side(bool foreground) { return foreground ? QStringLiteral("Foreground") : QStringLiteral("Background"); }

// One undo step around a panel action however the undo manager groups.
class UndoGroup {
public:
    // With no movie or no undo manager, the group does nothing. The QPointer lets the destructor
    // skip endUndoGrouping if the manager was destroyed while the group was open.
    explicit UndoGroup(FWTMovie* movie) : m_undo(movie ? movie->undoManager() : nullptr) {
        if (m_undo)
            m_undo->beginUndoGrouping();
    }
    ~UndoGroup() {
        if (m_undo)
            m_undo->endUndoGrouping();
    }

private:
    QPointer<platform::UndoManager> m_undo;
};

} // namespace

FWTSidebarCompositingController::FWTSidebarCompositingController()
    : m_foregroundMediaSource(std::make_unique<FWTForegroundMediaSource>()),
      m_backgroundMediaSource(std::make_unique<FWTBackgroundMediaSource>()) {
    m_foregroundMediaSource->setOwner(this);
    m_backgroundMediaSource->setOwner(this);
    presentError = [this](const platform::Error& error) {
        FWTMovieDocumentWindowController* wc = windowController();
        platform::Alert::presentError(error, wc ? wc->window() : nullptr);
    };
    beep = [] { QApplication::beep(); };
}

FWTSidebarCompositingController::~FWTSidebarCompositingController() {
    m_observations.clear();
    // A view another window adopted is that window's; one nobody parents is ours.
    if (m_compositingView && !m_compositingView->parent()) {
        // A view with no parent belongs to this controller: wrapping it in a unique_ptr deletes it
        // at the end of this scope.
        const std::unique_ptr<QWidget> view(m_compositingView.data());
    }
}

void FWTSidebarCompositingController::setSelectedTab(int tab) {
    // The value is stored even when out of range. Only a tab index that exists is shown in the
    // page stack, which may also not be built yet.
    setKeyValue(QStringLiteral("selectedTab"), m_selectedTab, tab);
    if (m_pages && tab >= 0 && tab < m_pages->count())
        m_pages->setCurrentIndex(tab);
}

FWTChromaKeyTexture* FWTSidebarCompositingController::keyTexture() const {
    if (m_givenKeyTexture)
        return m_givenKeyTexture;
    // The selected source may change at any time: ask each time.
    m_windowKeyTexture = FWTChromaKeyTexture::forWindow(windowController());
    // Each call asks the window again and replaces the cached texture, so the pointer returned is
    // only good until the next call.
    return m_windowKeyTexture.get();
}

// --- media ---

void FWTSidebarCompositingController::chooseForegroundMedia(QObject* sender) { chooseMedia(sender, true); }
void FWTSidebarCompositingController::chooseBackgroundMedia(QObject* sender) { chooseMedia(sender, false); }

void FWTSidebarCompositingController::chooseMedia(QObject* sender, bool isForegroundMedia) {
    FWTMediaSource* source =
        isForegroundMedia ? static_cast<FWTMediaSource*>(m_foregroundMediaSource.get()) : m_backgroundMediaSource.get();
    FWTMovie* movie = theStopMotionMovie();
    // A null sender returns early, as does a missing movie.
    if (!sender || !source || !movie)
        return;
    const std::shared_ptr<FWTMediaSourceItem> selected = source->selectedMediaItem();
    const QString path = selected ? selected->imagePath() : QString();
    const bool isOriginalDraxoMedia = source->imageSourceType() == FWTMediaSource::InternalFolderSource;

    const UndoGroup step(movie);
    const bool hasTracks = isForegroundMedia ? movie->hasForegroundTracks() : movie->hasBackgroundTracks();
    FWTMovieTrack* current = isForegroundMedia ? movie->selectedForegroundTrack() : movie->selectedBackgroundTrack();
    // The selected path is empty when the browser has no selection.
    bool import = !path.isEmpty();
    if (hasTracks && current) {
        // Example: the track came from a.png. Selecting b.png takes this branch, removes the track
        // under the new undo point and imports b.png. Selecting a.png again, or nothing at all,
        // takes the else branch and only removes the track. A track with no recorded original path
        // is always treated as a replacement.
        if (!path.isEmpty()
            && (current->originalMediaFilePath().isEmpty() || path != current->originalMediaFilePath())) {
            // Replacement: one undo point covers the removal and the import.
            movie->createNewUndoPoint();
            current->removeTrackWithNewUndo(false, false);
        } else {
            // The medium in use chosen again: its removal is the whole step, with its own
            // undo point (a point made before it would be a second, empty step).
            current->removeTrackWithNewUndo(true, true);
            import = false;
        }
        FWTPanelUsage::trackEvent(QStringLiteral("Removed"), side(isForegroundMedia));
    } else if (import) {
        // With no current track, the import alone makes the step and needs its own undo point.
        movie->createNewUndoPoint();
    }
    if (!import)
        return;
    const int16_t result = movie->importMediaFromFilePath(
        path, isForegroundMedia ? ForegroundLayerType : BackgroundLayerType, isOriginalDraxoMedia, false);
    // The usage event is recorded before the result is checked, so failed imports are counted too.
    FWTPanelUsage::trackEvent(QStringLiteral("Added"), side(isForegroundMedia));
    // A nonzero result is an editing error code and is shown through presentError if one is set.
    if (result != 0) {
        if (presentError)
            presentError(FWTEditingErrors::editingErrorWithCode(result));
        return;
    }
    // Only a successful background import can autodetect the key colour. This happens at most once
    // per controller and only while the user default is on. The flag is set even when detection
    // found no colour and beeped.
    if (!isForegroundMedia && !m_didChromaKeyAutodetect
        && platform::UserDefaults::standardUserDefaults().boolForKey(FWTAutodetectChromakeyColorOnceKey)) {
        calculateBestChromaKeyColorHomeUser(nullptr);
        m_didChromaKeyAutodetect = true;
    }
}

void FWTSidebarCompositingController::removeForegroundMedia() {
    FWTMovie* movie = theStopMotionMovie();
    if (movie && movie->hasForegroundTracks() && movie->selectedForegroundTrack()) {
        const UndoGroup step(movie);
        // The undo group wraps a removal that makes its own undo point, so the remove button gives
        // one undo step.
        movie->selectedForegroundTrack()->removeTrackWithNewUndo(true, true);
    }
}

void FWTSidebarCompositingController::removeBackgroundMedia() {
    FWTMovie* movie = theStopMotionMovie();
    if (movie && movie->hasBackgroundTracks() && movie->selectedBackgroundTrack()) {
        const UndoGroup step(movie);
        movie->selectedBackgroundTrack()->removeTrackWithNewUndo(true, true);
    }
}

QString FWTSidebarCompositingController::usedMediaFilePathForMediaSource(FWTMediaSource* source) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return {};
    // Sources other than the two owned ones map to no track and so to an empty path.
    FWTMovieTrack* track = source == m_foregroundMediaSource.get()   ? movie->selectedForegroundTrack()
                           : source == m_backgroundMediaSource.get() ? movie->selectedBackgroundTrack()
                                                                     : nullptr;
    return track ? track->originalMediaFilePath() : QString();
}

void FWTSidebarCompositingController::syncMediaSource(FWTMediaSource* source) {
    const QString path = usedMediaFilePathForMediaSource(source);
    // An empty path, or one with no item in this source, marks nothing. The source still learns
    // whether any medium is in use.
    if (auto item = source->mediaItemForPath(path)) {
        item->setUsedInDocument(true);
        source->refreshMediaItem(item.get());
    }
    source->setHasUsedItem(!path.isEmpty());
}

void FWTSidebarCompositingController::checkMediaSource(FWTMediaSource* source, const QString& oldPath,
                                                       FWTMovieTrack* newTrack) {
    // The item for the medium last in use is unmarked first, so that replacing or removing a track
    // leaves no stale marker.
    if (auto item = source->mediaItemForPath(oldPath)) {
        item->setUsedInDocument(false);
        source->refreshMediaItem(item.get());
    }
    if (!newTrack) {
        source->setHasUsedItem(false);
        return;
    }
    if (auto item = source->mediaItemForPath(newTrack->originalMediaFilePath())) {
        item->setUsedInDocument(true);
        source->refreshMediaItem(item.get());
    }
    source->setHasUsedItem(true);
}

void FWTSidebarCompositingController::selectedTrackChanged(bool foreground) {
    FWTMovie* movie = theStopMotionMovie();
    FWTMovieTrack* track =
        movie ? (foreground ? movie->selectedForegroundTrack() : movie->selectedBackgroundTrack()) : nullptr;
    // The path is remembered per side because the old track may already be gone when this runs, so
    // its path can no longer be read from it.
    QString& oldPath = foreground ? m_foregroundPath : m_backgroundPath;
    checkMediaSource(foreground ? static_cast<FWTMediaSource*>(m_foregroundMediaSource.get())
                                : m_backgroundMediaSource.get(),
                     oldPath, track);
    oldPath = track ? track->originalMediaFilePath() : QString();
    const QString key = foreground ? QStringLiteral("foregroundTrack") : QStringLiteral("backgroundTrack");
    QPointer<FWTMovieTrack>& field = foreground ? m_foregroundTrack : m_backgroundTrack;
    // Change notifications go out only when the track really differs, so observers of
    // foregroundTrack and backgroundTrack are not woken by a mere path refresh.
    if (field != track) {
        willChange(key);
        field = track;
        didChange(key);
    }
}

// --- chroma key ---

bool FWTSidebarCompositingController::calculateBestChromaKeyColor() {
    FWTChromaKeyTexture* texture = keyTexture();
    // No texture, or no colour found, both count as failure, and the key colour is left unchanged.
    const std::optional<imaging::Color> color = texture ? texture->calculateBestChromaKeyColor() : std::nullopt;
    if (!color)
        return false;
    texture->setChromaKeyColor(*color);
    return true;
}

void FWTSidebarCompositingController::calculateBestChromaKeyColorHomeUser(QObject*) {
    // The home-user version also widens range and feather to fixed values. The advanced version
    // below only sets the colour and keeps the user's range and feather.
    if (!calculateBestChromaKeyColor()) {
        if (beep)
            beep();
        return;
    }
    keyTexture()->setChromaKeyingRange(AutodetectRange);
    keyTexture()->setChromaKeyingFeather(AutodetectFeather);
}

void FWTSidebarCompositingController::calculateBestChromaKeyColorAdvanced(QObject*) {
    if (!calculateBestChromaKeyColor() && beep)
        beep();
}

void FWTSidebarCompositingController::userDidPickedColor(const imaging::Color& color) {
    if (FWTChromaKeyTexture* texture = keyTexture())
        texture->setChromaKeyColor(color);
}

void FWTSidebarCompositingController::updatePreviewTextures() {
    FWTMovieDocumentWindowController* wc = windowController();
    FWTCaptureSourceControllerInterface* sources = wc ? wc->captureSourceController() : nullptr;
    // Only a preview texture that is a DXTexture is shown. Any other kind, or none, clears both
    // views.
    DXTexture* texture = sources ? dynamic_cast<DXTexture*>(sources->previewTexture()) : nullptr;
    if (m_solidPreview)
        m_solidPreview->setTexture(texture);
    if (m_alphaPreview)
        m_alphaPreview->setTexture(texture);
}

void FWTSidebarCompositingController::updateColorPicker() {
    updatePreviewTextures();
    FWTMovie* movie = theStopMotionMovie();
    // Keying is on exactly while the movie has background tracks. With no movie it is switched
    // off.
    if (FWTChromaKeyTexture* texture = keyTexture())
        texture->setDoChromaKeying(movie && movie->hasBackgroundTracks());
}

// --- set-up ---

FWTStateArchiving::KeyTable FWTSidebarCompositingController::documentStateKeysDict() const {
    // The document state stores the tab under "Selected Tab", read back into the selectedTab
    // property.
    return {{QStringLiteral("Selected Tab"), QStringLiteral("selectedTab")}};
}

void FWTSidebarCompositingController::setNilValueForKey(const QString& key) {
    if (key == QLatin1String("selectedTab")) {
        // A missing saved tab falls back to the first page rather than being passed to the base
        // class.
        setSelectedTab(0);
        return;
    }
    FWTSidebarCompositingControllerInterface::setNilValueForKey(key);
}

void FWTSidebarCompositingController::bindValues() {
    // Earlier observations are dropped first, so binding twice does not run each handler twice.
    m_observations.clear();
    FWTMovie* movie = theStopMotionMovie();
    if (movie) {
        for (bool foreground : {true, false})
            m_observations.push_back(platform::observe(
                movie,
                foreground ? QStringLiteral("selectedForegroundTrack") : QStringLiteral("selectedBackgroundTrack"), {},
                [this, foreground](const QVariant&, const QVariant&) { selectedTrackChanged(foreground); }));
        // Imports, removals and their undo all change this: keying follows at once.
        m_observations.push_back(platform::observe(movie, QStringLiteral("hasBackgroundTracks"), {},
                                                   [this](const QVariant&, const QVariant&) { updateColorPicker(); }));
        // Runs both sides once by hand to seed the remembered paths, the track properties and the
        // browsers' markers from the movie as it is now. The observers only report later changes.
        selectedTrackChanged(true);
        selectedTrackChanged(false);
    }
    updatePreviewTextures();
    FWTSidebarCompositingControllerInterface::bindValues();
}

void FWTSidebarCompositingController::unbindValues() {
    m_observations.clear();
    // Detaching the live picture from the previews keeps them from showing a source that is no
    // longer bound.
    if (m_solidPreview)
        m_solidPreview->setTexture(static_cast<DXTexture*>(nullptr));
    if (m_alphaPreview)
        m_alphaPreview->setTexture(static_cast<DXTexture*>(nullptr));
    FWTSidebarCompositingControllerInterface::unbindValues();
}

void FWTSidebarCompositingController::registerForNotifications() {
    // Assigning replaces any earlier observation, so repeated registration leaves one handler. A
    // device change brings a new preview texture, and keying is updated for it.
    m_deviceObservation = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTSelectedDeviceDidChange, nullptr, [this](const platform::Notification&) { updateColorPicker(); });
}

void FWTSidebarCompositingController::unregisterForNotifications() { m_deviceObservation.cancel(); }

void FWTSidebarCompositingController::cleanup() {
    // Notifications stop before the media sources are cleaned up, so no handler reaches them half
    // torn down.
    unregisterForNotifications();
    m_backgroundMediaSource->cleanup();
    m_foregroundMediaSource->cleanup();
    FWTSidebarCompositingControllerInterface::cleanup();
}

void FWTSidebarCompositingController::awakeFromNib(QWidget* container) {
    // A null container builds no widgets, so page, preview and tab updates find nothing to touch.
    if (!container)
        return;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("CompositingView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* tabs = new SegmentedControl(view);
    tabs->setObjectName(QStringLiteral("compositingTabs"));
    // Segment order matches the page order added below: 0 is background, 1 is foreground and 2 is
    // chroma key, so a segment index is also a page index.
    tabs->setSegmentCount(3);
    tabs->setLabel(FWTPanelText("Background"), 0);
    tabs->setLabel(FWTPanelText("Foreground"), 1);
    tabs->setLabel(FWTPanelText("Chroma Key"), 2);
    layout->addWidget(tabs, 0, Qt::AlignHCenter);
    m_pages = new QStackedWidget(view);
    m_pages->addWidget(makeMediaPage(m_backgroundMediaSource.get(), false, m_pages));
    m_pages->addWidget(makeMediaPage(m_foregroundMediaSource.get(), true, m_pages));
    m_pages->addWidget(makeChromaKeyPage(m_pages));
    layout->addWidget(m_pages, 1);
    view->setMinimumHeight(460);
    connect(tabs, &SegmentedControl::clicked, this, &FWTSidebarCompositingController::setSelectedTab);
    // Keeps the segments in step when selectedTab changes from code, such as a restored document
    // state, rather than by a click.
    connect(this, &platform::Object::keyChanged, tabs, [this, tabs](const QString& key) {
        if (key == QLatin1String("selectedTab"))
            tabs->setSelectedSegment(m_selectedTab);
    });
    tabs->setSelectedSegment(m_selectedTab);
    m_pages->setCurrentIndex(m_selectedTab);
    if (auto* disclosures = qobject_cast<DXDisclosureContainerView*>(container)) {
        // A disclosure container is emptied and gets this view as its only child. Any other
        // container simply becomes the parent.
        disclosures->removeAllChildViews();
        disclosures->addChildView(view);
        disclosures->updateLayout();
    } else {
        view->setParent(container);
    }
    // Kept so that the destructor can delete the view if it ends up with no parent.
    m_compositingView = view;
    setView(view);
    m_foregroundMediaSource->awakeFromNib();
    m_backgroundMediaSource->awakeFromNib();
}

QWidget* FWTSidebarCompositingController::makeMediaPage(FWTMediaSource* source, bool foreground, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* popup = new QComboBox(page);
    popup->setObjectName(foreground ? QStringLiteral("foregroundFolders") : QStringLiteral("backgroundFolders"));
    layout->addWidget(popup);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* browser = new DXImageBrowserView;
    browser->setObjectName(foreground ? QStringLiteral("foregroundBrowser") : QStringLiteral("backgroundBrowser"));
    scroll->setWidget(browser);
    layout->addWidget(scroll, 1);
    auto* size = new QSlider(Qt::Horizontal, page);
    size->setObjectName(QStringLiteral("thumbnailSizeSlider"));
    size->setRange(20, 100);
    size->setValue(50);
    // The slider's valueChanged is connected only after its value is set, so the browser's
    // starting scale of 50 is set directly. The slider runs from 20 to 100.
    browser->setCellSizeScaleFactor(50);
    connect(size, &QSlider::valueChanged, browser,
            [browser](int value) { browser->setCellSizeScaleFactor(float(value)); });
    layout->addWidget(size);
    auto* button = new QPushButton(page);
    button->setObjectName(foreground ? QStringLiteral("setForegroundButton") : QStringLiteral("setBackgroundButton"));
    layout->addWidget(button);
    connect(source, &FWTMediaSource::automaticButtonTitleChanged, button, &QPushButton::setText);
    connect(source, &FWTMediaSource::buttonEnabledChanged, button, &QWidget::setEnabled);
    connect(button, &QPushButton::clicked, this, [this, button, foreground] { chooseMedia(button, foreground); });
    source->setImageBrowser(browser);
    source->setMediaSourcePopup(popup);
    // The source's signals report only later changes, so the button's text and enabled state are
    // seeded from it here.
    button->setText(source->automaticButtonTitle());
    button->setEnabled(source->buttonEnabled());
    return page;
}

QWidget* FWTSidebarCompositingController::makeChromaKeyPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* detect = new QPushButton(FWTPanelText("Detect Key Color"), page);
    detect->setObjectName(QStringLiteral("detectKeyColorButton"));
    connect(detect, &QPushButton::clicked, this, [this] { calculateBestChromaKeyColorHomeUser(nullptr); });
    layout->addWidget(new QLabel(
        FWTPanelText("The key colour becomes transparent in the live picture while a background is set."), page));
    // Item 0 is the label just added, so it is the label that wraps.
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);
    layout->addWidget(detect);
    // The live picture opaque with an eyedropper, and over a checkerboard to show the key.
    m_solidPreview = new FWTTextureViewColorPicker(page);
    m_solidPreview->setObjectName(QStringLiteral("solidPreview"));
    m_solidPreview->setShowOpaqueTexture(true);
    m_solidPreview->setOverrideTextureVisibility(true);
    // Clicking a colour in the opaque preview makes it the key colour of the current key texture.
    m_solidPreview->setColorPickerDelegate([this](const imaging::Color& color) { userDidPickedColor(color); });
    m_solidPreview->setMinimumHeight(120);
    m_alphaPreview = new DXOpenGLTextureView(page);
    m_alphaPreview->setObjectName(QStringLiteral("alphaPreview"));
    m_alphaPreview->setShowCheckerboard(true);
    m_alphaPreview->setMinimumHeight(120);
    layout->addWidget(new QLabel(FWTPanelText("Click the colour to key out:"), page));
    layout->addWidget(m_solidPreview);
    layout->addWidget(m_alphaPreview);
    layout->addStretch(1);
    return page;
}
