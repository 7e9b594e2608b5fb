#pragma once
// Writes pictures into one animated GIF that repeats forever, with one global colour table
// shared by every frame. The writing runs on the exporter's own thread; each picture is asked
// of the provider on the main thread, one at a time. Two passes keep memory bounded whatever
// the length: the pictures are spilled to an unnamed temporary file while one colour
// histogram is counted, then the palette is cut from the histogram and every frame is read
// back, dithered to it and written. The GIF is written beside the target under a private
// name and renamed into place only when complete: a cancel, a missing picture or a write
// error leaves no file at the target. The completion runs exactly once, on the main thread.
//
// Made, started and destroyed on the main thread; destroying it stops a running export.
#include "FWTExchangeParts.h"
#include "FWTMainThreadHop.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class DispatchQueue;
}

class FWTGifExporter : public QObject, public FWTGifExporterInterface {
    Q_OBJECT
public:
    explicit FWTGifExporter(const QUrl& exportURL, QObject* parent = nullptr);
    ~FWTGifExporter() override;

    const QUrl& exportURL() const { return m_exportURL; }
    bool shouldCancelExport() const { return m_shouldCancelExport; }

    // frameCount pictures at frameRate; the provider answers the picture of a 0-based index
    // (a null picture ends the export unsuccessfully).
    void exportImages(unsigned frameCount, double frameRate, Provider provider,
                      std::function<void(bool success)> completion) override;
    // Stops before the next picture is asked for.
    void cancelExport() override { m_shouldCancelExport = true; }

    // The frame delay in hundredths of a second that GIF stores for a rate (at least 1).
    static int delayForFrameRate(double frameRate);

private:
    bool run(unsigned frameCount, double frameRate, const Provider& provider);
    void performCompletionHandler(bool success);

    QUrl m_exportURL;
    std::atomic<bool> m_shouldCancelExport{false};
    std::function<void(bool)> m_completionHandler;
    FWTMainThreadHop m_hop;
    std::unique_ptr<platform::DispatchQueue> m_queue;
};
