/*
 * Builds the soundtrack panel (a load button and a gear menu) around the movie's first track of
 * role 5 and keeps both titled after it. Loading goes through a file chooser (the open panel
 * unless one is set) into importFromPath, creating the track when there is none; removal uses the
 * track's own undo. Every change ends in updateHasSoundTracks, which re-reads the cached track
 * inside willChange/didChange and retitles the controls. The role-5 edited notification calls it
 * too, so undo and redo reach the panel. viewDidLoad must follow makeView, since it attaches the
 * menu built there.
 */
#include "FWTSoundtrackController.h"

#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMovieTrack.h"

#include "DXTracker.h"
#include "FWTEditingErrors.h"

#include "Document.h"
#include "LocalizedString.h"
#include "MenuItem.h"
#include "NotificationCenter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// Role number of the soundtrack; it also names the edited notification the panel observes.
constexpr uint32_t SoundRole = 5;

// Looks up a key in the FWTDocument strings table.
QString documentString(const QString& key) { return platform::localizedString(QStringLiteral("FWTDocument"), key); }

} // namespace

FWTSoundtrackController::FWTSoundtrackController(QObject* parent)
    : FWTSoundtrackControllerInterface(QStringLiteral("SidebarOptionsSoundtrack"), parent) {}

FWTSoundtrackController::~FWTSoundtrackController() {
    m_soundTrack.clear();
    // Removes the notification callback, which captures this, before the object goes away.
    unregisterForNotifications();
}

