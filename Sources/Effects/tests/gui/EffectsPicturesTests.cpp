// Pictures of the effects, for the eye and against the reference: every factory preset
// through the tilt-shift and colour chains on the GLSL evaluator against the processor's,
// each written as a PNG; the tilt-shift handles drawn by the compositor over the tilted
// live picture; the two panels and the tint wheel as a user sees them.
#include "FWTColorCorrectionPopOverController.h"
#include "FWTColorCorrectionPreset.h"
#include "FWTPresets.h"
#include "FWTSidebarRecordingColorCorrectionController.h"
#include "FWTSidebarRecordingTiltShiftController.h"
#include "FWTTiltShiftOverlayTextureGenerator.h"

#include "CpuEvaluator.h"
#include "DXPreviewTexture.h"
#include "FWTCompositorRenderer.h"
#include "FWTOpenGLContext.h"
#include "Framebuffer.h"
#include "GLEvaluator.h"
#include "GLTestContext.h"
#include "ImageFilters.h"
#include "TestEnvironment.h"
#include "TiltShiftRecipe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// W and H size the test picture. In the overlay test they also size the framebuffer, the movie and
// the projection. The edge-energy loop runs x up to W, so every rendered bitmap is expected to be
// W pixels wide.
constexpr int W = 480;
constexpr int H = 270;

// A toy town: sky, hills, rows of houses with windows and a striped road: sharp edges
// everywhere, so blur and sharpening show.
QImage townPicture() {
    QImage picture(W, H, QImage::Format_ARGB32);
    QPainter p(&picture);
    // The sky gradient runs over the top half only, and the fill beyond H / 2 takes the last
    // colour. Because the fill covers the whole picture, no pixel of the fresh ARGB32 image is
    // left unpainted.
    QLinearGradient sky(0, 0, 0, H / 2);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.fillRect(0, 0, W, H, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 150, 70));
    // Both hills are ellipses partly off the canvas, so only their tops show above the houses and
    // road.
    p.drawEllipse(QRectF(-100, H * 0.35, W * 0.8, H));
    p.drawEllipse(QRectF(W * 0.4, H * 0.4, W, H));
    const QColor walls[] = {QColor(220, 80, 60), QColor(240, 200, 90), QColor(90, 120, 200), QColor(240, 240, 230)};
    // There are three rows of houses, each 50 px lower and 8 px larger than the last. Row 0 sits
    // at y 90 with 26 px walls every 38 px from x -10. Row 2 sits at y 190 with 42 px walls every
    // 54 px from x 16.
    for (int row = 0; row < 3; ++row) {
        const int y = H / 3 + row * 50;
        const int size = 26 + row * 8;
        for (int x = -10 + row * 13, i = 0; x < W; x += size + 12, ++i) {
            // Adding the row to the index shifts the four wall colours by one per row, so the same
            // colour never stacks straight above itself.
            p.setBrush(walls[(i + row) % 4]);
            p.drawRect(x, y, size, size);
            p.setBrush(QColor(120, 40, 30));
            // The roof overhangs the wall by 3 px on each side, and its peak sits size / 2 above
            // the wall top.
            p.drawPolygon(QPolygon({QPoint(x - 3, y), QPoint(x + size / 2, y - size / 2), QPoint(x + size + 3, y)}));
            p.setBrush(QColor(40, 50, 70));
            // Each house gets two square windows of size / 5. For size 26 that is 5 px windows at
            // x + 6 and x + 15.
            p.drawRect(x + size / 4, y + size / 4, size / 5, size / 5);
            p.drawRect(x + size * 3 / 5, y + size / 4, size / 5, size / 5);
        }
    }
    // The road takes the bottom 30 rows. White dashes 22 px long and 4 px high start every 40 px
    // at row H - 17.
    p.fillRect(0, H - 30, W, 30, QColor(60, 60, 60));
    p.setBrush(Qt::white);
    for (int x = 0; x < W; x += 40)
        p.drawRect(x, H - 17, 22, 4);
    return picture;
}

imaging::Image townImage() {
    // The QImage is wrapped as a BGRA bitmap and then as an imaging::Image, the form both the
    // filters and the evaluators take.
    return imaging::Image::fromBitmap(imaging::Bitmap::fromQImage(townPicture(), imaging::PixelLayout::BGRA));
}

// Returns the largest absolute byte difference over every channel of every pixel, alpha included.
// It reads width * 4 bytes per row of both bitmaps, so b must have a's size and 4-byte pixels.
int worstDifference(const imaging::Bitmap& a, const imaging::Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* ra = a.scanLine(y);
        const std::uint8_t* rb = b.scanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(ra[x]) - int(rb[x])));
    }
    return worst;
}

