/*
 * Lists the pictures and movies of one chosen folder in an image grid and keeps a folder menu, the
 * favourite-folder store in user defaults and the grid's action button in step with each other.
 * Built-in folders come once from a bundled property list, and favourites come from user defaults.
 * Both feed menuEntries(), whose result is kept in m_menu and mirrored item for item in the combo
 * box, so a combo index is also an m_menu index. A menu choice goes through syncImageSource or
 * setImageSource to createMediaItemsForPath, which rebuilds the item list, reloads the grid, lets
 * the owner mark the used item and retitles the button. Scrolling pauses thumbnail loading until
 * the grid has been still for ScrollPauseMilliseconds.
 */
#include "FWTMediaSource.h"

#include "FWTPanelText.h"

#include "Notification.h"

#include "Bundle.h"
#include "DXImageBrowserView.h"
#include "DXLog.h"
#include "DXUQuickTimeMovie.h"
#include "PropertyList.h"
#include "StandardPaths.h"
#include "UserDefaults.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString PathKey = QStringLiteral("Path");
const QString NameKey = QStringLiteral("Name");

// The application's own folder below a support folder.
QString applicationFolder(const QString& supportFolder) {
    return supportFolder + QStringLiteral("/Draxo/") + QCoreApplication::applicationName();
}

// Any entry at all counts, hidden and system ones included, so a folder holding only an empty
// subfolder is non-empty because the subfolder is itself an entry.
bool isNonEmptyFolder(const QString& path) {
    if (!QFileInfo(path).isDir())
        return false;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// The scroll area the grid sits in (its parent is the area's viewport).
QAbstractScrollArea* enclosingScrollArea(QWidget* view) {
    // The search starts at the parent because the grid sits in the area's viewport; the first
    // scroll area found going up is used.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    return nullptr;
}

} // namespace

FWTMediaSource::FWTMediaSource(QObject* parent) : FWTMediaSourceItemController(parent) {
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setInterval(ScrollPauseMilliseconds);
    connect(&m_pauseTimer, &QTimer::timeout, this, &FWTMediaSource::enableThumbnailLoading);
    chooseFolder = [](const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, FWTPanelText("Choose Folder…"), start);
    };
    loadFavoriteFolders();
}

FWTMediaSource::~FWTMediaSource() {
    if (m_imageBrowser) {
        m_imageBrowser->setDataSource(nullptr);
        m_imageBrowser->setDelegate(nullptr);
    }
}

// MatchContent judges the bytes, so a JPEG file named "x.png" is typed as JPEG, and a text file
// named "x.jpg" is rejected.
bool FWTMediaSource::isImageFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (!type.isValid() || !type.name().startsWith(QLatin1String("image/")))
        return false;
    // Built on the first call and reused; the check passes when the file's type equals or inherits
    // any type QImageReader can decode.
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QByteArray& name : readable)
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

// --- folders ---

QString FWTMediaSource::bundleAppSupportPath() {
    return platform::Bundle::mainBundle()->resourcePath() + QStringLiteral("/Application Support");
}

QString FWTMediaSource::userAppSupportPath() {
    return applicationFolder(platform::StandardPaths::applicationSupportDirectory());
}

QString FWTMediaSource::localAppSupportPath() {
    // The computer-wide data folder: the first of XDG_DATA_DIRS.
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // For example, XDG_DATA_DIRS="/opt/share:/usr/share" gives the application's folder below
    // "/opt/share"; with the variable unset, "/usr/local/share" is used.
    const QString first = dirs.isEmpty() ? QStringLiteral("/usr/local/share") : dirs.split(QLatin1Char(':')).first();
    return applicationFolder(first);
}

