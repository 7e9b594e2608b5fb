#pragma once

#include "NullAudioOutput.h"

#include <QSaveFile>

#include <memory>

namespace platform {

// An output that writes what it is given into a RIFF WAVE file (integer PCM, or IEEE floats
// for Float32) and plays it against a clock like the null output. The file is written beside
// its final path and put in place by stop(): until then, and after any failure, a file that
// was there before stays as it was.
class WavFileAudioOutput : public NullAudioOutput {
public:
    explicit WavFileAudioOutput(const QString& path, Clock clock = {});
    ~WavFileAudioOutput() override;

    QString path() const { return m_path; }
    QString description() const override { return QStringLiteral("WAV file %1").arg(m_path); }

protected:
    bool openOutput(Error* error) override;
    bool writeOutput(const char* data, qint64 bytes, Error* error) override;
    bool stopOutput(Error* error) override;

private:
    bool fileError(Error* error, const QString& what);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_dataBytes = 0;
    qint64 m_dataSizeOffset = 0;
};

} // namespace platform