// Lower-cases the preset name and turns spaces into hyphens, so a name such as "Big Blur" becomes
// "big-blur" in the PNG file name.
QString fileName(const QString& presetName) {
    QString name = presetName.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

// The fixture adds nothing of its own; every test here runs under GLTest.
class EffectsPicturesTest : public platform::gl::testing::GLTest {};

// Each factory tilt-shift preset, as the panel hands it to the filters, on both evaluators.
TEST_F(EffectsPicturesTest, TiltShiftPresetsMatchTheProcessor) {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("effects"));
    const imaging::Image town = townImage();
    imaging::GLEvaluator gl;
    FWTTiltShiftPresets& store = FWTTiltShiftPresets::sharedPresets();
    // Exactly four factory presets are required, so adding or removing one fails here before any
    // picture is rendered.
    ASSERT_EQ(store.factoryPresets().size(), 4);
    for (const FWTPresets::PresetPtr& preset : store.factoryPresets()) {
        SCOPED_TRACE(preset->name().toStdString());
        // Each preset gets a fresh panel, so no value from the previous preset carries over. The
        // filters take the panel's filterSettings rather than the preset's raw values, so the
        // panel's translation is checked too.
        FWTSidebarRecordingTiltShiftController panel(true);
        panel.applySettingsFromPreset(preset);
        const imaging::Image tilted = imaging::tiltShift(town, panel.filterSettings());
        const imaging::Bitmap cpu = imaging::CpuEvaluator().render(tilted, imaging::PixelLayout::BGRA);
        platform::Error error;
        // A null bitmap means the GL render failed; the assertion prints the error the evaluator
        // filled in.
        const imaging::Bitmap glsl = gl.render(tilted, imaging::PixelLayout::BGRA, &error);
        ASSERT_FALSE(glsl.isNull()) << error.localizedDescription().toStdString();
        // Allows up to 3 per byte channel between the CPU and GLSL results of the tilt-shift
        // chain.
        EXPECT_LE(worstDifference(cpu, glsl), 3);
        // The CPU result is saved as the reference picture for this preset.
        ASSERT_TRUE(cpu.toQImage().save(dir + "/tiltshift-" + fileName(preset->name()) + ".png"));
        // The sharp band stays sharper than the blurred top: neighbouring pixels differ more.
        auto edgeEnergy = [&](int y0, int y1) {
            long sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 1; x < W; ++x)
                    sum += std::abs(int(cpu.scanLine(y)[4 * x + 1]) - int(cpu.scanLine(y)[4 * (x - 1) + 1]));
            return sum;
        };
        const QPointF v = panel.vectorOne();
        // vectorOne's y counts up from the bottom, so 1 - y turns it into a row from the top. For
        // y 0.5 the band row is 135 and rows 125 to 144 are compared.
        const int band = int((1.0 - v.y()) * H); // rows from the top
        EXPECT_GT(edgeEnergy(band - 10, band + 10), edgeEnergy(0, 20) * 2) << "band row " << band;
    }
    // The unfiltered town is saved beside the filtered ones for comparison by eye.
    ASSERT_TRUE(townPicture().save(dir + "/tiltshift-original.png"));
}

TEST_F(EffectsPicturesTest, ColorCorrectionPresetsMatchTheProcessor) {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("effects"));
    const imaging::Image town = townImage();
    imaging::GLEvaluator gl;
    for (const FWTPresets::PresetPtr& preset : FWTColorCorrectionPresets::sharedPresets().factoryPresets()) {
        SCOPED_TRACE(preset->name().toStdString());
        // Each preset gets its own texture and panel. The provider returns the local texture, so
        // the panel writes its matrix and gamma there.
        DXPreviewTexture texture(QStringLiteral("Live"));
        FWTSidebarRecordingColorCorrectionController panel;
        panel.setPreviewTextureProvider([&] { return &texture; });
        // Switched on before the preset is applied, because with the switch off the panel writes
        // the identity matrix instead of the preset's values.
        panel.setEnableColorCorrection(true);
        panel.applySettingsFromPreset(preset);
        // Runs the town through whatever filters the panel has just set on the texture.
        const imaging::Image corrected = texture.applyFiltersToFrame(town);
        const imaging::Bitmap cpu = imaging::CpuEvaluator().render(corrected, imaging::PixelLayout::BGRA);
        const imaging::Bitmap glsl = gl.render(corrected, imaging::PixelLayout::BGRA);
        ASSERT_FALSE(glsl.isNull());
        // Allows up to 2 per byte channel for the colour chain, tighter than the tilt-shift
        // tolerance.
        EXPECT_LE(worstDifference(cpu, glsl), 2);
        ASSERT_TRUE(cpu.toQImage().save(dir + "/colorcorrection-" + fileName(preset->name()) + ".png"));
    }
}

