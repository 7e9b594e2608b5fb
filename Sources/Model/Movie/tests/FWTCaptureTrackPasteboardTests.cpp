// Cut, copy and paste through a pasteboard in memory: one frame as TIFF, a selection as a
// movie, pasting with and without replace, and pasteboards holding nothing usable.
#include "FWTFrameEditingTestSupport.h"

#include "FWTCaptureTrackExchange.h"

#include "ImageDescription.h"
#include "Media.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

using namespace fwtest;

namespace {

// The bytes of a movie file whose video track plays the numbered colours, each frame
// `frameDuration` long in `timeScale`, made with the toolbox directly.
QByteArray scrapMovieBytes(const std::vector<int>& numbers, moviekit::TimeScale timeScale = 1200,
                           moviekit::TimeValue frameDuration = 100, int width = 16, int height = 12) {
    // Builds a movie with one video track; each number's solid frame is added as a media sample
    // and that span inserted into the track. Any failing call yields empty bytes.
    auto movie = moviekit::Movie::newMovie(timeScale);
    moviekit::Track* track = movie->newTrack(QSizeF(width, height), 0);
    moviekit::Media* media = track->newMedia(moviekit::MediaType::Video, timeScale);
    // Raw ARGB matches the bytes solidFrameBytes produces for each frame.
    const auto description = moviekit::ImageDescription::rawARGB(uint16_t(width), uint16_t(height));
    for (int n : numbers) {
        const auto c = colourFor(n);
        moviekit::TimeValue at = 0;
        // addSample stores in `at` where the sample lies in the media; that span is then inserted
        // into the track.
        if (media->addSample(solidFrameBytes(width, height, c[0], c[1], c[2]), frameDuration,
                             description.toSampleDescription(), 0, &at)
                != 0
            || track->insertMedia(-1, at, frameDuration) != 0)
            return {};
    }
    // The temporary folder disappears when the function returns, so the file is read back before
    // then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scrap.mov"));
    // Flattening writes one movie file holding its own sample data.
    if (movie->flattenToFile(path) != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole pasteboard content with this one format.
void putOnPasteboard(MemoryPasteboard& board, const QString& type, const QByteArray& bytes) {
    auto data = std::make_unique<QMimeData>();
    data->setData(type, bytes);
    board.setMimeData(std::move(data));
}

// Returns a null image when the pasteboard is empty or its TIFF cannot be decoded.
QImage tiffOnPasteboard(const MemoryPasteboard& board) {
    if (!board.mimeData())
        return {};
    QByteArray bytes = board.mimeData()->data(FWTPasteboardTypeTIFF);
    QBuffer buffer(&bytes);
    return QImageReader(&buffer, "tiff").read();
}

class Pasteboard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(p.ok); }
    // Declared before `p`, so the pasteboard is created first and destroyed last.
    MemoryPasteboard board;
    NumberedProject p{5};
};

} // namespace

TEST_F(Pasteboard, CopyingOneFramePutsTIFFAlone) {
    p.movie().setFrameView(3);
    p.select(3, 3);
    ASSERT_EQ(p.track().copySelectionToPasteboard(), 0);
    ASSERT_NE(board.mimeData(), nullptr);
    // One frame goes on the pasteboard as TIFF and nothing else.
    EXPECT_EQ(board.mimeData()->formats(), QStringList{FWTPasteboardTypeTIFF});
    const QImage picture = tiffOnPasteboard(board);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(16, 12));
    const auto c = colourFor(3);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(c[0], c[1], c[2]));
    // Square pixels report an aspect ratio of exactly 1.
    EXPECT_DOUBLE_EQ(FWTCaptureTrackExchange::pixelAspectRatioOfPicture(picture), 1.0);
    // Copying changes nothing.
    EXPECT_EQ(p.order(), range(1, 5));
}

TEST(PasteboardAspect, TheTIFFCarriesTheDisplaySizeOfWidePixels) {
    MemoryPasteboard board;
    NumberedProject p(2, QStringLiteral("wide.mov"), 1, 2.0);
    ASSERT_TRUE(p.ok);
    p.movie().setFrameView(1);
    ASSERT_EQ(p.track().copyPictToPasteboard(), 0);
    const QImage picture = tiffOnPasteboard(board);
    ASSERT_EQ(picture.size(), QSize(16, 12));
    // The stored size stays 16 by 12 while the picture records pixels twice as wide.
    EXPECT_NEAR(FWTCaptureTrackExchange::pixelAspectRatioOfPicture(picture), 2.0, 0.01);
}