QString FWTMediaSource::resolveFolderPath(const QString& listPath) {
    // The placeholders are tried in this order, and only the first one found in the path is
    // replaced.
    const std::pair<QString, QString (*)()> placeholders[] = {
        {QStringLiteral("$BUNDLE_APP_SUPPORT_DIR"), &bundleAppSupportPath},
        {QStringLiteral("$USER_APP_SUPPORT_DIR"), &userAppSupportPath},
        {QStringLiteral("$LOCAL_APP_SUPPORT_DIR"), &localAppSupportPath},
    };
    for (const auto& [placeholder, directory] : placeholders) {
        const qsizetype at = listPath.indexOf(placeholder);
        if (at < 0)
            continue;
        // Text before the placeholder is logged and dropped: "x/$USER_APP_SUPPORT_DIR/Backdrops"
        // becomes userAppSupportPath() + "/Backdrops". A path with no placeholder is returned as
        // it stands.
        if (at > 0)
            DXLog(QStringLiteral("Ignoring substing: %@"), listPath.left(at));
        return directory() + listPath.mid(at + placeholder.size());
    }
    return listPath;
}

void FWTMediaSource::loadFavoriteFolders() {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QVariantList stored = defaults.arrayForKey(favoriteFoldersUserDefaultsKey());
    QVariantList kept;
    bool dropped = false;
    for (const QVariant& entry : stored) {
        // Only maps with a non-empty Path are kept. Any other entry is dropped, and the cleaned
        // list is written back at once so the dropped entries are gone from the store.
        if (entry.typeId() == QMetaType::QVariantMap && !entry.toMap().value(PathKey).toString().isEmpty()) {
            kept.push_back(entry);
        } else {
            DXLog(QStringLiteral("Warning in MediaSourceFolderFavorites:"));
            DXLog(QStringLiteral("Old user defaults detected. Removing them..."));
            dropped = true;
        }
    }
    m_favoriteFolders = kept;
    if (dropped)
        writeFavoriteFolders();
}

void FWTMediaSource::setFavoriteFolders(const QVariantList& folders) {
    // Replaces the list in memory and notifies, but writes nothing to user defaults.
    m_favoriteFolders = folders;
    emit favoriteFoldersChanged();
}

void FWTMediaSource::writeFavoriteFolders() {
    platform::UserDefaults::standardUserDefaults().setObject(m_favoriteFolders, favoriteFoldersUserDefaultsKey());
}

const QVariantList& FWTMediaSource::internalFolders() {
    if (m_internalFoldersLoaded)
        return m_internalFolders;
    // The flag is set before reading, so a missing or unreadable list is not retried and leaves
    // the list empty for good.
    m_internalFoldersLoaded = true;
    const QString listFile =
        platform::Bundle::mainBundle()->pathForResource(internalFoldersPLISTFileName(), QStringLiteral("plist"));
    if (listFile.isEmpty())
        return m_internalFolders;
    const std::optional<QVariant> list = platform::PropertyList::fromFile(listFile);
    if (!list)
        return m_internalFolders;
    for (const QVariant& entry : list->toList()) {
        QVariantMap folder = entry.toMap();
        const QString path = resolveFolderPath(folder.value(PathKey).toString());
        if (path.isEmpty() || !isNonEmptyFolder(path))
            continue;
        // The stored Path is the resolved one, so menu entries and source names carry real folder
        // paths.
        folder.insert(PathKey, path);
        m_internalFolders.push_back(folder);
    }
    return m_internalFolders;
}

void FWTMediaSource::addImageFolderToFavorites(const QString& path) {
    // Paths are compared as they stand: a typed '*' or '?' is part of a folder's name.
    for (const QVariant& entry : m_favoriteFolders)
        if (entry.toMap().value(PathKey).toString() == path)
            return;
    // No sandbox here, so no bookmark: the plain path is the whole entry.
    m_favoriteFolders.push_back(QVariantMap{{PathKey, path}});
    // Writes and notifies only for a path not yet stored; exact string comparison means "/a/b" and
    // "/a/b/" are two favourites.
    writeFavoriteFolders();
    emit favoriteFoldersChanged();
}

void FWTMediaSource::clearImageFavoriteFolders() {
    m_favoriteFolders.clear();
    writeFavoriteFolders();
    emit favoriteFoldersChanged();
}

