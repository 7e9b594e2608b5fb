/*
 * Flattens an image onto opaque black and writes it as TIFF. It writes either straight to the path
 * or through QSaveFile, which replaces the target only on commit.
 */
#include "FileOutput.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace FileOutput {

bool writeTIFFRepresentationToFile(const QImage& image, const QString& path, bool atomically) {
    if (path.isEmpty() || image.isNull()) {
        return false;
    }
    QImage canvas(image.size(), QImage::Format_RGBA8888);
    // QPainter composites the source over this fill, so any transparent areas of the source come
    // out black.
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
    }
    if (!atomically) {
        QImageWriter writer(path, "tiff");
        return writer.write(canvas);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "tiff");
    if (!writer.write(canvas)) {
        // Discards the temporary file, so the existing file at the path is left untouched.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace FileOutput
