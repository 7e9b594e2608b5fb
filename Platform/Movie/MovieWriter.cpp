/*
 * Serialises an in-memory movie into the nested atoms of a movie file: a fixed file-type atom,
 * then one 'moov' atom holding a movie header, one 'trak' per track, user data and any raw extras
 * kept from reading. Each writer opens an atom with begin, appends its fields and children, and
 * closes it with end, so calls nest strictly in file order through one shared AtomWriter. Headers
 * switch to the 64-bit layout (version 1 in the top byte of the version/flags word) only when a
 * time or duration does not fit in 32 bits. Counts unknown until the runs are walked are written
 * as zero and patched afterwards.
 */
#include "MovieWriter.h"

#include "AtomWriter.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "SoundDescription.h"
#include "TimeCodeDescription.h"

#include <algorithm>
#include <limits>

namespace moviekit {

namespace {

constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();

// Writes every raw entry of the matrix as a signed 32-bit value, in the order raw() gives them.
void writeMatrix(AtomWriter& w, const Matrix& m) {
    for (const int32_t v : m.raw()) {
        w.i32(v);
    }
}

// Truncates to 255 bytes so the length fits its single leading byte; a 300-byte name is written as
// a 255 length byte plus 255 bytes.
void writePascal(AtomWriter& w, const QByteArray& text) {
    const QByteArray s = text.left(255);
    w.u8(uint8_t(s.size()));
    w.bytes(s);
}

// Default handler name for a media type that has none stored; unknown types get the generic name.
QByteArray handlerNameFor(FourCC type) {
    if (type == MediaType::Video) {
        return QByteArrayLiteral("Video Media Handler");
    }
    if (type == MediaType::Sound) {
        return QByteArrayLiteral("Sound Media Handler");
    }
    if (type == MediaType::TimeCode) {
        return QByteArrayLiteral("Time Code Media Handler");
    }
    return QByteArrayLiteral("Media Handler");
}

bool fits32(uint64_t v) { return v <= kMax32; }

// Players refuse a sample table without descriptions, and with it the whole file: media that
// never had a sample get one description of their kind, used by no sample, pointing at the
// movie's own file.
SampleDescription placeholderDescription(const Media& media) {
    if (media.mediaType() == MediaType::Video) {
        const QSizeF size = media.track() ? media.track()->dimensions() : QSizeF();
        // A missing track gives an invalid QSizeF of -1 by -1, and clamping turns that into a 1 by
        // 1 image; larger sizes are capped at 65535 to fit the 16-bit fields.
        return ImageDescription::rawARGB(uint16_t(std::clamp(size.width(), 1.0, 65535.0)),
                                         uint16_t(std::clamp(size.height(), 1.0, 65535.0)))
            .toSampleDescription();
    }
    if (media.mediaType() == MediaType::Sound) {
        // Two channels of 16-bit PCM at the media's time scale, clamped to 1..65535: a scale of
        // 96000 gives a 65535 rate.
        return SoundDescription::pcm16LittleEndian(2, std::clamp(media.timeScale(), 1, 65535)).toSampleDescription();
    }
    if (media.mediaType() == MediaType::TimeCode) {
        return TimeCodeDescription::withEmptyName(TimeCodeDefinition()).toSampleDescription();
    }
    // Other media types get an empty description of their own type.
    return SampleDescription(media.mediaType(), QByteArray());
}

} // namespace

QByteArray MovieWriter::fileTypeAtom() {
    AtomWriter w;
    const auto mark = w.begin(fourCC("ftyp"));
    w.fourcc(fourCC("qt  "));
    w.u32(0x20050300);
    w.fourcc(fourCC("qt  "));
    w.end(mark);
    return w.take();
}

// On any failure from a track the function returns before assigning *atom, so the caller's buffer
// is left as it was.
ResultCode MovieWriter::writeMovieAtom(const Movie& m, const QString& self, QByteArray* atom) {
    AtomWriter w;
    const auto moov = w.begin(fourCC("moov"));
    {
        const uint64_t duration = uint64_t(m.duration());
        // One oversized value switches all three to 64 bits: a duration of 5,000,000,000 at scale
        // 600 needs the version 1 layout even with small creation times.
        const bool large = !fits32(m.m_creationTime) || !fits32(m.m_modificationTime) || !fits32(duration);
        const auto mvhd = w.begin(fourCC("mvhd"));
        w.u32(large ? 0x01000000 : 0);
        if (large) {
            w.u64(m.m_creationTime);
            w.u64(m.m_modificationTime);
            w.i32(m.m_timeScale);
            w.u64(duration);
        } else {
            w.u32(uint32_t(m.m_creationTime));
            w.u32(uint32_t(m.m_modificationTime));
            w.i32(m.m_timeScale);
            w.u32(uint32_t(duration));
        }
        // The remaining fields are always 32-bit; preview, poster, selection and current times are
        // truncated to 32 bits in either layout.
        w.i32(m.m_preferredRate);
        w.i16(m.m_preferredVolume);
        w.zeros(10);
        writeMatrix(w, m.m_matrix);
        w.u32(uint32_t(m.m_previewTime));
        w.u32(uint32_t(m.m_previewDuration));
        w.u32(uint32_t(m.m_posterTime));
        w.u32(uint32_t(m.m_selectionTime));
        w.u32(uint32_t(m.m_selectionDuration));
        w.u32(uint32_t(m.m_currentTime));
        w.u32(m.m_nextTrackID);
        w.end(mvhd);
    }
    for (const auto& t : m.m_tracks) {
        if (const ResultCode rc = writeTrack(w, m, *t, self); rc != Result::NoError) {
            return rc;
        }
    }
    // User data is written only when it has at least one entry, so an empty 'udta' never appears.
    if (m.m_userData.totalCount() > 0) {
        const auto udta = w.begin(fourCC("udta"));
        m.m_userData.write(w);
        w.end(udta);
    }
    // Atoms kept from reading that this writer does not produce are appended unchanged after the
    // generated ones.
    RawAtom::writeList(w, m.m_extras);
    w.end(moov);
    *atom = w.take();
    return Result::NoError;
}

ResultCode MovieWriter::writeTrack(AtomWriter& w, const Movie& m, const Track& t, const QString& self) {
    const auto trak = w.begin(fourCC("trak"));
    {
        const uint64_t duration = uint64_t(t.duration());
        const bool large = !fits32(t.m_creationTime) || !fits32(t.m_modificationTime) || !fits32(duration);
        const auto tkhd = w.begin(fourCC("tkhd"));
        // The low 24 bits carry the track's flags; the top byte holds the layout version, so flags
        // can never overwrite it.
        w.u32((large ? 0x01000000 : 0) | (t.m_flags & 0xffffff));
        if (large) {
            w.u64(t.m_creationTime);
            w.u64(t.m_modificationTime);
            w.u32(t.m_id);
            w.u32(0);
            w.u64(duration);
        } else {
            w.u32(uint32_t(t.m_creationTime));
            w.u32(uint32_t(t.m_modificationTime));
            w.u32(t.m_id);
            w.u32(0);
            w.u32(uint32_t(duration));
        }
        w.zeros(8);
        w.i16(t.m_layer);
        w.i16(t.m_alternateGroup);
        w.i16(t.m_volume);
        w.u16(0);
        writeMatrix(w, t.m_matrix);
        // Track size depends on the movie's aperture mode, so one track can be written at
        // different dimensions.
        const QSizeF size = t.dimensionsForApertureMode(m.m_apertureMode);
        w.i32(toFixed(size.width()));
        w.i32(toFixed(size.height()));
        w.end(tkhd);
    }
    if (t.m_aperture) {
        const auto tapt = w.begin(fourCC("tapt"));
        // Always writes all three aperture kinds when the track has aperture data, each with zero
        // version and flags.
        const std::pair<FourCC, QSizeF> apertures[] = {{fourCC("clef"), t.m_aperture->clean},
                                                       {fourCC("prof"), t.m_aperture->production},
                                                       {fourCC("enof"), t.m_aperture->encodedPixels}};
        for (const auto& [type, size] : apertures) {
            const auto a = w.begin(type);
            w.u32(0);
            w.i32(toFixed(size.width()));
            w.i32(toFixed(size.height()));
            w.end(a);
        }
        w.end(tapt);
    }
    if (t.m_media) {
        const std::vector<Edit> edits = t.normalizedEdits();
        bool large = false;
        for (const Edit& e : edits) {
            // Version 1 is needed if any edit's duration exceeds 32 bits unsigned or its media
            // time exceeds the signed 32-bit maximum; negative media times fit either layout.
            large = large || !fits32(uint64_t(e.duration)) || e.mediaTime > std::numeric_limits<int32_t>::max();
        }
        // An empty list is written too: without one, a track would play its whole media.
        const auto edts = w.begin(fourCC("edts"));
        const auto elst = w.begin(fourCC("elst"));
        w.u32(large ? 0x01000000 : 0);
        w.u32(uint32_t(edits.size()));
        for (const Edit& e : edits) {
            if (large) {
                w.u64(uint64_t(e.duration));
                w.i64(e.mediaTime);
            } else {
                w.u32(uint32_t(e.duration));
                w.i32(int32_t(e.mediaTime));
            }
            w.i32(e.rate);
        }
        w.end(elst);
        w.end(edts);
    }
    if (!t.m_references.empty()) {
        const auto tref = w.begin(fourCC("tref"));
        // Each reference type becomes a child atom listing its track IDs, in the order stored.
        for (const auto& [type, ids] : t.m_references) {
            const auto r = w.begin(type);
            for (const uint32_t id : ids) {
                w.u32(id);
            }
            w.end(r);
        }
        w.end(tref);
    }
    if (t.m_media) {
        if (const ResultCode rc = writeMedia(w, *t.m_media, self); rc != Result::NoError) {
            return rc;
        }
    }
    if (t.m_userData.totalCount() > 0) {
        const auto udta = w.begin(fourCC("udta"));
        t.m_userData.write(w);
        w.end(udta);
    }
    RawAtom::writeList(w, t.m_extras);
    w.end(trak);
    return Result::NoError;
}

ResultCode MovieWriter::writeMedia(AtomWriter& w, const Media& media, const QString& self) {
    const auto mdia = w.begin(fourCC("mdia"));
    {
        const uint64_t duration = uint64_t(media.duration());
        const bool large = !fits32(media.m_creationTime) || !fits32(media.m_modificationTime) || !fits32(duration);
        const auto mdhd = w.begin(fourCC("mdhd"));
        w.u32(large ? 0x01000000 : 0);
        if (large) {
            w.u64(media.m_creationTime);
            w.u64(media.m_modificationTime);
            w.i32(media.m_timeScale);
            w.u64(duration);
        } else {
            w.u32(uint32_t(media.m_creationTime));
            w.u32(uint32_t(media.m_modificationTime));
            w.i32(media.m_timeScale);
            w.u32(uint32_t(duration));
        }
        w.u16(media.m_language);
        w.u16(media.m_quality);
        w.end(mdhd);
    }
    {
        const auto hdlr = w.begin(fourCC("hdlr"));
        w.u32(0);
        w.fourcc(fourCC("mhlr"));
        w.fourcc(media.m_type);
        w.zeros(12);
        // A stored handler name is written as its raw bytes with no length byte added, so it must
        // already hold its own encoding; only the default goes through writePascal.
        if (media.m_handlerName.isEmpty()) {
            writePascal(w, handlerNameFor(media.m_type));
        } else {
            w.bytes(media.m_handlerName);
        }
        w.end(hdlr);
    }
    const auto minf = w.begin(fourCC("minf"));
    // A 'gmhd' among the info extras is written later with the other extras, so generating one as
    // well would put two in 'minf'.
    bool haveBaseHeader = false;
    for (const RawAtom& a : media.m_infoExtras) {
        haveBaseHeader = haveBaseHeader || a.type == fourCC("gmhd");
    }
    if (media.m_type == MediaType::Video) {
        const auto vmhd = w.begin(fourCC("vmhd"));
        // Video media headers always carry flag value 1.
        w.u32(1);
        w.i16(media.m_graphicsMode);
        w.u16(media.m_opColor.red);
        w.u16(media.m_opColor.green);
        w.u16(media.m_opColor.blue);
        w.end(vmhd);
    } else if (media.m_type == MediaType::Sound) {
        const auto smhd = w.begin(fourCC("smhd"));
        w.u32(0);
        w.i16(media.m_balance);
        w.u16(0);
        w.end(smhd);
    } else if (!haveBaseHeader) {
        const auto gmhd = w.begin(fourCC("gmhd"));
        const auto gmin = w.begin(fourCC("gmin"));
        w.u32(0);
        w.i16(media.m_graphicsMode);
        w.u16(media.m_opColor.red);
        w.u16(media.m_opColor.green);
        w.u16(media.m_opColor.blue);
        w.i16(media.m_balance);
        w.u16(0);
        w.end(gmin);
        if (media.m_type == MediaType::TimeCode) {
            // How a player would draw the time code: default text settings.
            const auto tmcd = w.begin(fourCC("tmcd"));
            const auto tcmi = w.begin(fourCC("tcmi"));
            w.u32(0);
            w.u16(0);  // font
            w.u16(0);  // face
            w.u16(12); // size
            w.u16(0);
            w.u16(0); // text colour: black
            w.u16(0);
            w.u16(0);
            w.u16(0xffff); // background: white
            w.u16(0xffff);
            w.u16(0xffff);
            w.u8(0); // font name: none
            w.end(tcmi);
            w.end(tmcd);
        }
        w.end(gmhd);
    }
    {
        const auto hdlr = w.begin(fourCC("hdlr"));
        w.u32(0);
        w.fourcc(fourCC("dhlr"));
        w.fourcc(fourCC("alis"));
        w.zeros(12);
        writePascal(w, QByteArrayLiteral("Alias Data Handler"));
        w.end(hdlr);
    }
    {
        const auto dinf = w.begin(fourCC("dinf"));
        const auto dref = w.begin(fourCC("dref"));
        w.u32(0);
        // At least one entry is written, since the placeholder description points at index 1.
        w.u32(uint32_t(std::max<size_t>(media.m_dataRefs.size(), 1)));
        if (media.m_dataRefs.empty()) {
            // For the placeholder description: the movie's own file.
            const auto entry = w.begin(fourCC("alis"));
            w.u32(1);
            w.end(entry);
        }
        for (const DataReference& ref : media.m_dataRefs) {
            // Storage that is this file becomes a self reference: an 'alis' entry with flag 1 and
            // no further data.
            if (ref.storage && ref.storage->identity() == self) {
                const auto entry = w.begin(fourCC("alis"));
                w.u32(1);
                w.end(entry);
            } else if (!ref.storage) {
                // A reference without storage is written back as read, with bit 0 cleared so it no
                // longer reads as a self reference.
                const auto entry = w.begin(ref.type);
                w.u32(ref.flags & ~1u);
                w.bytes(ref.payload);
                w.end(entry);
            } else {
                // Samples in memory or another file: only a flattened copy can hold them.
                bool used = false;
                // Descriptions refer to references by 1-based position, so the element's distance
                // from the start of the vector plus one gives the index to match.
                const int index = int(&ref - media.m_dataRefs.data()) + 1;
                for (const SampleDescription& d : media.m_descriptions) {
                    used = used || d.dataRefIndex() == index;
                }
                // Fails only when some description uses this reference and the media has samples;
                // otherwise the entry is written as a self reference.
                if (used && !media.m_samples.isEmpty()) {
                    return Result::CouldNotResolveDataRef;
                }
                const auto entry = w.begin(fourCC("alis"));
                w.u32(1);
                w.end(entry);
            }
        }
        w.end(dref);
        w.end(dinf);
    }
    if (const ResultCode rc = writeSampleTable(w, media); rc != Result::NoError) {
        return rc;
    }
    RawAtom::writeList(w, media.m_infoExtras);
    w.end(minf);
    RawAtom::writeList(w, media.m_mediaExtras);
    w.end(mdia);
    return Result::NoError;
}

ResultCode MovieWriter::writeSampleTable(AtomWriter& w, const Media& media) {
    const SampleTable& table = media.m_samples;
    // Every count below is written as 32 bits, so tables with more samples or runs are refused
    // before 'stbl' is begun.
    if (uint64_t(table.sampleCount()) > kMax32 || table.runCount() > kMax32) {
        return Result::InvalidSampleTable;
    }
    const auto stbl = w.begin(fourCC("stbl"));
    {
        const auto stsd = w.begin(fourCC("stsd"));
        w.u32(0);
        // An empty description list still yields one entry, the placeholder of the media's kind.
        if (media.m_descriptions.empty()) {
            w.u32(1);
            w.bytes(placeholderDescription(media).entryBytes());
        } else {
            w.u32(uint32_t(media.m_descriptions.size()));
            for (const SampleDescription& d : media.m_descriptions) {
                w.bytes(d.entryBytes());
            }
        }
        w.end(stsd);
    }
    {
        const auto stts = w.begin(fourCC("stts"));
        w.u32(0);
        // The entry count is unknown until merging ends; its position is kept so the zero written
        // next can be patched.
        const qsizetype countAt = w.size();
        w.u32(0);
        uint32_t entries = 0;
        uint64_t pending = 0;
        uint32_t pendingDuration = 0;
        auto flush = [&] {
            if (pending > 0) {
                w.u32(uint32_t(pending));
                w.u32(pendingDuration);
                ++entries;
            }
        };
        // Adjacent runs of equal duration merge into one entry, split when the count would pass 32
        // bits. Runs of (10 samples, 20), (5, 20), (3, 40) give entries (15, 20) and (3, 40) and a
        // patched count of 2.
        table.forEachRun([&](const SampleRun& r) {
            if (pending > 0 && (r.duration != pendingDuration || pending + r.count > kMax32)) {
                flush();
                pending = 0;
            }
            pendingDuration = r.duration;
            pending += r.count;
        });
        flush();
        w.patch32(countAt, entries);
        w.end(stts);
    }
    if (table.hasCompositionOffsets()) {
        // Version 1 when an offset is negative (signed offsets); 0 otherwise, which every
        // reader knows.
        bool negative = false;
        // One negative offset anywhere makes the whole table version 1.
        table.forEachRun([&](const SampleRun& r) { negative = negative || r.compositionOffset < 0; });
        const auto ctts = w.begin(fourCC("ctts"));
        w.u32(negative ? 0x01000000 : 0);
        const qsizetype countAt = w.size();
        w.u32(0);
        uint32_t entries = 0;
        uint64_t pending = 0;
        int32_t pendingOffset = 0;
        auto flush = [&] {
            if (pending > 0) {
                w.u32(uint32_t(pending));
                // Written as the offset's 32-bit pattern, so a negative offset keeps its
                // two's-complement bits.
                w.u32(uint32_t(pendingOffset));
                ++entries;
            }
        };
        // Merged the same way as durations, keyed on the composition offset instead.
        table.forEachRun([&](const SampleRun& r) {
            if (pending > 0 && (r.compositionOffset != pendingOffset || pending + r.count > kMax32)) {
                flush();
                pending = 0;
            }
            pendingOffset = r.compositionOffset;
            pending += r.count;
        });
        flush();
        w.patch32(countAt, entries);
        w.end(ctts);
    }
    bool allSync = true;
    bool sameSize = true;
    uint32_t firstSize = 0;
    bool first = true;
    bool largeOffsets = false;
    // One pass collects what the later tables need: whether every sample is sync, whether every
    // run shares the first run's sample size, and whether any offset needs 64 bits.
    table.forEachRun([&](const SampleRun& r) {
        allSync = allSync && r.sync;
        if (first) {
            firstSize = r.size;
            first = false;
        }
        sameSize = sameSize && r.size == firstSize;
        largeOffsets = largeOffsets || uint64_t(r.offset) > kMax32;
    });
    // The sync table is left out when every sample is sync, which readers take to mean all are key
    // frames.
    if (!allSync) {
        const auto stss = w.begin(fourCC("stss"));
        w.u32(0);
        const qsizetype countAt = w.size();
        w.u32(0);
        uint32_t entries = 0;
        table.forEachRun([&](const SampleRun& r) {
            if (r.sync) {
                for (uint32_t i = 0; i < r.count; ++i) {
                    // Sample numbers in the table are 1-based, hence the plus one.
                    w.u32(uint32_t(r.firstSample + i + 1));
                    ++entries;
                }
            }
        });
        w.patch32(countAt, entries);
        w.end(stss);
    }
    {
        const auto stsc = w.begin(fourCC("stsc"));
        w.u32(0);
        const qsizetype countAt = w.size();
        w.u32(0);
        uint32_t entries = 0;
        uint32_t chunk = 0;
        uint32_t lastCount = 0;
        uint16_t lastDescription = 0;
        // Each run is written as one chunk, numbered from 1; an entry starts only when samples per
        // chunk or description changes. Runs of 4, 4 and 2 samples with one description give
        // entries (1, 4, d) and (3, 2, d).
        table.forEachRun([&](const SampleRun& r) {
            ++chunk;
            if (entries == 0 || r.count != lastCount || r.descriptionIndex != lastDescription) {
                w.u32(chunk);
                w.u32(r.count);
                w.u32(r.descriptionIndex);
                ++entries;
                lastCount = r.count;
                lastDescription = r.descriptionIndex;
            }
        });
        w.patch32(countAt, entries);
        w.end(stsc);
    }
    {
        const auto stsz = w.begin(fourCC("stsz"));
        w.u32(0);
        // A single shared size is written only when the table has samples and that size is
        // nonzero; otherwise the size field is zero and every sample's size follows, repeated per
        // sample of each run.
        if (sameSize && !table.isEmpty() && firstSize > 0) {
            w.u32(firstSize);
            w.u32(uint32_t(table.sampleCount()));
        } else {
            w.u32(0);
            w.u32(uint32_t(table.sampleCount()));
            table.forEachRun([&](const SampleRun& r) {
                for (uint32_t i = 0; i < r.count; ++i) {
                    w.u32(r.size);
                }
            });
        }
        w.end(stsz);
    }
    {
        // One offset per run, matching the chunks in 'stsc'; 64-bit 'co64' is chosen for the whole
        // table if any offset exceeds 32 bits.
        const auto stco = w.begin(largeOffsets ? fourCC("co64") : fourCC("stco"));
        w.u32(0);
        w.u32(uint32_t(table.runCount()));
        table.forEachRun([&](const SampleRun& r) {
            if (largeOffsets) {
                w.u64(uint64_t(r.offset));
            } else {
                w.u32(uint32_t(r.offset));
            }
        });
        w.end(stco);
    }
    RawAtom::writeList(w, media.m_tableExtras);
    w.end(stbl);
    return Result::NoError;
}

} // namespace moviekit