// Order: built-in folders, a separator if there were any, existing favourites, a separator if any
// were shown, then the two commands. For example, two built-ins and one favourite give indices 0–1
// built-in, 2 separator, 3 favourite, 4 separator, 5 "Choose Folder…", 6 "Edit Favorites…".
std::vector<FWTMediaSource::MenuEntry> FWTMediaSource::menuEntries() {
    std::vector<MenuEntry> entries;
    for (const QVariant& folder : internalFolders()) {
        const QVariantMap map = folder.toMap();
        entries.push_back({MenuEntry::InternalFolder, map.value(NameKey).toString(), map.value(PathKey).toString()});
    }
    if (!entries.empty())
        entries.push_back({MenuEntry::Separator, {}, {}});
    bool anyFavorite = false;
    for (const QVariant& folder : m_favoriteFolders) {
        const QString path = folder.toMap().value(PathKey).toString();
        // A favourite whose folder has gone stays stored but is not offered.
        if (!QFileInfo(path).isDir())
            continue;
        entries.push_back({MenuEntry::FavoriteFolder, QFileInfo(path).fileName(), path});
        anyFavorite = true;
    }
    if (anyFavorite)
        entries.push_back({MenuEntry::Separator, {}, {}});
    entries.push_back({MenuEntry::ChooseFolder, FWTPanelText("Choose Folder…"), {}});
    entries.push_back({MenuEntry::EditFavorites, FWTPanelText("Edit Favorites…"), {}});
    return entries;
}

void FWTMediaSource::rebuildImagePopup() {
    m_menu = menuEntries();
    // Any old selection index would point into the previous menu, so it is reset; callers reselect
    // through syncImageSource.
    m_selectedMenuIndex = -1;
    if (!m_popup)
        return;
    // While set, menuEntryActivated ignores activations, so changing the combo here starts no
    // listing.
    m_rebuildingPopup = true;
    m_popup->clear();
    QFileIconProvider icons;
    for (const MenuEntry& entry : m_menu) {
        if (entry.kind == MenuEntry::Separator) {
            // Separators are inserted as combo items too, which keeps combo indices equal to
            // m_menu indices.
            m_popup->insertSeparator(m_popup->count());
            continue;
        }
        const bool isFolder = entry.kind == MenuEntry::InternalFolder || entry.kind == MenuEntry::FavoriteFolder;
        // The item's data is the folder path; commands get no icon and no path.
        m_popup->addItem(isFolder ? icons.icon(QFileInfo(entry.path)) : QIcon(), entry.title, entry.path);
    }
    m_rebuildingPopup = false;
}

void FWTMediaSource::selectMenuIndex(int index) {
    // The index is stored even when no combo exists or it is out of range; the combo only moves
    // for a valid row.
    m_selectedMenuIndex = index;
    if (m_popup && index >= 0 && index < m_popup->count()) {
        m_rebuildingPopup = true;
        m_popup->setCurrentIndex(index);
        m_rebuildingPopup = false;
    }
}

void FWTMediaSource::menuEntryActivated(int index) {
    if (m_rebuildingPopup || index < 0 || index >= int(m_menu.size()))
        return;
    // A copy, because the ChooseFolder and EditFavorites branches rebuild m_menu and would leave a
    // reference dangling.
    const MenuEntry entry = m_menu[size_t(index)];
    if (m_imageBrowser)
        m_imageBrowser->deselectAll();
    switch (entry.kind) {
    case MenuEntry::InternalFolder:
        m_selectedMenuIndex = index;
        setImageSource(entry.path, InternalFolderSource);
        break;
    case MenuEntry::FavoriteFolder:
        m_selectedMenuIndex = index;
        setImageSource(entry.path, FavoriteFolderSource);
        break;
    // The two commands leave m_selectedMenuIndex alone; both end in syncImageSource, which moves
    // the combo back to a folder entry.
    case MenuEntry::ChooseFolder:
        setImagesFromOtherFolder();
        break;
    case MenuEntry::EditFavorites:
        editFavoriteFolders(m_popup ? m_popup->window() : nullptr);
        break;
    case MenuEntry::Separator:
        break;
    }
}

