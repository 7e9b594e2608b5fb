/*
 * Keeps the sorted list of capture sources made by a registry, tracks which source and device is
 * selected, builds the "Source" menu from each source's device list, and saves the selection to
 * user defaults and to document state. The constructor creates and sorts the sources, subscribes
 * to source and timelapse notifications, and builds the menu entries. Notifications from sources
 * rebuild the entries and can trigger a fallback selection. A user choice runs
 * selectDeviceWithName, then selectSource, then setSelectedSource, which posts will/did
 * notifications and property changes. Preview observers are kept here and moved onto whichever
 * texture the selected source exposes. cleanup must run before the sources go away; the destructor
 * calls it if nobody did.
 */
#include "FWTCaptureSourceController.h"

#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSessionStack.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceHost.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTTimelapseController.h"

#include "Bundle.h"
#include "DXLog.h"
#include "Dispatch.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "Menu.h"
#include "MenuItem.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

FWTCaptureSourceHost::~FWTCaptureSourceHost() = default;

namespace {
// The English text is both the lookup key in the "FWTSource" table and the fallback, so a missing
// translation shows the English text.
QString sourceText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTSource"), key, key);
}
// Turns a bool into text for the %s fields of log messages.
const char* yesNo(bool value) { return value ? "YES" : "NO"; }
} // namespace

// A null clock becomes the system clock and a null registry becomes the shared one. The sources
// must exist before updateDeviceMenu runs, because the menu entries are built from their device
// lists.
FWTCaptureSourceController::FWTCaptureSourceController(FWTCaptureSourceHost* host, FWTCaptureSourceRegistry* registry,
                                                       std::shared_ptr<FWTCaptureClock> clock)
    : m_host(host), m_clock(clock ? std::move(clock) : FWTCaptureClock::system()),
      m_sessionStack(std::make_unique<FWTCaptureSessionStack>()) {
    // Any change to the stack's active session is re-announced as a change of "runningSession", so
    // observers of that key follow the stack.
    m_activeSessionObservation =
        platform::observe(m_sessionStack.get(), QStringLiteral("activeSession"), platform::ObservingOption::New,
                          [this](const platform::Change&) { announce(QStringLiteral("runningSession")); });
    // Each created source gets this controller as its capture delegate.
    registerSources(registry ? *registry : FWTCaptureSourceRegistry::shared());
    registerForNotifications();
    updateDeviceMenu();
}

// cleanup is idempotent, but skipping it here avoids a second teardown. The observation is dropped
// before the session stack it watches, so its callback cannot run against a stack that is being
// destroyed.
FWTCaptureSourceController::~FWTCaptureSourceController() {
    if (!m_cleanedUp)
        cleanup();
    m_activeSessionObservation = {};
    m_sessionStack.reset(); // pending sessions are dropped
    m_selectedSource = nullptr;
    m_lastSelectedSource = nullptr;
    m_menuEntries.clear();
    m_deviceMenu.reset();
    m_sources.clear();
}

// stable_sort keeps registry order among sources with equal sortOrder. For example, sort orders 2,
// 1, 1 become 1, 1, 2, and the two 1s stay in the order the registry gave them. Every source then
// shares the controller's clock.
void FWTCaptureSourceController::registerSources(FWTCaptureSourceRegistry& registry) {
    m_sources = registry.createSourcesWithCaptureDelegate(this);
    std::stable_sort(m_sources.begin(), m_sources.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    for (auto& source : m_sources)
        source->setClock(m_clock);
}

// Every observer is registered with this as its token, so unregisterForNotifications removes all
// of them with one call. A nullptr object means any sender. Timelapse changes only rebuild the
// menu, because the entries are disabled while a timelapse runs.
void FWTCaptureSourceController::registerForNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTCaptureSourceDevicesDidChangeNotification, nullptr,
                       [this](const platform::Notification& n) { devicesDidChange(n.object); });
    center.addObserver(this, FWTCaptureSourceSelectedDeviceDidChangeNotification, nullptr,
                       [this](const platform::Notification& n) { deviceSelectionDidChange(n.object); });
    center.addObserver(this, FWTCaptureSourceDeviceAccessDeniedNotification, nullptr,
                       [this](const platform::Notification& n) { deviceAccessDeniedChange(n.object); });
    center.addObserver(this, FWTTimelapseControllerDidChangeTimelapsRunningNotification, nullptr,
                       [this](const platform::Notification&) { updateDeviceMenu(); });
}