TEST_F(Pasteboard, CuttingOneFrameRemovesItOnlyWhenThePasteboardTookIt) {
    p.movie().setFrameView(2);
    p.select(2, 2);
    board.refuse = true;
    // When the pasteboard refuses the data, the cut returns 1009 and the frame stays.
    p.doc.edit([&] { EXPECT_EQ(p.track().cutSelectionToPasteboard(), 1009); });
    EXPECT_EQ(p.order(), range(1, 5));

    board.refuse = false;
    p.doc.edit([&] { EXPECT_EQ(p.track().cutSelectionToPasteboard(), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 3, 4, 5}));
    const auto c = colourFor(2);
    EXPECT_EQ(tiffOnPasteboard(board).pixelColor(0, 0), QColor(c[0], c[1], c[2]));
}

TEST_F(Pasteboard, PastingAMovieInsertsItAtTheCutPoint) {
    putOnPasteboard(board, FWTPasteboardTypeMovie, scrapMovieBytes({31, 32, 33}));
    p.movie().setFrameView(2);
    // The selection 4 to 5 does not decide the place: the paste goes after displayed frame 2.
    p.select(4, 5);
    p.preview.calls.clear();
    int16_t result = -1;
    p.doc.edit([&] { result = p.track().pastePictFromPasteboardReplace(false); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 31, 32, 33, 3, 4, 5}));
    // The three pasted frames become the selection, 3 to 5, and the last of them is shown.
    EXPECT_EQ(p.movie().selectionStart(), 3);
    EXPECT_EQ(p.movie().selectionEnd(), 5);
    EXPECT_EQ(p.movie().frameView(), 5);
    // The preview gets one insertion of three frames after the first two.
    EXPECT_EQ(p.preview.calls, QStringList{"insert 2 3"});
    p.doc.undo.undo();
    EXPECT_EQ(p.order(), range(1, 5));
}

TEST(PasteboardReplace, PastingThreeFramesOverFiveLeavesThreeSelectedAndShowsTheLast) {
    MemoryPasteboard board;
    NumberedProject p(8);
    ASSERT_TRUE(p.ok);
    putOnPasteboard(board, FWTPasteboardTypeMovie, scrapMovieBytes({31, 32, 33}));
    p.movie().setFrameView(6);
    p.select(2, 6);
    p.preview.calls.clear();
    int16_t result = -1;
    // Replace swaps the selected frames 2 to 6, five of them, for the three pasted ones, which
    // become the selection 2 to 4.
    p.doc.edit([&] { result = p.track().pastePictFromPasteboardReplace(true); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 31, 32, 33, 7, 8}));
    EXPECT_EQ(p.movie().selectionStart(), 2);
    EXPECT_EQ(p.movie().selectionEnd(), 4);
    EXPECT_EQ(p.movie().frameView(), 4);
    // The preview sees the five frames from the second removed, then three inserted there.
    EXPECT_EQ(p.preview.calls, (QStringList{"remove 1 5", "insert 1 3"}));
    p.doc.undo.undo();
    EXPECT_EQ(p.order(), range(1, 8));
}

TEST_F(Pasteboard, PastingWithReplaceButNoSelectionInserts) {
    putOnPasteboard(board, FWTPasteboardTypeMovie, scrapMovieBytes({31}));
    p.movie().setFrameView(5);
    p.movie().deselect();
    // With nothing selected there is nothing to replace, so the frame goes in after the displayed
    // frame 5.
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(true), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 3, 4, 5, 31}));
}

TEST_F(Pasteboard, AMovieOfAnotherTimeScaleIsCountedInMovieFrames) {
    // 600 units a second, 50 a frame: 12 frames a second as the project.
    putOnPasteboard(board, FWTPasteboardTypeMovie, scrapMovieBytes({31, 32}, 600, 50));
    p.movie().setFrameView(0);
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(false), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{31, 32, 1, 2, 3, 4, 5}));
}

