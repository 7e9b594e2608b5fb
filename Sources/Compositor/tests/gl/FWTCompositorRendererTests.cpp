// The compositor's drawing order, drawn off-screen: a table of scenes (blend, frame shown,
// blinking phase, hidden live picture, media shown, colour picking, cue video, overlays), each
// checked by the layers drawn and by the pixels at the centre (and where a layer shows alone).
#include "CompositorTestSupport.h"
#include "DXPreviewTexture.h"
#include "FWTCompositorRenderer.h"

#include "GLTestContext.h"

#include <gtest/gtest.h>

#include <functional>

using namespace compositortest;
using Layer = FWTCompositorRenderer::Layer;
using platform::gl::Framebuffer;

namespace {

// The centre probe reads (W / 2, H / 2) = (32, 24).
constexpr int W = 64;
constexpr int H = 48;
const imaging::Rgba8 kRed{255, 0, 0, 255};
const imaging::Rgba8 kBlue{0, 0, 255, 255};
const imaging::Rgba8 kGreen{0, 255, 0, 255};
const imaging::Rgba8 kYellow{255, 255, 0, 255};
const imaging::Rgba8 kMagenta{255, 0, 255, 255};
const imaging::Rgba8 kCyan{0, 255, 255, 255};
// The centre colour when only the checkerboard is drawn.
const Unit kWhite{1, 1, 1};

// The scene's pictures: the stored frame red; the camera blue, filtered to green (so the
// unfiltered picture of colour picking is told apart); background yellow; foreground a
// magenta block in the top-left corner over transparency; cue video cyan.
struct Scene {
    Scene()
        : movie(QStringLiteral("Movie"), solid(W, H, kRed)), preview(QStringLiteral("Live")),
          background(QStringLiteral("BackgroundTracks"), solid(W, H, kYellow)),
          foreground(QStringLiteral("ForegroundTracks"), foregroundPicture()),
          cue(QStringLiteral("Cue Video Sync"), solid(W, H, kCyan)) {
        preview.setVideoFrame(solidImage(W, H, kBlue));
        imaging::params::ColorMatrix blueToGreen;
        blueToGreen.red = {0, 0, 0, 0};
        blueToGreen.green = {0, 0, 1, 0};
        blueToGreen.blue = {0, 0, 0, 0};
        preview.setColorCorrectionMatrix(blueToGreen);
        // Blue is the camera's own colour; keying stays off until the keyed-out case turns it on.
        preview.setChromaKeyColor(imaging::Color{0, 0, 1, 1});
        // The movie and live picture are always wired; background, foreground and cue video are
        // added only by showMedia or by a case.
        layers.hasMovie = true;
        layers.movieTexture = &movie;
        layers.previewTexture = &preview;
        layers.movieSize = QSizeF(W, H);
        layers.movieViewSize = QSizeF(W, H);
    }
    // The 16×12 magenta block covers the probe at (4, 4) but not the centre at (32, 24).
    static imaging::Bitmap foregroundPicture() {
        imaging::Bitmap b = solid(W, H, {0, 0, 0, 0});
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                b.setPixel(x, y, kMagenta);
        return b;
    }
    void showMedia() {
        layers.backgroundTexture = &background;
        layers.foregroundTexture = &foreground;
    }

