#pragma once
// A soundtrack (role 5) or the sound that came with a cue-video movie (role 8). Beside what
// every track does it keeps a waveform of its sound for the timeline: two byte arrays,
// minima and maxima, 50 points per movie frame, reduced once when the sound arrives so that
// drawing it costs nothing more.
#include "FWTMovieTrack.h"

#include <QByteArray>

class FWTSoundTrack : public FWTMovieTrack {
    Q_OBJECT
    Q_PROPERTY(bool isExtractingSoundWave READ isExtractingSoundWave WRITE setIsExtractingSoundWave)

public:
    // Waveform points per movie frame.
    static constexpr int PointsPerFrame = 50;

    FWTSoundTrack();

    // Builds the waveform of the track's sound; 0 or an error code. A track without a
    // toolbox track answers 0 and keeps what it has. Errors go to the standard error stream;
    // the waveform then stays as it was (empty after a failed allocation).
    int16_t extractSoundGraph();

    const QByteArray& getSoundDataMin() const { return m_soundDataMin; }
    const QByteArray& getSoundDataMax() const { return m_soundDataMax; }
    int32_t getSoundDataSize() const { return m_soundDataSize; }
    bool isExtractingSoundWave() const { return m_isExtractingSoundWave; }
    void setIsExtractingSoundWave(bool extracting);

    // The reduction itself, on unsigned 8-bit mono samples (128 is silence) with
    // `pointsPerSample` points per sample: smoothed running extremes per point, then shaped
    // so that the loudest point reaches 128 ± 19; minima end at or below 128, maxima at or
    // above and at least one above their minimum. Fills *min and *max with the point count of
    // samples × pointsPerSample; 0, or -108 when the arrays cannot be had (both left empty).
    static int16_t reduceWaveform(const QByteArray& samples, double pointsPerSample, QByteArray* min, QByteArray* max);

    void setupWithUserDataDictionary(const QVariantMap& dictionary, moviekit::Movie* movie) override;
    void postTrackImport() override;
    // The copy in the project movie follows the capture track's length.
    void captureTrackEditedNotification() override { updateShadowTrack(); }

private:
    void reportError(long code, const char* text) const;

    QByteArray m_soundDataMin;
    QByteArray m_soundDataMax;
    int32_t m_soundDataSize = 0;
    bool m_isExtractingSoundWave = false;
};
