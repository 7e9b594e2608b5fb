#pragma once
// The controller of one media browser of the compositing tab: a folder menu (the built-in
// media folders, the user's favourite folders, "Choose Folder…", "Edit Favorites…") above a
// grid of the chosen folder's pictures and movies, and one button whose title says what it
// does with the selection ("Set as Background", "Replace Background", "Remove Background").
// It is the grid's data source and delegate and pauses thumbnails while the grid scrolls.
// The foreground and background kinds differ only in their keys and titles.
#include "FWTMediaSourceItem.h"

#include "DXImageBrowserDataSource.h"
#include "DXImageBrowserDelegate.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

#include "DXImageBrowserView.h"

class QComboBox;
class QWidget;

class FWTMediaSource : public FWTMediaSourceItemController,
                       public DXImageBrowserDataSource,
                       public DXImageBrowserDelegate {
    Q_OBJECT
public:
    enum SourceType { NoSource = 0, FavoriteFolderSource = 2, InternalFolderSource = 3 };
    static constexpr int ScrollPauseMilliseconds = 100;

    // One line of the folder menu.
    struct MenuEntry {
        enum Kind { InternalFolder, FavoriteFolder, Separator, ChooseFolder, EditFavorites };
        Kind kind;
        QString title;
        QString path;
    };

    // What the browser asks of the panel that owns it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The path of the medium of this browser's kind the document uses, or empty.
        virtual QString usedMediaFilePathForMediaSource(FWTMediaSource* source) = 0;
        // After each listing: mark the used item.
        virtual void syncMediaSource(FWTMediaSource* source) = 0;
    };

    explicit FWTMediaSource(QObject* parent = nullptr);
    ~FWTMediaSource() override;

    // Whether the file's content (not its name) is a picture format the program reads.
    static bool isImageFile(const QString& path);

    // --- the kind's hooks ---
    virtual QString favoriteFoldersUserDefaultsKey() const { return QStringLiteral("MediaFavoriteFolders"); }
    virtual QString internalFoldersPLISTFileName() const { return QStringLiteral("MediaSource"); }
    virtual QString buttonTitleSetState() const { return {}; }
    virtual QString buttonTitleReplaceState() const { return {}; }
    virtual QString buttonTitleRemoveState() const { return {}; }

    // --- folders ---
    static QString bundleAppSupportPath();
    static QString userAppSupportPath();
    static QString localAppSupportPath();
    // A list path with its placeholder replaced (empty when nothing remains).
    static QString resolveFolderPath(const QString& listPath);
    void loadFavoriteFolders();
    QVariantList favoriteFolders() const { return m_favoriteFolders; }
    void setFavoriteFolders(const QVariantList& folders);
    const QVariantList& internalFolders();
    void addImageFolderToFavorites(const QString& path);
    void clearImageFavoriteFolders();
    std::vector<MenuEntry> menuEntries();
    void rebuildImagePopup();
    // Where the user picks a folder (a dialog unless replaced); empty when cancelled.
    std::function<QString(const QString& startFolder)> chooseFolder;

    // --- listing ---
    void syncImageSource(const QString& path, int type);
    void setImageSource(const QString& path, int type);
    void createMediaItemsForPath(const QString& path);
    QString imageSourceName() const { return m_imageSourceName; }
    int imageSourceType() const { return m_imageSourceType; }
    const std::vector<std::shared_ptr<FWTMediaSourceItem>>& imageItems() const { return m_imageItems; }
    // The menu's selected entry (index into menuEntries()), -1 without one.
    int selectedMenuIndex() const { return m_selectedMenuIndex; }

    // --- selection and the button ---
    std::shared_ptr<FWTMediaSourceItem> selectedMediaItem() const;
    std::shared_ptr<FWTMediaSourceItem> mediaItemForPath(const QString& path) const;
    void refreshMediaItem(const FWTMediaSourceItem* item) override;
    bool hasUsedItem() const { return m_hasUsedItem; }
    void setHasUsedItem(bool used);
    bool buttonEnabled() const { return m_buttonEnabled; }
    QString automaticButtonTitle() const { return m_automaticButtonTitle; }
    void updateAutomaticButtonTitle();

    // --- thumbnails while scrolling ---
    bool isThumbnailLoadingEnabled() const override { return m_thumbnailLoadingEnabled; }
    void imageBrowserViewDidScroll();
    void enableThumbnailLoading();
    const QTimer& thumbnailPauseTimer() const { return m_pauseTimer; }

    // --- the widgets (made by the panel; all optional) ---
    void setOwner(Owner* owner) { m_owner = owner; }
    Owner* owner() const { return m_owner; }
    void setImageBrowser(DXImageBrowserView* browser);
    DXImageBrowserView* imageBrowser() const { return m_imageBrowser; }
    void setMediaSourcePopup(QComboBox* popup);
    // Sets up the grid and the menu and lists the first built-in folder.
    void awakeFromNib();
    void cleanup();
    void editFavoriteFolders(QWidget* parentWindow);

    // --- the grid's data source and delegate ---
    unsigned numberOfItemsInImageBrowser(DXImageBrowserView* browser) override;
    std::shared_ptr<DXImageBrowserItem> imageBrowserItemAtIndex(DXImageBrowserView* browser, unsigned index) override;
    void imageBrowserSelectionDidChange(const platform::Notification& notification) override;

signals:
    void automaticButtonTitleChanged(const QString& title);
    void buttonEnabledChanged(bool enabled);
    void favoriteFoldersChanged();

private:
    void writeFavoriteFolders();
    void menuEntryActivated(int index);
    void selectMenuIndex(int index);
    void setImagesFromOtherFolder();

    QPointer<DXImageBrowserView> m_imageBrowser;
    QPointer<QComboBox> m_popup;
    Owner* m_owner = nullptr;
    QVariantList m_favoriteFolders;
    QVariantList m_internalFolders;
    bool m_internalFoldersLoaded = false;
    std::vector<MenuEntry> m_menu;
    int m_selectedMenuIndex = -1;
    QString m_automaticButtonTitle;
    QString m_imageSourceName;
    int m_imageSourceType = NoSource;
    std::vector<std::shared_ptr<FWTMediaSourceItem>> m_imageItems;
    bool m_hasUsedItem = false;
    bool m_buttonEnabled = false;
    bool m_thumbnailLoadingEnabled = true;
    bool m_rebuildingPopup = false;
    QTimer m_pauseTimer;
};

class FWTForegroundMediaSource : public FWTMediaSource {
    Q_OBJECT
public:
    using FWTMediaSource::FWTMediaSource;
    QString favoriteFoldersUserDefaultsKey() const override { return QStringLiteral("MediaForegroundFavoriteFolders"); }
    QString internalFoldersPLISTFileName() const override { return QStringLiteral("ForegroundMediaSource"); }
    QString buttonTitleSetState() const override;
    QString buttonTitleReplaceState() const override;
    QString buttonTitleRemoveState() const override;
};

class FWTBackgroundMediaSource : public FWTMediaSource {
    Q_OBJECT
public:
    using FWTMediaSource::FWTMediaSource;
    QString favoriteFoldersUserDefaultsKey() const override { return QStringLiteral("MediaBackgroundFavoriteFolders"); }
    QString internalFoldersPLISTFileName() const override { return QStringLiteral("BackgroundMediaSource"); }
    QString buttonTitleSetState() const override;
    QString buttonTitleReplaceState() const override;
    QString buttonTitleRemoveState() const override;
};
