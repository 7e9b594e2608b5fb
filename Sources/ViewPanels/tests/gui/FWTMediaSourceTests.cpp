// The media browser on real files: which files are items (by content, not by name), their
// identities, titles and thumbnails (EXIF orientation, the 640-pixel bound, movie posters from
// an ffmpeg-made movie, a broken file), the folder menu with built-in folders and favourites,
// the button's title table and the pause while the grid scrolls.
#include "FWTMediaSource.h"

#include "DXImageBrowserView.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A JPEG of w × h with an EXIF orientation tag (6: shown turned a quarter clockwise).
QByteArray jpegWithOrientation(int w, int h, int orientation) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    const char exif[] = {'\xFF', '\xE1', 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0, // APP1
                         'M',    'M',    0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,          // TIFF header
                         0x00,   0x01,                                                // one entry
                         0x01,   0x12,   0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, char(orientation),
                         0x00,   0x00,   0x00, 0x00, 0x00, 0x00}; // no next IFD
    return jpeg.left(2) + QByteArray(exif, sizeof exif) + jpeg.mid(2);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MediaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writeFile(path("picture.png"), png(1000, 500));
        writeFile(path("turned.jpg"), jpegWithOrientation(64, 32, 6));
        writeFile(path("renamed.txt"), png(20, 10));       // a picture under another name
        writeFile(path("notes.png"), "just some words\n"); // words under a picture's name
        writeFile(path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(200, 'x'));
        const QString ffmpeg = platform::testing::findTool(QStringLiteral("ffmpeg"));
        ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed";
        ASSERT_EQ(QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=5",
                                             "-t", "1", "-pix_fmt", "yuv420p", path("clip.mov")}),
                  0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs queued thumbnail jobs and their hand-overs to the main thread.
    static void finishThumbnails() {
        FWTMediaSourceItem::thumbnailLoadingQueue()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MediaFolder, ImagesAreKnownByTheirContent) {
    const std::vector<std::pair<QString, bool>> cases{{"picture.png", true}, {"turned.jpg", true},
                                                      {"renamed.txt", true}, {"notes.png", false},
                                                      {"clip.mov", false},   {"missing.png", false}};
    for (const auto& [name, image] : cases)
        EXPECT_EQ(FWTMediaSource::isImageFile(path(name)), image) << name.toStdString();
    EXPECT_FALSE(FWTMediaSource::isImageFile(dir.path()));
}

TEST_F(MediaFolder, ListingMakesItemsWithTitlesAndThumbnails) {
    FWTBackgroundMediaSource source;
    source.setImageSource(dir.path(), FWTMediaSource::FavoriteFolderSource);
    QStringList titles;
    for (const auto& item : source.imageItems())
        titles << item->imageTitle() + (item->mediaType() == FWTMediaSourceItem::MovieMedia ? "*" : "");
    // Sorted by name; movies marked *; words under a picture's name are skipped.
    EXPECT_EQ(titles, (QStringList{"broken.jpg", "clip.mov*", "picture.png", "renamed.txt", "turned.jpg"}));
    for (const auto& item : source.imageItems()) {
        EXPECT_EQ(item->imageUID(), item->imagePath());
        EXPECT_EQ(item->controller(), &source);
    }

    const auto thumbnail = [&](const QString& name) {
        auto item = source.mediaItemForPath(path(name));
        EXPECT_NE(item, nullptr) << name.toStdString();
        if (!item)
            return QSize();
        item->imageRepresentation();
        finishThumbnails();
        return item->imageRepresentation().size();
    };
    EXPECT_EQ(thumbnail("picture.png"), QSize(640, 320));
    EXPECT_EQ(thumbnail("turned.jpg"), QSize(32, 64)); // turned by its EXIF orientation
    EXPECT_EQ(thumbnail("renamed.txt"), QSize(20, 10));
    EXPECT_EQ(thumbnail("broken.jpg"), QSize(0, 0));  // no picture, no crash
    EXPECT_EQ(thumbnail("clip.mov"), QSize(128, 96)); // the poster frame fits 128 × 128

    // Saving the pictures for a look.
    const QString artifacts = platform::testing::artifactsDir(QStringLiteral("viewpanels"));
    QDir().mkpath(artifacts);
    source.mediaItemForPath(path("turned.jpg"))->thumbnailImage().save(artifacts + "/thumbnail-turned.png");
    source.mediaItemForPath(path("clip.mov"))->thumbnailImage().save(artifacts + "/thumbnail-movie.png");
}