TEST_F(Pasteboard, AMovieWithoutPicturesIsRefused) {
    // The movie holds only a sound track, so it has no pictures to paste.
    auto movie = moviekit::Movie::newMovie(1200);
    moviekit::Track* track = movie->newTrack(QSizeF(0, 0), 1.0);
    track->newMedia(moviekit::MediaType::Sound, 44100);
    QTemporaryDir dir;
    ASSERT_EQ(movie->flattenToFile(dir.filePath("sound.mov")), 0);
    QFile file(dir.filePath("sound.mov"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    putOnPasteboard(board, FWTPasteboardTypeMovie, file.readAll());
    p.doc.undo.removeAllActions();
    // Code 1007, and since no edit was registered, nothing can be undone.
    EXPECT_EQ(p.track().pastePictFromPasteboardReplace(false), 1007);
    EXPECT_EQ(p.order(), range(1, 5));
    EXPECT_FALSE(p.doc.undo.canUndo());
}

TEST_F(Pasteboard, PastingOnePictureWithAndWithoutReplace) {
    p.movie().setFrameView(4);
    // Frame 4's picture goes on the pasteboard as a single picture.
    ASSERT_EQ(p.track().copyPictToPasteboard(), 0);

    p.movie().setFrameView(1);
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(false), 0); });
    // Without replace the picture goes in after displayed frame 1 and becomes the shown and
    // selected frame 2.
    EXPECT_EQ(p.order(), (std::vector<int>{1, 4, 2, 3, 4, 5}));
    EXPECT_EQ(p.movie().frameView(), 2);
    EXPECT_EQ(p.movie().selectionStart(), 2);
    EXPECT_EQ(p.movie().selectionEnd(), 2);

    p.movie().setFrameView(5);
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(true), 0); });
    // Frame 5 already shows picture 4, so replacing it leaves the order the same.
    EXPECT_EQ(p.order(), (std::vector<int>{1, 4, 2, 3, 4, 5}));
    EXPECT_EQ(p.movie().frameView(), 5);
    EXPECT_EQ(p.movie().selectionStart(), 5);
    EXPECT_EQ(p.movie().selectionEnd(), 5);

    p.movie().setFrameView(3);
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(true), 0); });
    // Frame 3, which showed picture 2, now shows 4.
    EXPECT_EQ(p.order(), (std::vector<int>{1, 4, 4, 3, 4, 5}));
    EXPECT_EQ(p.movie().frameView(), 3);

    p.doc.undo.undo();
    // Undo reverts only the last replacement.
    EXPECT_EQ(p.order(), (std::vector<int>{1, 4, 2, 3, 4, 5}));
}

TEST_F(Pasteboard, PastesThePictureOfAFileURL) {
    const QString path = artifacts() + QStringLiteral("/picture.png");
    const auto c = colourFor(40);
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(QColor(c[0], c[1], c[2]));
    ASSERT_TRUE(picture.save(path));
    auto data = std::make_unique<QMimeData>();
    // A file URL pointing at a picture is read and inserted like a pasted picture.
    data->setUrls({QUrl::fromLocalFile(path)});
    board.setMimeData(std::move(data));
    p.movie().setFrameView(5);
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(false), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 3, 4, 5, 40}));
}

namespace {
struct NothingCase {
    const char* name;
    // A null type leaves the pasteboard empty.
    const char* type; // null: an empty pasteboard
    QByteArray bytes;
};
std::ostream& operator<<(std::ostream& os, const NothingCase& c) { return os << c.name; }
class PasteNothing : public ::testing::TestWithParam<NothingCase> {};
} // namespace