    PictureTexture movie;
    DXPreviewTexture preview;
    PictureTexture background;
    PictureTexture foreground;
    PictureTexture cue;
    FWTCompositorLayers layers;
    FWTCompositorState state;
};

// One scene: a name for SCOPED_TRACE, the state changes, the layers expected in drawing order and
// the expected centre colour.
struct SceneCase {
    const char* name;
    std::function<void(Scene&)> setUp;
    std::vector<Layer> layers;
    Unit centre;
    // An optional second probe: (x, y) and its colour.
    int probeX = -1, probeY = -1;
    // A probeX of −1 leaves the second probe unchecked.
    Unit probe{};
};

// movieFrameView 1 stands the scene on the first stored frame, and the blend sets the live
// picture's alpha over it.
void atFrame(Scene& s, float blend) {
    s.state.hasStopMotionMovieFrames = true;
    s.state.movieFrameView = 1;
    s.state.previewBlend = blend;
}

void blinking(Scene& s, bool livePhase) {
    s.state.isBlinkingRunning = true;
    // A blinkingState of true is the phase that shows the live picture.
    s.state.blinkingState = livePhase;
}

const Unit red = unit(kRed), green = unit(kGreen), blue = unit(kBlue), yellow = unit(kYellow), magenta = unit(kMagenta),
           cyan = unit(kCyan);

std::vector<SceneCase> sceneCases() {
    return {
        {"movie without frames shows the live picture at the blend",
         [](Scene& s) { s.state.previewBlend = 1.0f; },
         {Layer::Checkerboard, Layer::Preview},
         green},
        {"half blend at a frame: the frame, then the live picture at 0.5",
         [](Scene& s) { atFrame(s, 0.5f); },
         {Layer::Checkerboard, Layer::Movie, Layer::Preview},
         mix(red, green, 0.5)},
        {"full blend at a frame hides the frame",
         [](Scene& s) { atFrame(s, 1.0f); },
         {Layer::Checkerboard, Layer::Preview},
         green},
        {"blend 0 at a frame: the frame alone",
         [](Scene& s) { atFrame(s, 0.0f); },
         {Layer::Checkerboard, Layer::Movie},
         red},
        {"blend 0 before the first frame: nothing over the checkerboard",
         [](Scene& s) {
             // Frames exist but movieFrameView is left as constructed, so the scene stands before
             // the first frame.
             s.state.hasStopMotionMovieFrames = true;
             s.state.previewBlend = 0.0f;
         },
         {Layer::Checkerboard},
         kWhite},
        {"blinking, blend 0, frame phase: the frame alone",
         [](Scene& s) {
             atFrame(s, 0.0f);
             blinking(s, false);
         },
         {Layer::Checkerboard, Layer::Movie},
         red},
        {"blinking, blend 0, live phase: the live picture at 1 over the frame",
         [](Scene& s) {
             // The blend is 0, yet the live phase draws the live picture fully opaque over the
             // frame.
             atFrame(s, 0.0f);
             blinking(s, true);
         },
         {Layer::Checkerboard, Layer::Movie, Layer::Preview},
         green},
        {"blinking, blend 0.5, live phase, marked: the indicator too",
         [](Scene& s) {
             atFrame(s, 0.5f);
             blinking(s, true);
             s.state.markPreviewWhenBlinking = true;
             // The indicator at (8, 8) carries the half blend 0.8 of the way to red, checked
             // within 3.
             s.state.blinkingIndicatorPoint = QPointF(8, 8);
         },
         {Layer::Checkerboard, Layer::Movie, Layer::Preview, Layer::BlinkingIndicator},
         mix(red, green, 0.5),
         8,
         8,
         mix(mix(red, green, 0.5), red, 0.8)},
        {"blinking before the first frame: the live picture at the blend in both phases",
         [](Scene& s) {
             s.state.previewBlend = 0.5f;
             // Before the first frame the frame phase still draws the live picture, at 0.5 over
             // the white checkerboard.
             blinking(s, false);
         },
         {Layer::Checkerboard, Layer::Preview},
         mix(kWhite, green, 0.5)},
        {"hidden live picture (playback): only the frame, no cue video or overlays",
         [](Scene& s) {
             atFrame(s, 0.5f);
             s.state.isPreviewHidden = true;
             // Cue video and the grid are both requested, yet neither is drawn while the live
             // picture is hidden.
             s.state.isCueVideoTrackVisible = true;
             s.layers.cueVideoTexture = &s.cue;
             s.state.overlays.gridEnabled = true;
         },
         {Layer::Checkerboard, Layer::Movie},
         red},
        {"colour picking: the unfiltered camera picture alone, opaque",
         [](Scene& s) {
             atFrame(s, 0.5f);
             // The blend of 0.5 is ignored: the unfiltered blue camera picture is drawn opaque in
             // place of the movie.
             s.state.isSelectingChromaKeyColorMode = true;
         },
         {Layer::Checkerboard, Layer::PickingPreview},
         blue},
        {"media shown: background, live picture, foreground through the buffer at the blend",
         [](Scene& s) {
             atFrame(s, 0.5f);
             // Background, live picture and foreground are flattened in the buffer and drawn at
             // 0.5; at (4, 4) the magenta foreground covers the green, giving half red and half
             // magenta.
             s.showMedia();
         },
         {Layer::Checkerboard, Layer::Movie, Layer::CompositedPreview},
         mix(red, green, 0.5),
         4,
         4,
         mix(red, magenta, 0.5)},
        {"media shown, live picture keyed out: the background shows through it",
         [](Scene& s) {
             atFrame(s, 0.5f);
             s.showMedia();
             // The blue camera picture matches the key colour, so the buffer shows the yellow
             // background where the picture was.
             s.preview.setDoChromaKeying(true);
         },
         {Layer::Checkerboard, Layer::Movie, Layer::CompositedPreview},
         mix(red, yellow, 0.5)},
        {"media hidden: the live picture is drawn directly",
         [](Scene& s) {
             atFrame(s, 0.5f);
             s.showMedia();
             s.background.setIsTextureVisible(false);
             // With both media textures hidden, the buffer is skipped and the live picture is
             // drawn directly.
             s.foreground.setIsTextureVisible(false);
         },
         {Layer::Checkerboard, Layer::Movie, Layer::Preview},
         mix(red, green, 0.5)},
        {"cue video at its alpha over the frame",
         [](Scene& s) {
             atFrame(s, 0.0f);
             s.state.isCueVideoTrackVisible = true;
             s.layers.cueVideoTexture = &s.cue;
             // The cue's own alpha of 0.5 applies; the blend is 0, so the live picture is absent.
             s.layers.cueVideoAlpha = 0.5f;
         },
         {Layer::Checkerboard, Layer::Movie, Layer::CueVideo},
         mix(red, cyan, 0.5)},
        {"framing overlays last",
         [](Scene& s) {
             atFrame(s, 0.0f);
             // The title-safe overlay does not reach the centre, which stays the frame's red.
             s.state.overlays.titleSaveAreaOverlayEnabled = true;
         },
         {Layer::Checkerboard, Layer::Movie, Layer::FramingOverlays},
         red},
    };
}

class FWTCompositorRendererTest : public platform::gl::testing::GLTest {};

TEST_F(FWTCompositorRendererTest, SceneTable) {
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(c.name);
        // The scene, context and renderer are fresh for each case, so no state carries from one
        // case to the next.
        Scene scene;
        c.setUp(scene);
        FWTOpenGLContext context;
        FWTCompositorRenderer renderer;
        Framebuffer target = Framebuffer::create(QSize(W, H));
        ASSERT_FALSE(target.isNull());
        std::vector<Layer> drawn;
        {
            Framebuffer::Binding binding(target);
            context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
            drawn = renderer.draw(QRectF(0, 0, W, H), scene.state, scene.layers, context);
        }
        EXPECT_EQ(drawn, c.layers);
        const imaging::Bitmap pixels = target.read(imaging::PixelLayout::BGRA);
        EXPECT_TRUE(near(pixels.pixel(W / 2, H / 2), c.centre));
        if (c.probeX >= 0) {
            // Probes use a tolerance of 3, where the centre check uses the default of near.
            EXPECT_TRUE(near(pixels.pixel(c.probeX, c.probeY), c.probe, 3)) << "probe";
        }
    }
}