TEST_F(MediaFolder, AnImageIsQueuedOnceAndNotWhileScrolling) {
    FWTForegroundMediaSource source;
    source.setImageSource(dir.path(), FWTMediaSource::FavoriteFolderSource);
    auto item = source.mediaItemForPath(path("picture.png"));
    ASSERT_NE(item, nullptr);

    source.imageBrowserViewDidScroll();
    EXPECT_FALSE(source.isThumbnailLoadingEnabled());
    EXPECT_TRUE(source.thumbnailPauseTimer().isActive());
    EXPECT_EQ(source.thumbnailPauseTimer().interval(), 100);
    EXPECT_TRUE(item->imageRepresentation().isNull());
    EXPECT_FALSE(item->isLoading());

    source.enableThumbnailLoading(); // what the pause timer does 0.1 s after the last scroll
    QThreadPool* pool = FWTMediaSourceItem::thumbnailLoadingQueue();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(0); // hold the jobs back so that the second request finds one queued
    EXPECT_TRUE(item->imageRepresentation().isNull());
    EXPECT_TRUE(item->isLoading());
    EXPECT_TRUE(item->imageRepresentation().isNull());
    pool->setMaxThreadCount(threads);
    finishThumbnails();
    EXPECT_FALSE(item->isLoading());
    EXPECT_EQ(item->imageRepresentation().size(), QSize(640, 320));
}