void FWTMediaSource::setImagesFromOtherFolder() {
    // The dialog opens at the current favourite folder, or with no start folder when a built-in
    // folder or nothing is shown.
    const QString chosen = chooseFolder
                               ? chooseFolder(m_imageSourceType == FavoriteFolderSource ? m_imageSourceName : QString())
                               : QString();
    if (chosen.isEmpty()) {
        // On cancel the combo still shows "Choose Folder…", so the current source is selected
        // again.
        syncImageSource(m_imageSourceName, m_imageSourceType);
        return;
    }
    // A chosen path that is not a folder, as a replaced chooser may return, is replaced by the
    // folder that contains it.
    const QString folder = QFileInfo(chosen).isDir() ? chosen : QFileInfo(chosen).absolutePath();
    addImageFolderToFavorites(folder);
    rebuildImagePopup();
    syncImageSource(folder, FavoriteFolderSource);
}

void FWTMediaSource::syncImageSource(const QString& path, int type) {
    // Builds the menu when no combo was ever rebuilt, so lookups also work without a combo.
    if (m_menu.empty())
        m_menu = menuEntries();
    const auto firstFolder = [this]() -> int {
        for (size_t i = 0; i < m_menu.size(); ++i)
            if (m_menu[i].kind == MenuEntry::InternalFolder || m_menu[i].kind == MenuEntry::FavoriteFolder)
                return int(i);
        return -1;
    };
    int found = -1;
    if (!path.isEmpty()) {
        // Any type other than InternalFolderSource is looked up among favourites.
        const MenuEntry::Kind wanted =
            type == InternalFolderSource ? MenuEntry::InternalFolder : MenuEntry::FavoriteFolder;
        // The loop does not stop at a match, so the last matching entry wins.
        for (size_t i = 0; i < m_menu.size(); ++i)
            if (m_menu[i].kind == wanted && m_menu[i].path == path)
                found = int(i);
    }
    if (found < 0)
        found = firstFolder();
    selectMenuIndex(found);
    if (found < 0) {
        // Nothing to list: no built-in folder and no favourite.
        setImageSource({}, NoSource);
        return;
    }
    const MenuEntry& entry = m_menu[size_t(found)];
    setImageSource(entry.path, entry.kind == MenuEntry::InternalFolder ? InternalFolderSource : FavoriteFolderSource);
}

void FWTMediaSource::setImageSource(const QString& path, int type) {
    m_imageSourceName = path;
    m_imageSourceType = type;
    // Only the two folder types list files; NoSource or any other value empties the grid.
    if (type == FavoriteFolderSource || type == InternalFolderSource) {
        createMediaItemsForPath(path);
    } else {
        m_imageItems.clear();
        if (m_imageBrowser)
            m_imageBrowser->reloadData();
    }
}

void FWTMediaSource::createMediaItemsForPath(const QString& path) {
    if (path.isNull())
        return;
    std::vector<std::shared_ptr<FWTMediaSourceItem>> items;
    // A folder that cannot be read (or has gone) lists nothing.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString file = entry.absoluteFilePath();
        std::shared_ptr<FWTMediaSourceItem> item;
        // The content-based picture test runs first, so a file is treated as a movie only when it
        // is not a readable picture.
        if (isImageFile(file))
            item = FWTMediaSourceItem::initWithImagePath(file);
        else if (DXUQuickTimeMovie::isMovieFile(file))
            item = FWTMediaSourceItem::initWithMoviePath(file);
        if (!item)
            continue;
        // The controller link lets the item ask for its cell to be redrawn once its thumbnail is
        // ready.
        item->setController(this);
        items.push_back(std::move(item));
    }
    m_imageItems = std::move(items);
    if (m_imageBrowser)
        m_imageBrowser->reloadData();
    // The owner runs after the reload, so it can find the new items and mark the one the document
    // uses.
    if (m_owner)
        m_owner->syncMediaSource(this);
    updateAutomaticButtonTitle();
}

// --- selection and the button ---

std::shared_ptr<FWTMediaSourceItem> FWTMediaSource::selectedMediaItem() const {
    if (!m_imageBrowser)
        return nullptr;
    const unsigned index = m_imageBrowser->indexOfSelectedItem();
    // Any index not below the item count gives null, as does a missing grid.
    return index < m_imageItems.size() ? m_imageItems[index] : nullptr;
}

