#pragma once

#include "ExportSetting.h"
#include "MovieTypes.h"
#include "ResultCode.h"

#include <QSize>
#include <QString>

#include <functional>

namespace moviekit {

class Movie;

// Exports a time range of a movie through FFmpeg with one export setting: each output frame
// is composited by the FrameRenderer, converted by swscale and encoded; the enabled sound
// tracks of the range, mixed, become the file's sound stream (ExportSoundStream).
//
// The file is written beside the target under a hidden temporary name and renamed into place
// only when the export has succeeded: a failed or cancelled export leaves no file behind,
// and an older file at the target stays until the new one is complete.
//
// Runs on the calling thread; the movie belongs to that thread for the duration.
class MovieExporter {
public:
    // Called after every frame with the fraction done (0…1); answering false cancels.
    using Progress = std::function<bool(double fractionDone)>;

    inline static constexpr ResultCode UserCanceled = -128;

    explicit MovieExporter(ExportSetting setting);

    const ExportSetting& setting() const { return m_setting; }
    // Size and frame rate overrides (the preview render fits the screen); 0 keeps the
    // setting's size policy or the movie's own frame rate.
    void setExportedMovieWidth(int width) { m_width = width; }
    void setExportedMovieHeight(int height) { m_height = height; }
    void setExportedMovieFrameRate(double rate) { m_frameRate = rate; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Exports [start, start + duration) (movie units) to path. UserCanceled when the progress
    // callback said stop; other codes with *message for what failed.
    ResultCode exportMovie(const Movie& movie, const QString& path, TimeValue start, TimeValue duration,
                           QString* message = nullptr);

    // The frame rate a movie shows at: its first enabled video track's first sample's rate,
    // or 25 when it has none.
    static double naturalFrameRate(const Movie& movie);

private:
    ExportSetting m_setting;
    int m_width = 0;
    int m_height = 0;
    double m_frameRate = 0;
    Progress m_progress;
};

} // namespace moviekit
