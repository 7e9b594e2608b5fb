#pragma once
// The files a capture track hands to the graphics application: where they go, what they are
// called, which frame each came from and when it was last seen, and their removal when the
// track goes away.
//
// The exchange folder is the application's (installed through setFolderFunction); without
// one it is a folder of the user's own in the temporary folder, readable by nobody else.
// File names keep the readable "framewright_<id>_<frame>.png" pattern, with an id drawn at
// random per track, so other users and other documents cannot predict or collide with them.
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class FWTCaptureTrackExchange {
public:
    struct ExportedFile {
        QDateTime modified;  // the file's modification date when it was last taken in or handed out
        int frame = 0;       // the frame it belongs to now; 0 once that frame is gone
        int64_t sample = -1; // the stored sample that frame played then
    };

    FWTCaptureTrackExchange();
    ~FWTCaptureTrackExchange();
    FWTCaptureTrackExchange(const FWTCaptureTrackExchange&) = delete;
    FWTCaptureTrackExchange& operator=(const FWTCaptureTrackExchange&) = delete;

    // Installs the application's exchange folder; an empty function goes back to the private
    // folder, looked for afresh.
    static void setFolderFunction(std::function<QString()> function);
    // The exchange folder (made when missing); empty when there is none to be had.
    static QString folder();

    // "framewright_<id>_%d.%@" for exportFrame's formatter.
    QString fileNameFormat() const { return QStringLiteral("framewright_%1_%d.%@").arg(m_id); }

    void remember(const QString& path, const ExportedFile& file);
    std::map<QString, ExportedFile>& files() { return m_files; }
    // Renumbers the frames the files belong to; a frame mapped to 0 (or less) is forgotten,
    // its file is still removed at the end.
    void followFrames(const std::function<int(int)>& newFrameForFrame);

    // Pictures handed out keep their pixels and carry the size the movie shows them at as
    // their resolution, so that non-square pixels come back with their aspect ratio.
    static void setDisplaySize(QImage* picture, QSizeF displaySize);
    // Width ÷ height of one pixel of a picture, from its resolution; 1.0 without one.
    static double pixelAspectRatioOfPicture(const QImage& picture);

    // Removes every file handed out; 0, or 1011 when one could not be removed (the others
    // are still tried).
    int16_t deleteFiles();

private:
    QString m_id;
    std::map<QString, ExportedFile> m_files;
};