void FWTCaptureSourceController::unregisterForNotifications() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// m_cleanedUp makes repeated calls harmless. The order matters: notifications stop first so no
// menu rebuild runs during teardown. Observers are detached while a source is still selected,
// because previewTexture() returns null once setSelectedSource(nullptr) has run.
void FWTCaptureSourceController::cleanup() {
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    unregisterForNotifications();
    if (m_selectedSource)
        m_selectedSource->deselectDeviceName(m_selectedSource->selectedDeviceName());
    detachObservers(previewTexture());
    setSelectedSource(nullptr);
    for (auto& source : m_sources) {
        // Threads that deliver frames take the source lock for every frame: they are stopped
        // before the lock is taken, never joined while it is held.
        source->prepareCleanup();
        // The delegate is cleared only if it still points here, and only while the source lock is
        // held, so a frame thread holding the lock does not see it change halfway through a frame.
        std::lock_guard lock(source->sourceLock());
        if (source->captureDelegate() == this)
            source->setCaptureDelegate(nullptr);
        source->cleanup();
    }
}

FWTCaptureSource* FWTCaptureSourceController::lastSelectedSource() const { return m_lastSelectedSource.data(); }

QObject* FWTCaptureSourceController::selectedSourceObject() const { return m_selectedSource; }

// Linear search in sorted order. An empty name returns null at once, and with duplicate names the
// first match wins.
FWTCaptureSource* FWTCaptureSourceController::sourceForName(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (const auto& source : m_sources) {
        if (source->name() == name)
            return source.get();
    }
    return nullptr;
}

// Setting the same source does nothing and posts nothing. Otherwise the will-notification and
// willChange come before the pointer changes, and didChange and the did-notification come after
// it.
void FWTCaptureSourceController::setSelectedSource(FWTCaptureSource* source) {
    if (source == m_selectedSource)
        return;
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTSelectedSourceWillChangeNotification, this);
    willChange(QStringLiteral("selectedSource"));
    // The previous source is remembered only when it is non-null. So after a switch to null and
    // back, m_lastSelectedSource still names the source used before the null selection.
    // deviceAccessDeniedChange falls back to it.
    if (m_selectedSource)
        m_lastSelectedSource = m_selectedSource;
    m_selectedSource = source;
    didChange(QStringLiteral("selectedSource"));
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTSelectedSourceDidChangeNotification, this);
}

bool FWTCaptureSourceController::selectSource(FWTCaptureSource* source) {
    // While recording or capturing, the call returns false before touching anything, so the caller
    // can treat the switch as refused with no side effects.
    if (isLiveRecording() || isCapturing() || isCapturingPreview()) {
        DXLog("Cannot switch source because device is recording isLiveRecording: %s isCapturing: %s "
              "isCapturingPreview: %s.",
              yesNo(isLiveRecording()), yesNo(isCapturing()), yesNo(isCapturingPreview()));
        return false;
    }
    // The old device is released only when the source really changes. Selecting the same source
    // again keeps its device open.
    if (m_selectedSource && source != m_selectedSource)
        m_selectedSource->deselectDeviceName(m_selectedSource->selectedDeviceName());
    detachObservers(previewTexture());
    // Live-recording mode is turned off around the switch so the old source is unprepared. Turning
    // it back on prepares the new source, or schedules the mode off if the new source cannot
    // record. Neither call is skipped by isLiveRecording(), because that was already checked
    // above.
    const bool recordingMode = m_isLiveRecordingMode;
    if (recordingMode)
        setIsLiveRecordingMode(false);
    setSelectedSource(source);
    if (recordingMode)
        setIsLiveRecordingMode(true); // prepares the new source, or falls back
    // When the new source has no texture, the observers stay in the list but are not notified. A
    // later selection attaches them.
    if (FWTCapturePreviewTexture* texture = previewTexture()) {
        attachObservers(texture);
        for (FWTPreviewTextureObserver* observer : m_previewObservers)
            observer->textureDidChange(texture);
    }
    return true;
}

