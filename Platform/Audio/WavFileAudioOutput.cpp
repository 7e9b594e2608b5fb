/*
 * Writes played audio into a WAV file while timing playback like the null output. openOutput
 * writes a RIFF header with zero sizes through a QSaveFile, and writeOutput appends sample bytes
 * and counts them. stopOutput pads the data, patches the RIFF, fact and data sizes, and commits,
 * so the file appears at its path only when complete. A file failure cancels the save and drops
 * m_file, after which writes and stop report failure.
 */
#include "WavFileAudioOutput.h"

#include <QtEndian>

namespace platform {

namespace {

// WAVE format tags: 1 for integer PCM, 3 for IEEE float.
constexpr quint16 kFormatPCM = 1;
constexpr quint16 kFormatIEEEFloat = 3;
// The RIFF sizes are 32-bit: the data must leave room for the header within 4 GiB.
constexpr qint64 kMaximumDataBytes = 0xFFFFFFFFLL - 64;

// RIFF fields are little-endian whatever the host byte order, hence qToLittleEndian.
void appendLE16(QByteArray* out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out->append(b, 2);
}

void appendLE32(QByteArray* out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out->append(b, 4);
}

} // namespace

WavFileAudioOutput::WavFileAudioOutput(const QString& path, Clock clock)
    : NullAudioOutput(std::move(clock)), m_path(path) {}

WavFileAudioOutput::~WavFileAudioOutput() {
    // An output dropped without stop() completes its file, so a test or a user never finds
    // a header that does not match the data.
    stop();
}

// The error text is read before cancelling, since the QSaveFile is destroyed right after.
// Cancelling means nothing is put at the path.
bool WavFileAudioOutput::fileError(Error* error, const QString& what) {
    const QString reason = m_file ? m_file->errorString() : QString();
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    return fail(error, FileError,
                QStringLiteral("The WAV file “%1” %2: %3")
                    .arg(m_path, what, reason.isEmpty() ? QStringLiteral("unknown error") : reason));
}

bool WavFileAudioOutput::openOutput(Error* error) {
    if (m_path.isEmpty())
        return fail(error, FileError, QStringLiteral("No path was given for the WAV file."));
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly))
        return fileError(error, QStringLiteral("cannot be written"));

    const AudioFormat& f = format();
    // Float samples need the 18-byte fmt chunk (with a zero extension size) and a fact chunk
    // holding the frame count.
    const bool isFloat = f.sampleType == AudioFormat::SampleType::Float32;
    const quint16 bits = quint16(f.bytesPerSample() * 8);
    QByteArray header;
    header.append("RIFF");
    appendLE32(&header, 0); // completed by stop()
    header.append("WAVE");
    header.append("fmt ");
    appendLE32(&header, isFloat ? 18 : 16);
    appendLE16(&header, isFloat ? kFormatIEEEFloat : kFormatPCM);
    appendLE16(&header, quint16(f.channels));
    appendLE32(&header, quint32(f.sampleRate));
    // Byte rate is rate times frame size: 48000 Hz stereo Int16 is 48000 × 4 = 192000.
    appendLE32(&header, quint32(f.sampleRate * f.bytesPerFrame()));
    appendLE16(&header, quint16(f.bytesPerFrame()));
    appendLE16(&header, bits);
    if (isFloat) {
        appendLE16(&header, 0); // no extension
        header.append("fact");
        appendLE32(&header, 4);
        appendLE32(&header, 0); // frame count, completed by stop()
    }
    header.append("data");
    // The data size field's offset is kept for stop. For PCM the header is 44 bytes with the field
    // at 40. With float, fmt grows by 2 and fact adds 12, so the field is at 54 and the fact count
    // at 46, which is m_dataSizeOffset − 8.
    m_dataSizeOffset = header.size();
    appendLE32(&header, 0);
    m_dataBytes = 0;
    if (m_file->write(header) != header.size())
        return fileError(error, QStringLiteral("cannot be written"));
    // The null output's open runs last, so its clock starts only once the header is on disk.
    return NullAudioOutput::openOutput(error);
}

bool WavFileAudioOutput::writeOutput(const char* data, qint64 bytes, Error* error) {
    if (!m_file)
        return fail(error, FileError, QStringLiteral("The WAV file “%1” failed earlier.").arg(m_path));
    // The 32-bit size fields cap the data at kMaximumDataBytes. A write that would pass the cap is
    // refused whole without cancelling the file, so it can still be stopped and committed.
    if (m_dataBytes + bytes > kMaximumDataBytes)
        return fail(error, FileError, QStringLiteral("The WAV file “%1” cannot hold more than 4 GiB.").arg(m_path));
    // A short write cancels the file, and every later write or stop then fails.
    if (m_file->write(data, bytes) != bytes)
        return fileError(error, QStringLiteral("could not be written"));
    m_dataBytes += bytes;
    return NullAudioOutput::writeOutput(data, bytes, error);
}

bool WavFileAudioOutput::stopOutput(Error* error) {
    // The played count is frozen first, so the timing answer holds even when the file has failed.
    NullAudioOutput::stopOutput(error);
    if (!m_file)
        return fail(error, FileError,
                    QStringLiteral("The WAV file “%1” failed earlier and was not written.").arg(m_path));
    // Odd-sized data gets a pad byte, as RIFF chunks are word aligned.
    if (m_dataBytes % 2 != 0 && m_file->write("\0", 1) != 1)
        return fileError(error, QStringLiteral("could not be written"));
    // The RIFF size is file length minus the 8 bytes of tag and size field: a 44-byte header with
    // 100 data bytes gives 136.
    const qint64 fileBytes = m_file->pos();
    char b[4];
    bool ok = m_file->seek(4);
    qToLittleEndian(quint32(fileBytes - 8), b);
    ok = ok && m_file->write(b, 4) == 4;
    if (ok && format().sampleType == AudioFormat::SampleType::Float32) {
        // Float files also record frames in the fact chunk; 800 bytes of stereo float is 100
        // frames.
        qToLittleEndian(quint32(m_dataBytes / format().bytesPerFrame()), b);
        ok = m_file->seek(m_dataSizeOffset - 8) && m_file->write(b, 4) == 4;
    }
    // The data size excludes the pad byte, which only aligns the chunk.
    qToLittleEndian(quint32(m_dataBytes), b);
    ok = ok && m_file->seek(m_dataSizeOffset) && m_file->write(b, 4) == 4;
    if (!ok)
        return fileError(error, QStringLiteral("could not be completed"));
    // errorString is read before the reset destroys the QSaveFile. commit puts the completed file
    // at the path.
    const bool committed = m_file->commit();
    const QString reason = m_file->errorString();
    m_file.reset();
    if (!committed)
        return fail(error, FileError,
                    QStringLiteral("The WAV file “%1” could not be put in place: %2").arg(m_path, reason));
    return true;
}

} // namespace platform