// The compositor draws the handles over the tilted live picture.
TEST_F(EffectsPicturesTest, TiltShiftOverlayOverTheLivePicture) {
    FWTSidebarRecordingTiltShiftController panel(true);
    DXPreviewTexture preview(QStringLiteral("Live"));
    // Each read of the preview's clock returns one more than the last: 1, 2, 3. The shared_ptr
    // keeps the counter alive inside the copied lambda.
    auto now = std::make_shared<double>(0.0);
    preview.setClock([now] { return *now += 1.0; });
    panel.setPreviewTextureProvider([&] { return &preview; });
    panel.applySettingsFromPreset(FWTTiltShiftPresets::sharedPresets().defaultPreset());
    panel.setTiltShiftEnabled(true);
    // Pushes the settings to the preview at once, without waiting for a turn of the event loop.
    panel.updateTiltShift();
    preview.setVideoFrame(townImage());

    FWTTiltShiftOverlayTextureGenerator overlay;
    // Setting the movie size in pixels makes the overlay's points come out in movie pixels, which
    // here are also framebuffer pixels.
    overlay.setMovieSize(QSizeF(W, H));
    // The handles copy the panel's two vectors and blur distance, so they sit where the tilt-shift
    // band is.
    overlay.restoreInterfaceWithVectorOne(panel.vectorOne(), panel.vectorTwo(), panel.blurDistance());

    FWTOpenGLContext context;
    FWTCompositorRenderer renderer;
    FWTCompositorState state;
    state.drawTiltShiftSettingsOverlay = true;
    FWTCompositorLayers layers;
    layers.hasMovie = true;
    layers.previewTexture = &preview;
    // Movie size, view size, framebuffer and projection are all W by H. One movie pixel therefore
    // maps to one framebuffer pixel, and pointOne can index the read-back pixels directly.
    layers.movieSize = layers.movieViewSize = QSizeF(W, H);
    layers.tiltShiftGenerator = &overlay;
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(W, H));
    std::vector<FWTCompositorRenderer::Layer> drawn;
    {
        // The binding lives only for the draw; the pixels are read after it ends.
        platform::gl::Framebuffer::Binding binding(target);
        context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
        drawn = renderer.draw(QRectF(0, 0, W, H), state, layers, context);
    }
    // The renderer reports which layers it drew, and the tilt-shift overlay must be among them.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), FWTCompositorRenderer::Layer::TiltShiftOverlay), drawn.end());
    const imaging::Bitmap pixels = target.read(imaging::PixelLayout::BGRA);
    ASSERT_TRUE(
        pixels.toQImage().save(platform::testing::artifactsDir(QStringLiteral("effects")) + "/tiltshift-overlay.png"));
    // The focus points are drawn in yellow at their places.
    const QPointF p1 = overlay.pointOne();
    // The point is truncated to whole pixels. Yellow here means red above 200, green above 150 and
    // blue below 80.
    const imaging::Rgba8 focus = pixels.pixel(int(p1.x()), int(p1.y()));
    EXPECT_GT(focus.r, 200);
    EXPECT_GT(focus.g, 150);
    EXPECT_LT(focus.b, 80);
}

// The panels in a window of their own, and the tint wheel open.
TEST_F(EffectsPicturesTest, PanelsAsTheUserSeesThem) {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("effects"));
    // Both panels share one preview texture.
    DXPreviewTexture texture(QStringLiteral("Live"));
    FWTSidebarRecordingColorCorrectionController colour;
    colour.setPreviewTextureProvider([&] { return &texture; });
    FWTSidebarRecordingTiltShiftController tilt(true);
    tilt.setPreviewTextureProvider([&] { return &texture; });
    QWidget window;
    window.setWindowTitle(QStringLiteral("Effects"));
    // The layout takes the window as parent, so Qt deletes it with the window.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(colour.view());
    layout->addWidget(tilt.view());
    layout->addStretch();
    window.resize(300, 420);
    window.show();
    colour.setEnableColorCorrection(true);
    // The factors 1, 0.8 and 0.6 lie close to (1, 0.75, 0.5), which ColorTests names "Orange
    // Tint", and the button title check expects that name.
    colour.setRedFactor(1.0);
    colour.setGreenFactor(0.8);
    colour.setBlueFactor(0.6);
    colour.setSaturationFactor(1.3);
    tilt.setTiltShiftEnabled(true);
    // Brings the tilt-shift view up to date with the enabled switch before the grab.
    tilt.updateUserInterfaceSettings();
    // Lets layout and painting run so the grab shows the panels as they now are.
    QApplication::processEvents();
    EXPECT_EQ(colour.colorButton()->text(), QStringLiteral("Orange Tint"));
    ASSERT_TRUE(window.grab().save(dir + "/effects-panels.png"));

    colour.openColorWheelPopUp(colour.colorButton());
    QApplication::processEvents();
    // The null check short-circuits, so isShown is only asked of an existing controller.
    ASSERT_TRUE(colour.popOverController() && colour.popOverController()->isShown());
    const QImage wheel = colour.popOverController()->popover()->grab().toImage();
    ASSERT_TRUE(wheel.save(dir + "/color-wheel.png"));
    // The marker sits on the orange side of the wheel.
    const QPointF marker = colour.popOverController()->colorWheel()->markerPosition();
    EXPECT_GT(marker.x(), 90); // right of the centre: red to yellow
    // The popover is closed before the window and panels go out of scope.
    colour.popOverController()->dismiss();
}

} // namespace
