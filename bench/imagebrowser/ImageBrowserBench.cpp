// The image browser with many items: what a repaint of the visible area costs as the
// collection grows (only the visible cells are drawn, so it should not grow), beside a plain
// blit of a picture of the same size (the floor for putting that many pixels on screen).
#include "DXImageBrowserCell.h"
#include "DXImageBrowserDataSource.h"
#include "DXImageBrowserItem.h"
#include "DXImageBrowserView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

// An item with a fixed picture and title. It always reports CGImageRepresentation as its type.
class BenchItem : public DXImageBrowserItem {
public:
    BenchItem(QImage image, QString title) : m_image(std::move(image)), m_title(std::move(title)) {}
    QImage imageRepresentation() const override { return m_image; }
    const QString& imageRepresentationType() const override { return CGImageRepresentation; }
    QString imageTitle() const override { return m_title; }

private:
    QImage m_image;
    QString m_title;
};

// Items sharing a few thumbnails, as a folder of camera pictures at thumbnail size would.
class BenchSource : public DXImageBrowserDataSource {
public:
    // Sixteen 160×120 pictures with hues 0, 22, … 330 are shared round-robin: item 17 gets picture
    // 1. QImage copies share pixel data, so a large count still holds only sixteen pixel buffers.
    explicit BenchSource(unsigned count) {
        std::vector<QImage> pictures;
        for (int i = 0; i < 16; ++i) {
            QImage picture(160, 120, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv(i * 22, 180, 220));
            pictures.push_back(picture);
        }
        for (unsigned i = 0; i < count; ++i) {
            items.push_back(
                std::make_shared<BenchItem>(pictures[i % pictures.size()], QStringLiteral("IMG_%1.JPG").arg(i)));
        }
    }
    unsigned numberOfItemsInImageBrowser(DXImageBrowserView*) override { return unsigned(items.size()); }
    // There is no bounds check, so the view must ask only for indices below items.size().
    std::shared_ptr<DXImageBrowserItem> imageBrowserItemAtIndex(DXImageBrowserView*, unsigned index) override {
        return items[index];
    }
    std::vector<std::shared_ptr<BenchItem>> items;
};

class CountingCell : public DXImageBrowserCell {
public:
    CountingCell(std::shared_ptr<DXImageBrowserItem> item, long* counter)
        : DXImageBrowserCell(std::move(item)), m_counter(counter) {}
    // The counter goes up before drawing, so it counts every drawWithFrame call, including those
    // that draw nothing visible.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const DXImageBrowserView* view) override {
        ++*m_counter;
        DXImageBrowserCell::drawWithFrame(painter, frame, view);
    }

private:
    // This points into the view's painted field, so the cell must not outlive its view.
    long* m_counter;
};

class CountingView : public DXImageBrowserView {
public:
    // makeCell is const, which is why painted is mutable.
    std::unique_ptr<DXImageBrowserCell> makeCell(std::shared_ptr<DXImageBrowserItem> item) const override {
        return std::make_unique<CountingCell>(std::move(item), &painted);
    }
    mutable long painted = 0;
};

// A browser of `count` items in a 1000 × 700 scroll area, scrolled to the middle, with
// titles, shadows and borders on.
struct Browser {
    // With no frame and no scroll bars, the viewport is the full 1000×700. The first processEvents
    // lets the shown area lay out before the data source is set. The second lets the scroll to
    // half the maximum take effect.
    explicit Browser(unsigned count) : source(count) {
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // setWidget hands the view to the scroll area, which deletes it. The source is declared
        // before the area, so it is destroyed after the view.
        view = new CountingView;
        view->setCellSizeScaleFactor(40);
        view->setDrawImageNames(true);
        view->setDrawShadow(true);
        area.setWidget(view);
        area.resize(1000, 700);
        area.show();
        QApplication::processEvents();
        view->setDataSource(&source);
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
    }
    // The data source is detached while both the view and the source still exist.
    ~Browser() { view->setDataSource(nullptr); }

    BenchSource source;
    QScrollArea area;
    CountingView* view;
};

// Seconds per blit of a viewport-sized picture: the floor of any repaint of that area.
double blitSeconds(QImage& target) {
    // Times 50 drawImage calls of a viewport-sized picture onto target. Each rep opens and closes
    // its own QPainter, as a repaint would.
    QImage picture(target.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkGray);
    constexpr int reps = 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < reps; ++i) {
        QPainter painter(&target);
        painter.drawImage(0, 0, picture);
    }
    return clock.nsecsElapsed() / 1e9 / reps;
}

void BM_LayoutAndPaintVisibleArea(benchmark::State& state) {
    Browser browser(unsigned(state.range(0)));
    CountingView* view = browser.view;
    const QRect visible = view->visibleRect().toAlignedRect();
    QImage target(visible.size(), QImage::Format_ARGB32_Premultiplied);
    // Warm the thumbnail and shadow caches once, as the first paint on screen does.
    view->render(&target, QPoint(), QRegion(visible));
    // The counter is reset after the warm-up so it counts only the timed repaints.
    view->painted = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        // setFrameSize is given the unchanged current size, so whatever it does is timed together
        // with the render.
        view->setFrameSize(QSizeF(view->size()));
        view->render(&target, QPoint(), QRegion(visible));
        benchmark::DoNotOptimize(target.constBits());
    }
    // QElapsedTimer spans the whole state loop. Dividing by iterations gives seconds per repaint.
    const double ours = clock.nsecsElapsed() / 1e9 / double(state.iterations());
    const double floor = blitSeconds(target);
    state.counters["items"] = double(state.range(0));
    // If only the visible cells are drawn, this stays about the same across 1000, 10000 and 50000
    // items.
    state.counters["cells_painted_per_repaint"] = double(view->painted) / double(state.iterations());
    state.counters["ms_per_repaint"] = ours * 1e3;
    state.counters["blit_ms"] = floor * 1e3;
    // A zero floor gives 0 rather than dividing by it.
    state.counters["ratio_to_blit"] = floor > 0 ? ours / floor : 0;
}

void BM_ReloadData(benchmark::State& state) {
    Browser browser(unsigned(state.range(0)));
    for (auto _ : state) {
        browser.view->reloadData();
    }
    // Items processed are iterations times the item count, so the rate is items reloaded per
    // second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RubberBandRelease(benchmark::State& state) {
    Browser browser(unsigned(state.range(0)));
    CountingView* view = browser.view;
    const QRectF visible = view->visibleRect();
    // The drag runs from just inside the top-left corner to the centre of the visible rect. The
    // move carries the left button as held.
    const QPointF from = visible.topLeft() + QPointF(1, 1);
    const QPointF to = visible.center();
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &press); // clears the selection
        QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(view, &release);
    }
    // This is read once, after the last iteration's release.
    state.counters["selected"] = double(view->numberOfSelectedItems());
}

void BM_ReloadDataAtIndex(benchmark::State& state) {
    Browser browser(unsigned(state.range(0)));
    unsigned index = 0;
    for (auto _ : state) {
        browser.view->reloadDataAtIndex(index);
        // 7919 is prime and shares no factor with 10000, so the index visits all 10000 items
        // before repeating: 0, 7919, 5838, 3757, …
        index = (index + 7919) % unsigned(state.range(0));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LayoutAndPaintVisibleArea)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadData)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandRelease)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadDataAtIndex)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

// QApplication is built first. It takes int& argc and removes the arguments it recognizes, so
// ReportUnrecognizedArguments then sees only what is left.
int main(int argc, char** argv) {
    // Painting needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // This must be set before QApplication is constructed, which is when the platform plugin
        // is chosen. A value that is already set is left alone.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
