// Pastes arbitrary bytes as the movie on the pasteboard, inserting and replacing: whatever
// another program put there under the movie type must paste, be refused with a code, or
// change nothing, never crash.
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTPasteboard.h"

#include "Bitmap.h"
#include "Image.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Holds only the last mime data given to it, in memory, so the paste reads the fuzz bytes without
// touching the system clipboard.
class FuzzPasteboard : public FWTPasteboard {
public:
    bool setMimeData(std::unique_ptr<QMimeData> data) override {
        m_data = std::move(data);
        return true;
    }
    const QMimeData* mimeData() const override { return m_data.get(); }

private:
    std::unique_ptr<QMimeData> m_data;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The application, the scratch directory and the pasteboard are built once for the whole run.
    // The pasteboard is installed again for every input.
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static FuzzPasteboard pasteboard;
    FWTPasteboard::setGeneralPasteboard(&pasteboard);

    auto preset = std::make_shared<FWTMoviePreset>(QVariantMap{{FWTDocumentSettingWidth, 8},
                                                               {FWTDocumentSettingHeight, 6},
                                                               {FWTDocumentSettingFrameRate, 12},
                                                               {FWTDocumentSettingPixelAspectRatio, 1.0},
                                                               {FWTDocumentSettingStartTimeCode, "00:00:00:00"}});
    FWTMovie movie;
    // Each input gets a fresh 8 × 6, 12 fps project; if the movie cannot be created, the input is
    // skipped.
    if (movie.createQTMovieWithSettings(preset, dir.path() + QStringLiteral("/paste.mov"), false) != 0)
        return 0;
    imaging::Bitmap bitmap(8, 6, imaging::PixelLayout::ARGB);
    bitmap.fill({10, 20, 30, 255});
    // One solid frame exists before pasting, so the replacing paste below has frames to select.
    movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 3, false);

    auto mime = std::make_unique<QMimeData>();
    mime->setData(FWTPasteboardTypeMovie, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    pasteboard.setMimeData(std::move(mime));
    // The first paste inserts at frame view 1. The second selects frames 1 to 2 and replaces them,
    // so both paste paths read the same bytes.
    movie.setFrameView(1);
    movie.theCaptureTrack()->pastePictFromPasteboardReplace(false);
    movie.setSelectionStart(1);
    movie.setSelectionEnd(2);
    movie.theCaptureTrack()->pastePictFromPasteboardReplace(true);
    // The document is closed before the movie goes out of scope at the end of the input.
    movie.closeDocument();
    return 0;
}