void FWTCaptureSourceController::selectDeviceWithName(const QString& deviceName, FWTCaptureSource* source) {
    // Only a null name is refused here. An empty but non-null name is passed on to the source.
    if (deviceName.isNull() || !source) {
        DXLog("Device Name (%@) or Source Name (%@) are nil.", deviceName, source ? source->name() : QString());
        return;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // Will and Did are always posted as a pair, even when the switch is refused, so listeners that
    // react to Will also get a Did.
    center.postNotificationName(FWTSelectedDeviceWillChangeNotification, this);
    // A refused switch is refused whole: the new source must not open its device, nothing
    // is saved and nobody hears of a change.
    if (!selectSource(source)) {
        center.postNotificationName(FWTSelectedDeviceDidChangeNotification, this);
        return;
    }
    source->selectDeviceWithName(deviceName);
    // saveToUserDefaults writes nothing if the source ended up with an empty device name.
    saveToUserDefaults();
    center.postNotificationName(FWTSelectedDeviceDidChangeNotification, this);
    // trackEvent is an optional hook; when it is unset, nothing is reported.
    if (FWTCaptureServices::shared().trackEvent)
        FWTCaptureServices::shared().trackEvent(QStringLiteral("SelectedSource"), source->selectedDeviceModel());
}

QString FWTCaptureSourceController::selectedDeviceName() const {
    return m_selectedSource ? m_selectedSource->selectedDeviceName() : QString();
}

void FWTCaptureSourceController::selectDeviceFromMenuEntry(const FWTDeviceMenuEntry& entry) {
    // Separators and help entries are ignored here.
    if (entry.kind != FWTDeviceMenuEntry::Kind::Device)
        return;
    FWTCaptureSource* source = entry.source;
    // Choosing the entry that is already checked does nothing, so the device is not reopened and
    // nothing is saved or posted. A null source falls through to selectDeviceWithName, which logs
    // it and returns.
    if (source && source == m_selectedSource && entry.deviceName == selectedDeviceName())
        return;
    selectDeviceWithName(entry.deviceName, source);
}

void FWTCaptureSourceController::selectDeviceFromMenu(QObject* sender) {
    auto* item = qobject_cast<platform::MenuItem*>(sender);
    if (!item)
        return;
    FWTDeviceMenuEntry entry;
    // A sender that is not a source casts to null, and selectDeviceWithName then rejects the
    // choice.
    entry.source = qobject_cast<FWTCaptureSource*>(platform::objectFromValue(item->representedObject()));
    // The device's own name travels in the item's data: the title may carry a "(loading…)"
    // suffix or mnemonic ampersands.
    entry.deviceName = item->data().toString();
    selectDeviceFromMenuEntry(entry);
}

void FWTCaptureSourceController::restoreDefaultSource() {
    // With three entries, index 1 is taken; with a single entry, index 0. The chosen entry still
    // goes through the kind check, so if it is a separator or help entry, nothing is selected.
    std::vector<const FWTDeviceMenuEntry*> items;
    for (const auto& entry : m_menuEntries)
        items.push_back(&entry);
    if (items.empty())
        return;
    // Item 0 is the placeholder "None": the first real device wins when there is one.
    selectDeviceFromMenuEntry(*items[items.size() >= 2 ? 1 : 0]);
}

void FWTCaptureSourceController::restoreDeviceSelectionWithSourceName(const QString& sourceName,
                                                                      const QString& deviceName) {
    // An empty source name means there is nothing to restore. The retry flag is cleared so no
    // pending retry falls back later.
    if (sourceName.isEmpty()) {
        m_retryRestore = false;
        return;
    }
    FWTCaptureSource* source = sourceForName(sourceName);
    const QStringList devices = source ? source->deviceNames() : QStringList();
    // A null device name never matches. devicesDidChange passes QString(), so from there this
    // always goes to the retry or fallback path.
    if (source && !deviceName.isNull() && devices.contains(deviceName)) {
        selectDeviceWithName(deviceName, source);
        m_retryRestore = false;
        return;
    }
    // m_retryRestore being set means this is the delayed second attempt, so a second failure gives
    // up and uses the default source.
    if (m_retryRestore) {
        // Logging is gated by the sDomainLevel[3] level, as in the other diagnostic messages
        // below.
        if (sDomainLevel[3] >= 3)
            DXLog("%s - Still unable to restore selected device %@, using the default source", __func__, deviceName);
        m_retryRestore = false;
        restoreDefaultSource();
        return;
    }
    // Only this source name gets one retry after 500 ms with the same names. Any other source
    // falls back at once.
    if (source && source->name() == QLatin1String("FWTDigitalStillCameraSource")) {
        if (sDomainLevel[3] >= 3)
            DXLog("%s - Waiting for DSLR to become ready ...", __func__);
        m_retryRestore = true;
        // The lambda copies both names, so the retry does not depend on the caller's strings.
        platform::dispatchAfter(std::chrono::milliseconds(500), this, [this, sourceName, deviceName] {
            restoreDeviceSelectionWithSourceName(sourceName, deviceName);
        });
        return;
    }
    if (sDomainLevel[3] >= 3)
        DXLog("%s - Unable to restore selected device %@ it's not in the source %@ device list %@\nFallback and use "
              "default Source ...",
              __func__, deviceName, sourceName, devices.join(QStringLiteral(", ")));
    restoreDefaultSource();
    m_retryRestore = false;
}

// --- the "Source" menu ---------------------------------------------------------------------

void FWTCaptureSourceController::updateDeviceMenu() {
    // With no sources, the entries and the menu are left as they were, and no will/did
    // notifications are posted.
    if (m_sources.empty()) {
        DXLog("No Capture sources installed");
        return;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(FWTDeviceMenuWillUpdateNotification, this);
    // Entries are rebuilt from scratch, in sorted source order and then each source's own device
    // order.
    m_menuEntries.clear();

    const bool runningSomewhere = FWTTimelapseController::isTimelapseRunningSomewhere();
    const QString timelapseDevice =
        runningSomewhere ? FWTTimelapseController::getTimelapseDeviceNameFromSomewhere() : QString();
    // Without a host, there is no own timelapse, so runningHere is false.
    FWTTimelapseController* ownTimelapse = m_host ? m_host->timelapseController() : nullptr;
    const bool runningHere = ownTimelapse && ownTimelapse->isTimeLapseRunning();
    const QString loadingFormat = sourceText("%@ (loading…)");

    for (const auto& source : m_sources) {
        for (const QString& device : source->deviceNames()) {
            FWTDeviceMenuEntry entry;
            entry.title = device;
            entry.deviceName = device;
            entry.source = source.get();
            // Precedence: a timelapse here or live recording disables every device. Next, the
            // source's own refusal applies. Next, a timelapse elsewhere disables only the device
            // it uses. Only the last branch checks readiness and business.
            if (runningHere || isLiveRecording()) {
                entry.enabled = false;
            } else if (!source->canSelectDeviceWithName(device)) {
                entry.enabled = false;
            } else if (runningSomewhere && !timelapseDevice.isNull()) {
                entry.enabled = device != timelapseDevice;
            } else {
                const bool ready = source->isDeviceWithNameReady(device);
                entry.enabled = ready && !source->isDeviceWithNameBusy(device);
                if (!ready)
                    entry.title = QString(loadingFormat).replace(QStringLiteral("%@"), device);
            }
            // Only the selected source's current device is checked, so at most one entry per
            // source can be checked.
            entry.checked = source.get() == m_selectedSource && device == source->selectedDeviceName();
            m_menuEntries.push_back(entry);
        }
    }
    for (const auto& source : m_sources) {
        // For each source with this name that has no devices, a separator and a help item are
        // appended. This happens only when some other entry already exists, so an otherwise empty
        // menu gets no help item.
        if (source->name() == QLatin1String("FWTOCPCaptureSource") && !source->hasDevices() && !m_menuEntries.empty()) {
            FWTDeviceMenuEntry separator;
            separator.kind = FWTDeviceMenuEntry::Kind::Separator;
            m_menuEntries.push_back(separator);
            FWTDeviceMenuEntry help;
            help.kind = FWTDeviceMenuEntry::Kind::RemoteCameraHelp;
            help.title = sourceText("Remote Camera…");
            m_menuEntries.push_back(help);
        }
    }
    // Does nothing until deviceMenu() has created the widget.
    rebuildMenuWidget();
    center.postNotificationName(FWTDeviceMenuDidUpdateNotification, this);
}

platform::Menu* FWTCaptureSourceController::deviceMenu() {
    // The menu is created lazily, and only when a widget QApplication is running. Under a plain
    // QCoreApplication this returns null and the entries stay data only.
    if (!m_deviceMenu && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_deviceMenu = std::make_unique<platform::Menu>(sourceText("Source"));
        rebuildMenuWidget();
    }
    return m_deviceMenu.get();
}

void FWTCaptureSourceController::rebuildMenuWidget() {
    if (!m_deviceMenu)
        return;
    // Updates are paused so the menu is not repainted while it is half rebuilt.
    m_deviceMenu->setUpdatesEnabled(false);
    // Later, not now: the item whose action is running may be among them.
    for (platform::MenuItem* item : m_deviceMenu->items()) {
        m_deviceMenu->removeItem(item);
        item->deleteLater();
    }
    for (const FWTDeviceMenuEntry& entry : m_menuEntries) {
        if (entry.kind == FWTDeviceMenuEntry::Kind::Separator) {
            m_deviceMenu->addSeparatorItem();
            continue;
        }
        const bool help = entry.kind == FWTDeviceMenuEntry::Kind::RemoteCameraHelp;
        // Each item targets this controller with the action named by its selector string, so the
        // choice reaches selectDeviceFromMenu or showRemoteCameraHelp.
        auto* item = new platform::MenuItem(
            entry.title, help ? QStringLiteral("showRemoteCameraHelp:") : QStringLiteral("selectDeviceFromMenu:"),
            m_deviceMenu.get());
        item->setTarget(this);
        item->setAutoenables(false);
        // Help items get no source, data, icon or state; only device items carry the values that
        // selectDeviceFromMenu reads back.
        if (!help) {
            item->setRepresentedObject(QVariant::fromValue<QObject*>(entry.source.data()));
            item->setData(entry.deviceName);
            item->setIcon(entry.source ? entry.source->icon() : QIcon());
            item->setEnabled(entry.enabled);
            item->setState(entry.checked ? platform::MenuItem::State::On : platform::MenuItem::State::Off);
        }
        m_deviceMenu->addItem(item);
    }
    m_deviceMenu->setUpdatesEnabled(true);
}

void FWTCaptureSourceController::showRemoteCameraHelp(QObject*) {
    // The path comes from the localized table, so a translation can point to its own help page.
    // The default is relative to the main bundle's resources.
    const QString help = platform::localizedString(QStringLiteral("FWTSource"), QStringLiteral("RemoteCameraHelpURL"),
                                                   QStringLiteral("help/index.html#remote_camera"));
    const QString path = platform::Bundle::mainBundle()->resourcePath() + QLatin1Char('/') + help;
    // A failure to open is only logged.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        DXLog("Could not open help book: %@", path);
    // The menu is rebuilt even after a failure.
    updateDeviceMenu();
}

// --- reactions to sources ------------------------------------------------------------------

void FWTCaptureSourceController::devicesDidChange(QObject*) {
    // The menu is rebuilt first: the fallback comes from it, and the old one may still list the
    // device that went away.
    updateDeviceMenu();
    // Runs when the selected source has lost its device. The null device name sends the restore to
    // the retry or default path, and the second rebuild shows the new checkmark.
    if (m_selectedSource && m_selectedSource->selectedDeviceName().isEmpty()) {
        restoreDeviceSelectionWithSourceName(m_selectedSource->name(), QString());
        updateDeviceMenu();
    }
}

void FWTCaptureSourceController::deviceSelectionDidChange(QObject* sender) {
    // Changes from sources other than the selected one are ignored, because only its entries carry
    // the checkmark being changed.
    if (sender && sender == m_selectedSource)
        updateDeviceMenu();
}

void FWTCaptureSourceController::deviceAccessDeniedChange(QObject* sender) {
    // Only a denial on the selected source matters.
    if (!sender || sender != m_selectedSource)
        return;
    // The choice reverts to the previously selected source and whatever device it reports. If that
    // name is null, selectDeviceWithName logs and returns, and only the menu is rebuilt.
    if (FWTCaptureSource* last = m_lastSelectedSource)
        selectDeviceWithName(last->selectedDeviceName(), last);
    updateDeviceMenu();
}

// --- preview -------------------------------------------------------------------------------

FWTCapturePreviewTexture* FWTCaptureSourceController::previewTexture() const {
    // Follows the selected source, so it changes whenever the selection changes.
    return m_selectedSource ? m_selectedSource->previewTexture() : nullptr;
}

QObject* FWTCaptureSourceController::previewTextureObject() const { return previewTexture(); }

// The whole observer list is added to one texture. selectSource pairs this with detachObservers on
// the old texture, so each observer watches at most the current one.
void FWTCaptureSourceController::attachObservers(FWTCapturePreviewTexture* texture) {
    if (!texture)
        return;
    for (FWTPreviewTextureObserver* observer : m_previewObservers)
        texture->addObserver(observer);
}

void FWTCaptureSourceController::detachObservers(FWTCapturePreviewTexture* texture) {
    if (!texture)
        return;
    for (FWTPreviewTextureObserver* observer : m_previewObservers)
        texture->removeObserver(observer);
}

// The observer is kept even when no texture exists yet, so selectSource attaches it later. The log
// fires only when the source claims a texture but returns none. Adding the same observer twice
// stores it twice.
void FWTCaptureSourceController::addPreviewObserver(FWTPreviewTextureObserver* observer) {
    if (!observer)
        return;
    m_previewObservers.push_back(observer);
    if (FWTCapturePreviewTexture* texture = previewTexture())
        texture->addObserver(observer);
    else if (m_selectedSource && m_selectedSource->hasPreviewTexture())
        DXLog("Cannot register observer for preview texture of source: %@", m_selectedSource->name());
}

void FWTCaptureSourceController::removePreviewObserver(FWTPreviewTextureObserver* observer) {
    // std::erase removes every copy, including duplicates added twice.
    std::erase(m_previewObservers, observer);
    if (FWTCapturePreviewTexture* texture = previewTexture())
        texture->removeObserver(observer);
}

void FWTCaptureSourceController::updatePreviews() {
    if (m_selectedSource)
        m_selectedSource->updatePreview();
}

// Only sources that support and can pause live preview are asked. Each request gets its own
// completion, which copies the pause flag and the source name.
void FWTCaptureSourceController::setAllLivePreviewsToPaused(bool pause) {
    for (const auto& source : m_sources) {
        if (!source->isLivePreviewSupported() || !source->canPauseLivePreview())
            continue;
        const QString sourceName = source->name();
        auto completion = [pause, sourceName](int state, const platform::Error& error) {
            // Only a reported error state with a non-null error is logged, and only at
            // sDomainLevel[3] of 1 or higher.
            if (state == FWTLivePreviewStateError && !error.isNull() && sDomainLevel[3] >= 1)
                DXLog(pause ? "%s - ERROR: Could not pause Preview -> %@ (source: %@)"
                            : "%s - ERROR: Could not resume Preview -> %@ (source: %@)",
                      "setAllLivePreviewsToPaused", error.localizedDescription(), sourceName);
        };
        if (pause)
            source->requestPauseLivePreviewWithCompletionHandler(completion);
        else
            source->requestResumeLivePreviewWithCompletionHandler(completion);
    }
}

// --- persistence ---------------------------------------------------------------------------

void FWTCaptureSourceController::restoreFromUserDefaults() {
    // An existing selection with a device wins over the saved one.
    if (m_selectedSource && !selectedDeviceName().isEmpty())
        return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString sourceName = defaults.stringForKey(FWTCaptureSourceSelectionKey);
    QString deviceName = defaults.stringForKey(FWTCaptureSourceDeviceSelectionKey);
    // Every source restores its own saved settings before the selection is made, so the chosen
    // source starts with them.
    for (auto& source : m_sources)
        source->restoreFromUserDefaults();
    FWTCaptureSource* source = sourceForName(sourceName);
    // An unknown or empty saved source name falls back to the default.
    if (!source) {
        restoreDefaultSource();
        return;
    }
    // An empty saved device means the source's first device. For example, saved ("X", "") with
    // devices ["A", "B"] restores "A". A source with no devices falls back to the default.
    if (deviceName.isEmpty() && !source->deviceNames().isEmpty())
        deviceName = source->deviceNames().first();
    if (!deviceName.isEmpty())
        restoreDeviceSelectionWithSourceName(sourceName, deviceName);
    else
        restoreDefaultSource();
}

void FWTCaptureSourceController::saveToUserDefaults() {
    // Without a selected device nothing is saved, so the last good selection in defaults stays.
    if (!m_selectedSource || m_selectedSource->selectedDeviceName().isEmpty())
        return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(m_selectedSource->name(), FWTCaptureSourceSelectionKey);
    defaults.setObject(m_selectedSource->selectedDeviceName(), FWTCaptureSourceDeviceSelectionKey);
    m_selectedSource->saveToUserDefaults();
}

// Missing keys read as empty strings. An empty source name makes
// restoreDeviceSelectionWithSourceName only clear the retry flag.
void FWTCaptureSourceController::restoreFromDocumentStateDict(const QVariantMap& dict) {
    for (auto& source : m_sources)
        source->restoreFromUserDefaults();
    restoreDeviceSelectionWithSourceName(dict.value(FWTCaptureSourceSelectionKey).toString(),
                                         dict.value(FWTCaptureSourceDeviceSelectionKey).toString());
    // The mode is only touched when the key is present. It runs after the selection so the prepare
    // step reaches the restored source.
    if (dict.contains(FWTCaptureSourceIsLiveRecordingModeKey))
        setIsLiveRecordingMode(dict.value(FWTCaptureSourceIsLiveRecordingModeKey).toBool());
    // The source's own document state is read after selection, so it goes to the restored source.
    if (m_selectedSource)
        m_selectedSource->restoreFromDocumentStateDict(dict);
}

void FWTCaptureSourceController::saveToDocumentStateDict(QVariantMap& dict) const {
    if (m_selectedSource) {
        // The source name is written even without a device, and the live-recording flag is always
        // written.
        dict.insert(FWTCaptureSourceSelectionKey, m_selectedSource->name());
        if (!m_selectedSource->selectedDeviceName().isEmpty())
            dict.insert(FWTCaptureSourceDeviceSelectionKey, m_selectedSource->selectedDeviceName());
    }
    dict.insert(FWTCaptureSourceIsLiveRecordingModeKey, m_isLiveRecordingMode);
    if (m_selectedSource)
        m_selectedSource->saveToDocumentStateDict(dict);
}

// --- modes and menu actions ----------------------------------------------------------------

void FWTCaptureSourceController::setIsLiveRecordingMode(bool on) {
    // Asking for the current mode, or any change while actually recording, does nothing.
    if (on == m_isLiveRecordingMode || isLiveRecording())
        return;
    willChange(QStringLiteral("isLiveRecordingMode"));
    m_isLiveRecordingMode = on;
    didChange(QStringLiteral("isLiveRecordingMode"));
    // Observers first see the mode turn on. If preparing fails, the error is shown when the hook
    // exists. If the source cannot live-record, no error is shown. In both cases the mode is
    // turned off on a later main-thread pass, which posts a second change.
    if (on) {
        platform::Error error;
        if (m_selectedSource && m_selectedSource->canLiveRecording()) {
            if (m_selectedSource->prepareForRecordingWithError(&error))
                return;
            if (FWTCaptureServices::shared().presentError)
                FWTCaptureServices::shared().presentError(error, window());
        }
        platform::dispatchMain(this, [this] { setIsLiveRecordingMode(false); });
        return;
    }
    // Turning the mode off unprepares the source; a failure is only logged and the mode stays off.
    if (m_selectedSource && m_selectedSource->canLiveRecording()) {
        platform::Error error;
        if (!m_selectedSource->unprepareForRecordingWithError(&error))
            DXLog("Unprepare for liverecording failed.");
    }
}

void FWTCaptureSourceController::changeNoiseReductionLevel(QObject* sender) {
    auto* item = qobject_cast<platform::MenuItem*>(sender);
    if (!item) {
        DXLog("calling action changeNoiseReductionLevel in FWTCaptureSourceController not from a menu item");
        return;
    }
    if (m_selectedSource)
        m_selectedSource->setNoiseReductionLevel(item->tag() - 4040);
}

void FWTCaptureSourceController::changeDeviceOrientation(QObject* sender) {
    auto* item = qobject_cast<platform::MenuItem*>(sender);
    if (!item) {
        DXLog("calling action changeDeviceOrientation in FWTCaptureSourceController not from a menu item");
        return;
    }
    if (m_selectedSource)
        m_selectedSource->setDeviceOrientation(item->tag() - FWTOrientationFirstMenuTag);
}

void FWTCaptureSourceController::showDeviceSettings(QObject* sender) {
    if (qobject_cast<platform::MenuItem*>(sender) && m_selectedSource && m_selectedSource->hasSettingsPanel())
        m_selectedSource->openSettingsPanel(sender);
}

void FWTCaptureSourceController::toggleLiveRecording(QObject* sender) {
    auto* item = qobject_cast<platform::MenuItem*>(sender);
    if (item && m_selectedSource && m_selectedSource->canLiveRecording())
        setIsLiveRecordingMode(item->tag() == FWTLiveRecordingModeMenuTag);
}

void FWTCaptureSourceController::hideDeviceSettings() {
    if (m_selectedSource)
        m_selectedSource->hideSettingsPanel(nullptr);
}

void FWTCaptureSourceController::restoreDeviceSettings() {
    if (m_selectedSource)
        m_selectedSource->restoreSettingsPanel(nullptr);
}

// Returns whether the item is enabled and updates its title and check state as needed. Tags not
// listed here are always enabled.
bool FWTCaptureSourceController::validateMenuItem(platform::MenuItem* item) {
    const int tag = item->tag();
    FWTCaptureSource* source = m_selectedSource;
    const bool playing = m_host && m_host->isPreviewMovieRunning();
    const bool live = source && source->livePreviewState() == FWTLivePreviewStateOn;
    const auto on = [](bool state) { return state ? platform::MenuItem::State::On : platform::MenuItem::State::Off; };
    if (tag == FWTCaptureFrameMenuTag) {
        // The title depends on whether live preview is on, so the same item reads "Capture Frame"
        // or "Insert Frame".
        item->setTitle(sourceText(live ? "Capture Frame" : "Insert Frame"));
        return source && source->canCapture() && !playing;
    }
    if (tag == FWTSourceMenuTag) {
        // Attaches the lazily created device menu as the submenu. Under a non-widget app, no
        // submenu is set.
        if (platform::Menu* menu = deviceMenu()) {
            if (item->submenu() != menu)
                item->setSubmenu(menu);
        }
        return true;
    }
    if (tag == FWTCapturePreviewMenuTag)
        return !live && !playing;
    if (tag == FWTDeviceSettingsMenuTag)
        return source && source->hasSettingsPanel();
    if (tag >= FWTNoiseReductionFirstMenuTag && tag <= FWTNoiseReductionLastMenuTag) {
        item->setState(on(source && source->noiseReductionLevel() == tag - 4040));
        return source && source->canDoNoiseReduction();
    }
    if (tag >= FWTOrientationFirstMenuTag && tag <= FWTOrientationLastMenuTag) {
        item->setState(on(source && source->deviceOrientation() == tag - FWTOrientationFirstMenuTag));
        return source && source->isDeviceOrientationSupported();
    }
    if (tag == FWTSingleFrameModeMenuTag) {
        // Single-frame and live-recording are shown as a radio pair from the one flag. Only the
        // live item depends on source capability.
        item->setState(on(!m_isLiveRecordingMode));
        return true;
    }
    if (tag == FWTLiveRecordingModeMenuTag) {
        item->setState(on(m_isLiveRecordingMode));
        return source && source->canLiveRecording();
    }
    return true;
}

// Both return null without a host.
FWTMovie* FWTCaptureSourceController::movie() const { return m_host ? m_host->theStopMotionMovie() : nullptr; }

QWidget* FWTCaptureSourceController::window() const { return m_host ? m_host->window() : nullptr; }