// A preset can change the movie size: the buffer of the composited live picture follows it
// instead of drawing the live picture at the old size.
TEST_F(FWTCompositorRendererTest, CompositedPreviewBufferFollowsTheMovieSize) {
    Scene scene;
    atFrame(scene, 0.5f);
    scene.showMedia();
    FWTOpenGLContext context;
    FWTCompositorRenderer renderer;
    Framebuffer target = Framebuffer::create(QSize(W, H));
    // The binding is held for the whole test, across both draws.
    Framebuffer::Binding binding(target);
    context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
    renderer.draw(QRectF(0, 0, W, H), scene.state, scene.layers, context);
    // Showing media made the renderer create the buffer, sized to the 64×48 movie.
    ASSERT_NE(renderer.previewPBuffer(), nullptr);
    EXPECT_EQ(renderer.previewPBuffer()->requestedBufferSize(), QSizeF(W, H));
    // Both sizes halve, as a preset could change them; the next draw must bring the buffer's
    // requested size to 32×24.
    scene.layers.movieSize = QSizeF(32, 24);
    scene.layers.movieViewSize = QSizeF(32, 24);
    renderer.draw(QRectF(0, 0, W, H), scene.state, scene.layers, context);
    ASSERT_NE(renderer.previewPBuffer(), nullptr);
    EXPECT_EQ(renderer.previewPBuffer()->requestedBufferSize(), QSizeF(32, 24));
}

} // namespace