TEST(MediaItem, UrlThatIsNotAFile) {
    auto item = FWTMediaSourceItem::initWithImageURL(QUrl("https://example.org/a/picture.png"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->imageUID(), "https://example.org/a/picture.png");
    EXPECT_TRUE(item->imageTitle().isEmpty());
    EXPECT_EQ(FWTMediaSourceItem::initWithImagePath({}), nullptr);
    // A movie that does not open shows its file's icon.
    QTemporaryDir dir;
    writeFile(dir.filePath("bad.mov"), "not a movie");
    auto movie = FWTMediaSourceItem::initWithMoviePath(dir.filePath("bad.mov"));
    movie->generateThumbnail();
    EXPECT_FALSE(movie->thumbnailImage().isNull());
}

TEST(MediaSourceFolders, PlaceholdersResolveBelowTheDataFolders) {
    const QString user = FWTMediaSource::userAppSupportPath();
    EXPECT_TRUE(user.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/Draxo/")) << user.toStdString();
    EXPECT_EQ(FWTMediaSource::resolveFolderPath("$USER_APP_SUPPORT_DIR/Backgrounds"), user + "/Backgrounds");
    EXPECT_EQ(FWTMediaSource::resolveFolderPath("junk/$BUNDLE_APP_SUPPORT_DIR/Media"),
              FWTMediaSource::bundleAppSupportPath() + "/Media");
    EXPECT_TRUE(FWTMediaSource::bundleAppSupportPath().endsWith("/Application Support"));
    EXPECT_EQ(FWTMediaSource::resolveFolderPath("/plain/path"), "/plain/path");
}

TEST(MediaSourceFolders, MenuHoldsFoldersFavouritesAndCommands) {
    QTemporaryDir shared;
    // The shared folder comes first; the system's stay behind it (the file types live there).
    qputenv("XDG_DATA_DIRS", (shared.path() + ":/usr/local/share:/usr/share").toLocal8Bit());
    // Two user folders with a file, the shared one with one in a subfolder; an empty one is not offered.
    for (const QString& folder :
         {FWTMediaSource::userAppSupportPath() + "/Backgrounds", FWTMediaSource::userAppSupportPath() + "/Foregrounds",
          FWTMediaSource::localAppSupportPath() + "/Media/deeper"}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + "/x.png", png(4, 4));
    }
    QTemporaryDir favourites;
    for (const char* name : {"ab", "a*", "gone"})
        ASSERT_TRUE(QDir(favourites.path()).mkpath(name));
    platform::UserDefaults::standardUserDefaults().setObject(
        QVariantList{QVariantMap{{"Path", favourites.filePath("ab")}}, QStringLiteral("an old entry")},
        QStringLiteral("MediaFavoriteFolders"));

    FWTMediaSource source;
    // The malformed entry is dropped and the cleaned list stored again.
    EXPECT_EQ(source.favoriteFolders().size(), 1);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().arrayForKey("MediaFavoriteFolders").size(), 1);
    // A typed '*' is part of the name: "a*" is not taken for "ab".
    source.addImageFolderToFavorites(favourites.filePath("a*"));
    source.addImageFolderToFavorites(favourites.filePath("ab"));
    source.addImageFolderToFavorites(favourites.filePath("gone"));
    EXPECT_EQ(source.favoriteFolders().size(), 3);

    ASSERT_TRUE(QDir(favourites.filePath("gone")).removeRecursively());
    using Kind = FWTMediaSource::MenuEntry::Kind;
    std::vector<std::pair<Kind, QString>> menu;
    for (const auto& entry : source.menuEntries())
        menu.emplace_back(entry.kind, entry.title);
    const std::vector<std::pair<Kind, QString>> expected{{Kind::InternalFolder, "Backgrounds"},
                                                         {Kind::InternalFolder, "Foregrounds"},
                                                         {Kind::InternalFolder, "Shared Media"},
                                                         {Kind::Separator, ""},
                                                         {Kind::FavoriteFolder, "ab"},
                                                         {Kind::FavoriteFolder, "a*"},
                                                         {Kind::Separator, ""},
                                                         {Kind::ChooseFolder, "Choose Folder…"},
                                                         {Kind::EditFavorites, "Edit Favorites…"}};
    EXPECT_EQ(menu, expected);

    // Showing the favourite "a*" selects that entry, not "ab"; a vanished folder falls back
    // to the first built-in folder.
    source.rebuildImagePopup();
    source.syncImageSource(favourites.filePath("a*"), FWTMediaSource::FavoriteFolderSource);
    EXPECT_EQ(source.selectedMenuIndex(), 5);
    EXPECT_EQ(source.imageSourceType(), FWTMediaSource::FavoriteFolderSource);
    source.syncImageSource(favourites.filePath("gone"), FWTMediaSource::FavoriteFolderSource);
    EXPECT_EQ(source.selectedMenuIndex(), 0);
    EXPECT_EQ(source.imageSourceType(), FWTMediaSource::InternalFolderSource);
    EXPECT_EQ(source.imageSourceName(), FWTMediaSource::userAppSupportPath() + "/Backgrounds");
    EXPECT_EQ(source.imageItems().size(), 1u);

    // A folder that vanishes while shown lists nothing.
    source.setImageSource(favourites.filePath("gone"), FWTMediaSource::FavoriteFolderSource);
    EXPECT_TRUE(source.imageItems().empty());
    qunsetenv("XDG_DATA_DIRS");
    for (const char* folder : {"/Backgrounds", "/Foregrounds"})
        QDir(FWTMediaSource::userAppSupportPath() + folder).removeRecursively();
}

TEST_F(MediaFolder, ButtonTitleFollowsSelectionAndUse) {
    QScrollArea area;
    auto* browser = new DXImageBrowserView;
    area.setWidget(browser);
    FWTForegroundMediaSource source;
    source.setImageBrowser(browser);
    source.setImageSource(dir.path(), FWTMediaSource::FavoriteFolderSource);
    ASSERT_EQ(source.numberOfItemsInImageBrowser(browser), 5u);
    EXPECT_EQ(source.numberOfItemsInImageBrowser(nullptr), 0u);
    source.mediaItemForPath(path("picture.png"))->setUsedInDocument(true);

    struct Case {
        int selected; // -1 none
        bool used;
        QString title;
        bool enabled;
    };
    const std::vector<Case> cases{{-1, false, "Set as Foreground", false},
                                  {-1, true, "Remove Foreground", true},
                                  {0, false, "Set as Foreground", true},
                                  {2, true, "Remove Foreground", true},
                                  {4, true, "Replace Foreground", true}};
    for (const Case& c : cases) {
        browser->deselectAll();
        if (c.selected >= 0)
            browser->selectItemAtIndex(unsigned(c.selected));
        source.setHasUsedItem(c.used);
        EXPECT_EQ(source.automaticButtonTitle(), c.title) << c.selected << c.used;
        EXPECT_EQ(source.buttonEnabled(), c.enabled) << c.selected << c.used;
    }
}