std::shared_ptr<FWTMediaSourceItem> FWTMediaSource::mediaItemForPath(const QString& path) const {
    if (path.isEmpty())
        return nullptr;
    std::shared_ptr<FWTMediaSourceItem> found;
    // The scan does not stop at a match, so the last item with that path is returned.
    for (const auto& item : m_imageItems)
        if (item->imagePath() == path)
            found = item;
    return found;
}

void FWTMediaSource::refreshMediaItem(const FWTMediaSourceItem* item) {
    // Matched by address; every index holding that item is reloaded.
    for (size_t i = 0; i < m_imageItems.size(); ++i)
        if (m_imageItems[i].get() == item && m_imageBrowser)
            m_imageBrowser->reloadDataAtIndex(unsigned(i));
}

void FWTMediaSource::setHasUsedItem(bool used) {
    m_hasUsedItem = used;
    updateAutomaticButtonTitle();
}

void FWTMediaSource::updateAutomaticButtonTitle() {
    const std::shared_ptr<FWTMediaSourceItem> selected = selectedMediaItem();
    QString title;
    bool enabled = true;
    // No selection: "Remove" stays enabled when the document uses an item; otherwise "Set" is
    // shown but disabled. With a selection and no used item, the button offers "Set".
    if (!selected) {
        title = m_hasUsedItem ? buttonTitleRemoveState() : buttonTitleSetState();
        enabled = m_hasUsedItem;
    } else if (!m_hasUsedItem) {
        title = buttonTitleSetState();
    } else {
        // With a used item, "Remove" is offered only when the selected item is the used one; an
        // unknown answer counts as not used and gives "Replace".
        title = selected->isUsedInDocument().value_or(false) ? buttonTitleRemoveState() : buttonTitleReplaceState();
    }
    // Signals fire only on a real change. The starting empty title and false enabled flag mean the
    // first call announces its state.
    if (title != m_automaticButtonTitle) {
        m_automaticButtonTitle = title;
        emit automaticButtonTitleChanged(title);
    }
    if (enabled != m_buttonEnabled) {
        m_buttonEnabled = enabled;
        emit buttonEnabledChanged(enabled);
    }
}

// --- scrolling ---

void FWTMediaSource::imageBrowserViewDidScroll() {
    m_thumbnailLoadingEnabled = false;
    // Each scroll move restarts the single-shot timer, so loading resumes only
    // ScrollPauseMilliseconds after the last move.
    m_pauseTimer.start();
}

void FWTMediaSource::enableThumbnailLoading() {
    // Stopping the timer lets this be called directly without a later second run.
    m_pauseTimer.stop();
    m_thumbnailLoadingEnabled = true;
    // A repaint makes the grid ask the items for their pictures again, and with loading enabled
    // they now produce or schedule thumbnails.
    if (m_imageBrowser)
        m_imageBrowser->update();
}

// --- widgets ---

void FWTMediaSource::setImageBrowser(DXImageBrowserView* browser) {
    m_imageBrowser = browser;
    if (!browser)
        return;
    browser->setDataSource(this);
    browser->setDelegate(this);
    browser->setHasFlexibleXCellSpacing(false);
    browser->setAllowsMultipleSelection(false);
    browser->setViewMargin({0, 0});
    browser->setCellPadding({0, 0});
    browser->setCellSpacing({1, 1});
    browser->setInnerCellPadding({8, 8});
    browser->setCellSelectionCornerRadius(4);
    browser->setDrawBorder(true);
    browser->setDrawShadow(false);
    browser->setDrawImageNames(true);
    browser->setBackgroundColor(QColor::fromRgbF(0.45f, 0.45f, 0.45f, 1.0f));
    QColor selection = browser->palette().color(QPalette::Highlight);
    // The platform highlight colour at 75% opacity.
    selection.setAlphaF(0.75f);
    browser->setSelectionColor(selection);
}

void FWTMediaSource::setMediaSourcePopup(QComboBox* popup) {
    m_popup = popup;
    // activated is emitted for user choices only, which is how menu picks reach
    // menuEntryActivated.
    if (popup)
        connect(popup, qOverload<int>(&QComboBox::activated), this, &FWTMediaSource::menuEntryActivated);
}