FWTStateArchiving::KeyTable FWTSoundtrackController::documentStateKeysDict() const {
    // Archives the panel's expanded state under the key "View Expanded".
    return {{QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

FWTMovie* FWTSoundtrackController::theStopMotionMovie() const {
    return windowController() ? windowController()->theStopMotionMovie() : nullptr;
}

FWTMovieTrack* FWTSoundtrackController::movieSoundTrack() const {
    FWTMovie* movie = theStopMotionMovie();
    return movie ? movie->firstTrackForRole(SoundRole) : nullptr;
}

bool FWTSoundtrackController::hasSoundTrack() const {
    const FWTMovieTrack* track = movieSoundTrack();
    // A track object without an underlying track counts as no soundtrack.
    return track && track->theTrack();
}

QString FWTSoundtrackController::loadButtonTitle() const {
    return documentString(hasSoundTrack() ? QStringLiteral("Replace…") : QStringLiteral("Load…"));
}

std::unique_ptr<QWidget> FWTSoundtrackController::makeView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("SidebarOptionsSoundtrack"));
    auto* layout = new QHBoxLayout(view.get());
    layout->setContentsMargins(8, 4, 8, 4);
    m_loadButton = new QPushButton(view.get());
    m_loadButton->setObjectName(QStringLiteral("loadButton"));
    // Each lambda passes a sender only to fit the slot signature; the slots ignore it.
    QObject::connect(m_loadButton, &QPushButton::clicked, this, [this] { loadSoundTrack(m_loadButton); });
    m_actionButton = new QToolButton(view.get());
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setText(QStringLiteral("⚙"));
    m_actionButton->setPopupMode(QToolButton::InstantPopup);
    m_actionMenu = new QMenu(m_actionButton);
    QAction* load = m_actionMenu->addAction(documentString(QStringLiteral("Load File…")));
    // Tags are stored as action data, so updateTitles and validation find the items by tag without
    // keeping pointers to them.
    load->setData(LoadMenuTag);
    QObject::connect(load, &QAction::triggered, this, [this] { loadSoundTrack(m_actionMenu); });
    QAction* remove = m_actionMenu->addAction(documentString(QStringLiteral("Remove")));
    remove->setData(RemoveMenuTag);
    QObject::connect(remove, &QAction::triggered, this, [this] { removeSoundTrack(m_actionMenu); });
    // The menu's items follow the soundtrack each time it opens.
    QObject::connect(m_actionMenu, &QMenu::aboutToShow, this, [this] { updateTitles(); });
    layout->addWidget(m_loadButton);
    layout->addStretch();
    layout->addWidget(m_actionButton);
    return view;
}

void FWTSoundtrackController::viewDidLoad() {
    // The menu exists once makeView has run; observing starts only now, and the first refresh sets
    // the initial titles.
    m_actionButton->setMenu(m_actionMenu);
    registerForNotifications();
    updateHasSoundTracks();
}

void FWTSoundtrackController::registerForNotifications() {
    FWTSoundtrackControllerInterface::registerForNotifications();
    // The base class is called every time, but the observer is added only once, so a second call
    // adds no duplicate callback.
    if (m_observing)
        return;
    m_observing = true;
    // The name is the role's string followed by " edited", the notification a role-5 track edit
    // posts.
    const QString edited = QStringLiteral("%1 edited").arg(FWTMovieTrack::stringForRole(SoundRole));
    platform::NotificationCenter::defaultCenter().addObserver(
        this, edited, nullptr, [this](const platform::Notification&) { updateHasSoundTracks(); });
}

void FWTSoundtrackController::unregisterForNotifications() {
    if (m_observing) {
        m_observing = false;
        // Drops every observation registered for this object in the default center.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    }
    FWTSoundtrackControllerInterface::unregisterForNotifications();
}

void FWTSoundtrackController::updateHasSoundTracks() {
    // Bracketing the change lets observers of hasSoundTrack, and of loadButtonTitle which depends
    // on it, re-read both.
    willChange(QStringLiteral("hasSoundTrack"));
    m_soundTrack = movieSoundTrack();
    didChange(QStringLiteral("hasSoundTrack"));
    updateTitles();
}

void FWTSoundtrackController::updateTitles() {
    const bool has = hasSoundTrack();
    if (m_loadButton)
        m_loadButton->setText(loadButtonTitle());
    if (m_actionMenu) {
        for (QAction* action : m_actionMenu->actions()) {
            if (action->data().toInt() == LoadMenuTag)
                action->setText(documentString(has ? QStringLiteral("Replace…") : QStringLiteral("Load File…")));
            else if (action->data().toInt() == RemoveMenuTag)
                action->setEnabled(has);
        }
    }
}

void FWTSoundtrackController::loadSoundTrack(QObject*) {
    QWidget* parent = windowController() ? windowController()->window() : nullptr;
    const QString path =
        m_fileChooser ? m_fileChooser(parent) : QFileDialog::getOpenFileName(parent, QString(), QString(), QString());
    if (!path.isEmpty())
        loadSoundFileFromPath(path);
}

void FWTSoundtrackController::loadSoundFileFromPath(const QString& path) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return;
    FWTMovieTrack* track = movieSoundTrack();
    if (!track)
        track = movie->createTrackForRole(SoundRole, moviekit::MediaType::Sound, false);
    if (!track)
        return;
    // A non-zero result is turned into an editing error and presented on the document; usage is
    // recorded only on success.
    const int16_t result = track->importFromPath(path, true);
    if (result != 0) {
        if (windowController() && windowController()->document())
            windowController()->document()->presentError(FWTEditingErrors::editingErrorWithCode(result));
    } else {
        recordUsage(QStringLiteral("Added"));
    }
    // Refreshed on both paths, since a track may have been created even when the import failed.
    updateHasSoundTracks();
}

void FWTSoundtrackController::removeSoundTrack(QObject*) {
    FWTMovieTrack* track = movieSoundTrack();
    if (!track)
        return;
    // Removed with a new undo point; undoing it posts the edited notification that refreshes the
    // panel.
    track->removeTrackWithNewUndo(true, true);
    recordUsage(QStringLiteral("Removed"));
    updateHasSoundTracks();
}

void FWTSoundtrackController::recordUsage(const QString& action) {
    if (m_usageRecorder)
        m_usageRecorder(action, QStringLiteral("Audio"));
    else
        DXTracker::sharedTracker().trackEvent(action, QStringLiteral("Audio"));
}

bool FWTSoundtrackController::validateMenuItem(platform::MenuItem* item) {
    // The window is key when its top-level window is active, unless an injected function answers
    // instead.
    const bool isKey = m_windowIsKey ? m_windowIsKey()
                                     : (windowController() && windowController()->window()
                                        && windowController()->window()->isActiveWindow());
    if (!isKey)
        return true;
    if (item->tag() == RemoveMenuTag)
        return hasSoundTrack();
    if (item->tag() == LoadMenuTag) {
        // The item is retitled in place as well as enabled, matching updateTitles' wording.
        item->setTitle(documentString(hasSoundTrack() ? QStringLiteral("Replace…") : QStringLiteral("Load File…")));
        return true;
    }
    return true;
}
