#pragma once

#include "DataReference.h"
#include "FourCC.h"
#include "MovieTypes.h"
#include "RawAtom.h"
#include "ResultCode.h"
#include "SampleDescription.h"
#include "SampleTable.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace moviekit {

class Movie;
class Track;

// The media of a track: its type ('vide', 'soun', 'tmcd', ...), time scale, sample
// descriptions, data references and samples. Samples are only ever added; a track's edit list
// chooses which of them play when.
//
// AddMediaSample writes the sample's bytes to the movie's storage at once (for a movie file:
// appended to the file) and keeps only their place, so an 8 MiB frame costs a table entry in
// memory, however often it is shown.
class Media {
public:
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    Track* track() const { return m_track; }
    Movie* movie() const;

    FourCC mediaType() const { return m_type; }
    TimeScale timeScale() const { return m_timeScale; }
    // Changes the scale in which sample durations are counted; the durations keep their
    // numbers. ParameterError for a scale of 0 or below.
    ResultCode setTimeScale(TimeScale scale);
    TimeValue duration() const { return m_samples.duration(); }
    uint16_t language() const { return m_language; }
    void setLanguage(uint16_t language);
    uint16_t quality() const { return m_quality; }

    // Sample descriptions, from 1.
    int descriptionCount() const { return int(m_descriptions.size()); }
    ResultCode description(int index, SampleDescription* out) const;
    ResultCode setDescription(int index, const SampleDescription& description);

    // Samples.
    const SampleTable& sampleTable() const { return m_samples; }
    int64_t sampleCount() const { return m_samples.sampleCount(); }
    bool sampleInfo(int64_t index, SampleInfo* info) const { return m_samples.sample(index, info); }
    // The sample playing at media time t, or -1.
    int64_t sampleIndexAtTime(TimeValue t) const { return m_samples.sampleIndexAtTime(t); }
    // The bytes of one sample, read from its storage.
    ResultCode readSample(int64_t index, QByteArray* bytes) const;
    // The storage that holds the samples of a description, or null.
    std::shared_ptr<Storage> storageForDescription(int descriptionIndex) const;

    // Appends `numberOfSamples` samples of `durationPerSample` each, whose bytes are `size`
    // bytes at `data` (split evenly among them), described by `description` (reused when it
    // equals one the media has). The bytes reach the storage before this returns. Answers the
    // media time of the first new sample in *sampleTime.
    ResultCode addSample(const char* data, int64_t size, TimeValue durationPerSample, int64_t numberOfSamples,
                         const SampleDescription& description, uint32_t flags, TimeValue* sampleTime);
    ResultCode addSample(const QByteArray& bytes, TimeValue durationPerSample, const SampleDescription& description,
                         uint32_t flags, TimeValue* sampleTime) {
        return addSample(bytes.constData(), bytes.size(), durationPerSample, 1, description, flags, sampleTime);
    }

    // While media edits are open, segments inserted into the track from other media copy the
    // samples' bytes into this movie's storage instead of referring to them.
    void beginEdits() { m_editing = true; }
    void endEdits() { m_editing = false; }
    bool isEditing() const { return m_editing; }

    // How video media draw: a graphics mode with its operation colour.
    int16_t graphicsMode() const { return m_graphicsMode; }
    RGBColor opColor() const { return m_opColor; }
    void setGraphicsMode(int16_t mode, RGBColor opColor);
    // Stereo balance of sound media (8.8 fixed point, 0 centre).
    int16_t balance() const { return m_balance; }
    void setBalance(int16_t balance);

    const std::vector<DataReference>& dataReferences() const { return m_dataRefs; }
    const QByteArray& handlerName() const { return m_handlerName; }

    // Copies samples [first, last] of another media into this one: by reference when they are
    // in this movie's storage or this movie has no file, else by copying their bytes (always
    // while edits are open). Answers where the first landed in this media's time.
    ResultCode importSamples(const Media& source, int64_t first, int64_t last, TimeValue* firstTime);

private:
    friend class Track;
    friend class Movie;
    friend class MovieReader;
    friend class MovieWriter;
    friend class MovieFlattener;

    Media(Track* track, FourCC type, TimeScale scale);
    std::unique_ptr<Media> cloneFor(Track* track) const;
    void markChanged();
    // The data reference for new bytes: the movie's own storage (added when missing).
    int writeDataRef();
    int dataRefFor(const std::shared_ptr<Storage>& storage);
    int descriptionIndexFor(const SampleDescription& description);

    Track* m_track = nullptr;
    FourCC m_type = 0;
    TimeScale m_timeScale = 600;
    uint16_t m_language = 0;
    uint16_t m_quality = 0;
    uint64_t m_creationTime = 0;
    uint64_t m_modificationTime = 0;
    std::vector<SampleDescription> m_descriptions;
    std::vector<DataReference> m_dataRefs;
    SampleTable m_samples;
    QByteArray m_handlerName;
    int16_t m_graphicsMode = GraphicsMode::DitherCopy;
    RGBColor m_opColor{0x8000, 0x8000, 0x8000};
    int16_t m_balance = 0;
    bool m_editing = false;
    // Atoms kept as read: in 'mdia', in 'minf', in 'stbl'. The last are sample-indexed
    // tables (composition offsets, dependencies, ...) and go once samples change.
    std::vector<RawAtom> m_mediaExtras;
    std::vector<RawAtom> m_infoExtras;
    std::vector<RawAtom> m_tableExtras;
};

} // namespace moviekit