TEST_P(PasteNothing, ChangesNothingAndReportsNoError) {
    const NothingCase& c = GetParam();
    MemoryPasteboard board;
    NumberedProject p(3);
    ASSERT_TRUE(p.ok);
    if (c.type)
        putOnPasteboard(board, QString::fromLatin1(c.type), c.bytes);
    p.movie().setFrameView(2);
    p.select(1, 2);
    p.doc.undo.removeAllActions();
    p.preview.calls.clear();
    // Both with and without replace, nothing usable means return 0 and no change to order, view or
    // selection.
    for (bool replace : {false, true}) {
        EXPECT_EQ(p.track().pastePictFromPasteboardReplace(replace), 0);
        EXPECT_EQ(p.order(), range(1, 3));
        EXPECT_EQ(p.movie().frameView(), 2);
        EXPECT_EQ(p.movie().selectionStart(), 1);
        EXPECT_EQ(p.movie().selectionEnd(), 2);
    }
    // No undo step and no preview call: nothing was registered.
    EXPECT_FALSE(p.doc.undo.canUndo());
    EXPECT_TRUE(p.preview.calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasteNothing,
    ::testing::Values(NothingCase{"empty", nullptr, {}}, NothingCase{"text", "text/plain", "three frames"},
                      NothingCase{"damaged_movie", "application/x-org.framewright.movie", QByteArray(300, 'x')},
                      NothingCase{"empty_movie", "application/x-org.framewright.movie", {}},
                      NothingCase{"damaged_tiff", "image/tiff", QByteArray("II*\0garbage", 11)},
                      NothingCase{"url_of_text", "text/uri-list", "file:///etc/hostname\r\n"},
                      NothingCase{"url_of_nothing", "text/uri-list", "file:///nonexistent/picture.png\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pasteboard, CopyingTwoFramesPutsAMovieOfTwoFramesAlone) {
    p.select(2, 3);
    ASSERT_EQ(p.track().copySelectionToPasteboard(), 0);
    ASSERT_NE(board.mimeData(), nullptr);
    // Two frames go on the pasteboard as a movie and nothing else.
    EXPECT_EQ(board.mimeData()->formats(), QStringList{FWTPasteboardTypeMovie});
    EXPECT_EQ(p.order(), range(1, 5));

    // The bytes are a movie file of their own that ffmpeg plays as the two frames.
    const QString path = artifacts() + QStringLiteral("/selection.mov");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(board.mimeData()->data(FWTPasteboardTypeMovie));
    }
    // Without ffmpeg this decoding check is skipped instead of failing.
    if (!platform::testing::findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        const ToolResult r =
            runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb", "-"});
        ASSERT_TRUE(r.ran && r.exitCode == 0) << r.err.toStdString();
        const auto c2 = colourFor(2);
        const auto c3 = colourFor(3);
        EXPECT_TRUE(r.out
                    == solidFrameBytes(16, 12, c2[0], c2[1], c2[2]) + solidFrameBytes(16, 12, c3[0], c3[1], c3[2]))
            << "ffmpeg decoded " << r.out.size() << " bytes";
    }

    // And another document pastes them.
    NumberedProject other(2, QStringLiteral("other.mov"), 11);
    ASSERT_TRUE(other.ok);
    other.movie().setFrameView(1);
    other.doc.edit([&] { EXPECT_EQ(other.track().pastePictFromPasteboardReplace(false), 0); });
    EXPECT_EQ(other.order(), (std::vector<int>{11, 2, 3, 12}));
}

TEST_F(Pasteboard, CuttingASelectionRemovesItAndPastesElsewhere) {
    p.select(2, 4);
    p.movie().setFrameView(4);
    p.preview.calls.clear();
    p.doc.edit([&] { EXPECT_EQ(p.track().cutSelectionToPasteboard(), 0); });
    // The three selected frames are removed, and the preview sees three frames removed after the
    // first.
    EXPECT_EQ(p.order(), (std::vector<int>{1, 5}));
    EXPECT_EQ(p.preview.calls, QStringList{"remove 1 3"});
    p.movie().setFrameView(2);
    // Displayed frame 2 now shows picture 5, so the cut frames go in after it.
    p.doc.edit([&] { EXPECT_EQ(p.track().pastePictFromPasteboardReplace(false), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 5, 2, 3, 4}));
}

TEST_F(Pasteboard, ARefusedPasteboardKeepsTheSelection) {
    board.refuse = true;
    p.select(2, 4);
    // A refused cut of a selection returns 1009 and removes nothing.
    p.doc.edit([&] { EXPECT_EQ(p.track().cutSelectionToPasteboard(), 1009); });
    EXPECT_EQ(p.order(), range(1, 5));
}