void FWTMediaSource::awakeFromNib() {
    // The popup is rebuilt first so m_menu and the combo agree before the first folder is chosen
    // and listed.
    rebuildImagePopup();
    syncImageSource({}, InternalFolderSource);
    if (m_imageBrowser)
        if (QAbstractScrollArea* area = enclosingScrollArea(m_imageBrowser))
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                connect(bar, &QScrollBar::valueChanged, this, &FWTMediaSource::imageBrowserViewDidScroll);
    updateAutomaticButtonTitle();
}

void FWTMediaSource::cleanup() {
    m_pauseTimer.stop();
    if (m_imageBrowser) {
        // Detaching stops the grid from calling back into this object; the destructor does the
        // same.
        m_imageBrowser->setDataSource(nullptr);
        m_imageBrowser->setDelegate(nullptr);
    }
}

void FWTMediaSource::editFavoriteFolders(QWidget* parentWindow) {
    QDialog sheet(parentWindow);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setWindowTitle(FWTPanelText("Edit Favorites…"));
    auto* layout = new QVBoxLayout(&sheet);
    auto* list = new QListWidget(&sheet);
    const auto fill = [this, list] {
        list->clear();
        // Lists every stored favourite, including ones whose folder has gone, unlike the menu;
        // list rows match m_favoriteFolders order, which "−" relies on.
        for (const QVariant& folder : m_favoriteFolders)
            list->addItem(folder.toMap().value(PathKey).toString());
    };
    fill();
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"), &sheet);
    auto* remove = new QPushButton(QStringLiteral("\u2212"), &sheet);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    auto* done = new QDialogButtonBox(QDialogButtonBox::Close, &sheet);
    row->addWidget(done);
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, &sheet, [this, fill] {
        // Added folders are stored at once by addImageFolderToFavorites.
        const QString folder = chooseFolder ? chooseFolder({}) : QString();
        if (!folder.isEmpty())
            addImageFolderToFavorites(folder);
        fill();
    });
    connect(remove, &QPushButton::clicked, &sheet, [this, list, fill] {
        const int row = list->currentRow();
        if (row >= 0 && row < m_favoriteFolders.size()) {
            // Removals are written to user defaults only when the dialog closes.
            m_favoriteFolders.removeAt(row);
            emit favoriteFoldersChanged();
        }
        fill();
    });
    // The Close button has the reject role, so it ends exec().
    connect(done, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    sheet.exec();
    // After closing, the menu is rebuilt and the current source reselected; if it was removed, the
    // first folder entry is listed instead.
    rebuildImagePopup();
    syncImageSource(m_imageSourceName, m_imageSourceType);
    writeFavoriteFolders();
}

// --- data source and delegate ---

unsigned FWTMediaSource::numberOfItemsInImageBrowser(DXImageBrowserView* browser) {
    // Any other grid gets an empty listing.
    return browser == m_imageBrowser ? unsigned(m_imageItems.size()) : 0;
}

std::shared_ptr<DXImageBrowserItem> FWTMediaSource::imageBrowserItemAtIndex(DXImageBrowserView* browser,
                                                                            unsigned index) {
    if (browser != m_imageBrowser || index >= m_imageItems.size())
        return nullptr;
    return m_imageItems[index];
}

void FWTMediaSource::imageBrowserSelectionDidChange(const platform::Notification& notification) {
    // Selection changes of other grids are ignored.
    if (notification.object == m_imageBrowser)
        updateAutomaticButtonTitle();
}

// --- kinds ---

QString FWTForegroundMediaSource::buttonTitleSetState() const { return FWTPanelText("Set as Foreground"); }
QString FWTForegroundMediaSource::buttonTitleReplaceState() const { return FWTPanelText("Replace Foreground"); }
QString FWTForegroundMediaSource::buttonTitleRemoveState() const { return FWTPanelText("Remove Foreground"); }
QString FWTBackgroundMediaSource::buttonTitleSetState() const { return FWTPanelText("Set as Background"); }
QString FWTBackgroundMediaSource::buttonTitleReplaceState() const { return FWTPanelText("Replace Background"); }
QString FWTBackgroundMediaSource::buttonTitleRemoveState() const { return FWTPanelText("Remove Background"); }
