/*
 * Parses a movie's header atom tree from a Storage into a Movie. readNewest picks a candidate
 * movie atom and reads its payload whole into memory. readMovieAtom walks that payload and passes
 * each track to readTrack, which calls readMedia, readMediaInfo, readDataReferences,
 * readSampleTable and readEdits in turn. Each level reads the atoms it understands and keeps every
 * other child as a raw (type, bytes) pair in an extras list. Every function returns a ResultCode
 * and stops at the first fault, and a track joins the movie only once it has been read completely.
 * Sample bytes are never read here: the sample table becomes SampleRun entries that name offsets
 * in the referenced storage.
 */
#include "MovieReader.h"

#include "AtomReader.h"
#include "Movie.h"
#include "SoundDescription.h"
#include "Storage.h"

#include <algorithm>
#include <limits>

namespace moviekit {

namespace {

// Upper bound, 2^62, on edit durations, edit media times, their running total and a media's summed
// sample durations read from the file.
constexpr TimeValue kMaxTime = TimeValue(1) << 62;

// Reads the nine 32-bit matrix entries in stored order and leaves their meaning to
// Matrix::fromRaw.
Matrix readMatrix(AtomReader& r) {
    std::array<int32_t, 9> raw{};
    for (int32_t& v : raw) {
        v = r.i32();
    }
    return Matrix::fromRaw(raw);
}

// Version 0 stores times in 32 bits, version 1 in 64.
uint64_t readTime(AtomReader& r, uint8_t version) { return version == 1 ? r.u64() : r.u32(); }

} // namespace

// Tries the movie atoms listed in the layout from the last entry back to the first. The first one
// that parses wins, and its offset goes to *chosenOffset when that pointer is given.
ResultCode MovieReader::readNewest(const std::shared_ptr<Storage>& storage, const MovieFileScanner::Layout& layout,
                                   Movie* movie, int64_t* chosenOffset) {
    // With no candidates, a layout flagged malformed reports BadMovieAtom and any other layout
    // reports NoMovieFound.
    if (layout.movieAtoms.empty()) {
        return layout.malformed ? Result::BadMovieAtom : Result::NoMovieFound;
    }
    ResultCode newestError = Result::NoError;
    for (auto it = layout.movieAtoms.rbegin(); it != layout.movieAtoms.rend(); ++it) {
        ResultCode rc = Result::NoError;
        const int64_t payloadSize = it->size - it->headerSize;
        // The size is checked before the buffer is allocated, so a huge declared size fails
        // instead of allocating.
        if (payloadSize > kMaxMovieAtomSize) {
            rc = Result::BadMovieAtom;
        } else {
            // Only the payload is read: the atom header's bytes are skipped by starting at offset
            // + headerSize.
            QByteArray bytes(qsizetype(payloadSize), Qt::Uninitialized);
            rc = storage->read(it->offset + it->headerSize, payloadSize, bytes.data());
            if (rc == Result::NoError) {
                AtomReader payload(bytes);
                rc = readMovieAtom(payload, storage, movie);
            }
        }
        if (rc == Result::NoError) {
            if (chosenOffset) {
                *chosenOffset = it->offset;
            }
            return Result::NoError;
        }
        // A failed candidate may already have appended tracks, user data or extras. Without this
        // reset, the next candidate's tracks would be added after them. Header fields need no
        // reset because each successful parse reassigns them from its own mvhd.
        movie->m_tracks.clear();
        movie->m_userData = UserData();
        movie->m_extras.clear();
        // The error reported is the one from the newest candidate, even when older candidates fail
        // differently.
        if (newestError == Result::NoError) {
            newestError = rc;
        }
    }
    return newestError;
}

ResultCode MovieReader::readMovieAtom(AtomReader& payload, const std::shared_ptr<Storage>& self, Movie* m) {
    bool haveHeader = false;
    uint32_t nextTrackID = 1;
    FourCC type = 0;
    AtomReader child;
    // The header first: tracks need the movie's time scale.
    {
        // A second reader over the same bytes finds the header without moving payload, so the main
        // walk below still starts at the first child. Only the first mvhd is used.
        AtomReader scan(payload.data(), payload.size());
        while (scan.nextAtom(&type, &child)) {
            if (type != fourCC("mvhd")) {
                continue;
            }
            const uint8_t version = child.u8();
            child.skip(3);
            m->m_creationTime = readTime(child, version);
            m->m_modificationTime = readTime(child, version);
            m->m_timeScale = child.i32();
            // The stored duration is read and discarded so that the fields after it line up.
            readTime(child, version); // duration: the tracks tell
            m->m_preferredRate = child.i32();
            m->m_preferredVolume = child.i16();
            // Ten bytes between the volume and the matrix are skipped unread.
            child.skip(10);
            m->m_matrix = readMatrix(child);
            m->m_previewTime = child.u32();
            m->m_previewDuration = child.u32();
            m->m_posterTime = child.u32();
            m->m_selectionTime = child.u32();
            m->m_selectionDuration = child.u32();
            m->m_currentTime = child.u32();
            nextTrackID = child.u32();
            // Every field is read before the checks run. On a bad version the values read with the
            // wrong widths are discarded by the error return.
            if (!child.ok() || version > 1 || m->m_timeScale <= 0) {
                return Result::BadMovieAtom;
            }
            haveHeader = true;
            break;
        }
        if (!scan.ok()) {
            return Result::BadMovieAtom;
        }
    }
    if (!haveHeader) {
        return Result::BadMovieAtom;
    }
    // Second pass over all children. Every mvhd, including duplicates, is skipped because the
    // header was taken above.
    while (payload.nextAtom(&type, &child)) {
        if (type == fourCC("mvhd")) {
            continue;
        }
        if (type == fourCC("trak")) {
            if (const ResultCode rc = readTrack(child, self, m); rc != Result::NoError) {
                return rc;
            }
        } else if (type == fourCC("udta")) {
            if (!UserData::parse(child, &m->m_userData)) {
                return Result::BadMovieAtom;
            }
        } else {
            // Unrecognised movie children are copied byte for byte into m_extras.
            m->m_extras.push_back({type, QByteArray(child.data(), qsizetype(child.size()))});
        }
    }
    if (!payload.ok()) {
        return Result::BadMovieAtom;
    }
    // The next track ID is the larger of the header's value and one past the highest track ID. For
    // example, a header value of 3 with tracks 1 and 5 gives 6.
    uint32_t highest = 0;
    for (const auto& t : m->m_tracks) {
        highest = std::max(highest, t->id());
    }
    // highest + 1 would wrap to 0 here, so a track ID of 0xffffffff is rejected.
    if (highest == std::numeric_limits<uint32_t>::max()) {
        return Result::BadMovieAtom;
    }
    m->m_nextTrackID = std::max(nextTrackID, highest + 1);
    return Result::NoError;
}

ResultCode MovieReader::readTrack(AtomReader& payload, const std::shared_ptr<Storage>& self, Movie* m) {
    FourCC type = 0;
    AtomReader child;
    AtomReader headerAtom, mediaAtom, editAtom;
    bool haveHeader = false, haveMedia = false, haveEdits = false;
    // The track starts with ID 0 and is owned here until it is pushed. Any error return below
    // destroys it, so the movie never holds a half-read track.
    std::unique_ptr<Track> track(new Track(m, 0));
    while (payload.nextAtom(&type, &child)) {
        // Only the first tkhd, mdia and edts are taken. A later duplicate matches none of the
        // branches and falls through to the extras branch.
        if (type == fourCC("tkhd") && !haveHeader) {
            headerAtom = child;
            haveHeader = true;
        } else if (type == fourCC("mdia") && !haveMedia) {
            mediaAtom = child;
            haveMedia = true;
        } else if (type == fourCC("edts") && !haveEdits) {
            editAtom = child;
            haveEdits = true;
        } else if (type == fourCC("tapt")) {
            TrackAperture aperture;
            FourCC kind = 0;
            AtomReader a;
            // Each aperture child skips its version and flags, then holds a width and a height
            // decoded by fromFixed. Children of unknown kinds are parsed but dropped, and a
            // repeated kind replaces the earlier size.
            while (child.nextAtom(&kind, &a)) {
                a.skip(4);
                const double width = fromFixed(a.i32());
                const double height = fromFixed(a.i32());
                const QSizeF size(width, height);
                if (!a.ok()) {
                    return Result::BadMovieAtom;
                }
                if (kind == fourCC("clef")) {
                    aperture.clean = size;
                } else if (kind == fourCC("prof")) {
                    aperture.production = size;
                } else if (kind == fourCC("enof")) {
                    aperture.encodedPixels = size;
                }
            }
            if (!child.ok()) {
                return Result::BadMovieAtom;
            }
            track->m_aperture = aperture;
        } else if (type == fourCC("tref")) {
            FourCC kind = 0;
            AtomReader ids;
            // Each reference child lists 32-bit track IDs. One to three trailing bytes are
            // ignored, and the IDs are not checked against the movie's tracks here.
            while (child.nextAtom(&kind, &ids)) {
                std::vector<uint32_t> list;
                list.reserve(size_t(ids.remaining() / 4));
                while (ids.remaining() >= 4) {
                    list.push_back(ids.u32());
                }
                track->m_references.push_back({kind, std::move(list)});
            }
            if (!child.ok()) {
                return Result::BadMovieAtom;
            }
        } else if (type == fourCC("udta")) {
            if (!UserData::parse(child, &track->m_userData)) {
                return Result::BadMovieAtom;
            }
        } else {
            track->m_extras.push_back({type, QByteArray(child.data(), qsizetype(child.size()))});
        }
    }
    if (!payload.ok() || !haveHeader || !haveMedia) {
        return Result::BadMovieAtom;
    }
    {
        // The header is decoded after the loop, so tkhd may appear anywhere among the track's
        // children.
        AtomReader& h = headerAtom;
        const uint8_t version = h.u8();
        // The 24-bit flags are assembled from one byte followed by a 16-bit value.
        const uint32_t flags = (uint32_t(h.u8()) << 16) | h.u16();
        track->m_flags = flags;
        track->m_creationTime = readTime(h, version);
        track->m_modificationTime = readTime(h, version);
        track->m_id = h.u32();
        // Four bytes after the ID are skipped. Eight more are skipped after the duration, and two
        // after the volume.
        h.skip(4);
        readTime(h, version); // duration: the edits tell
        h.skip(8);
        track->m_layer = h.i16();
        track->m_alternateGroup = h.i16();
        track->m_volume = h.i16();
        h.skip(2);
        track->m_matrix = readMatrix(h);
        const int32_t width = h.i32();
        const int32_t height = h.i32();
        track->m_dimensions = QSizeF(fromFixed(width), fromFixed(height));
        // trackByID looks only at tracks already added, and this one is not among them yet. So
        // this rejects an ID of 0 or one taken by an earlier trak.
        if (!h.ok() || version > 1 || track->m_id == 0 || m->trackByID(track->m_id)) {
            return Result::BadMovieAtom;
        }
    }
    // Media is read before the edits because the default edit below needs the media's sample table
    // and scales.
    if (const ResultCode rc = readMedia(mediaAtom, self, track.get()); rc != Result::NoError) {
        return rc;
    }
    // An edts without an elst succeeds and leaves m_edits as constructed. The default edit is
    // built only when no edts exists.
    if (haveEdits) {
        if (const ResultCode rc = readEdits(editAtom, track.get()); rc != Result::NoError) {
            return rc;
        }
    } else if (track->m_media && track->m_media->duration() > 0) {
        // Without an edit list the track plays its whole media once, from the start, until
        // the last sample has been shown (composition offsets may show it past the media's
        // decode duration).
        const TimeValue d =
            movieUnitsForMediaUnits(track->m_media->sampleTable().displayEnd(), FixedOne, track->scales());
        // One edit plays the media from time 0 at rate 1 for its display end, converted to movie
        // units.
        track->m_edits = EditList::fromEdits({Edit{d, 0, FixedOne}});
    }
    m->m_tracks.push_back(std::move(track));
    return Result::NoError;
}

// Only the first elst child counts. Other children, and any later elst, are ignored and not kept.
ResultCode MovieReader::readEdits(AtomReader& payload, Track* track) {
    FourCC type = 0;
    AtomReader list;
    while (payload.nextAtom(&type, &list)) {
        if (type != fourCC("elst")) {
            continue;
        }
        const uint8_t version = list.u8();
        list.skip(3);
        const uint32_t count = list.u32();
        // A version 0 entry is 4+4+4 bytes (32-bit duration, media time and rate). A version 1
        // entry is 8+8+4 bytes.
        const int64_t entrySize = version == 1 ? 20 : 12;
        // The count is checked against the bytes present and against kMaxEdits before reserve, so
        // a forged count cannot force a large allocation.
        if (!list.ok() || version > 1 || int64_t(count) * entrySize > list.remaining() || count > kMaxEdits) {
            return Result::BadEditList;
        }
        std::vector<Edit> edits;
        edits.reserve(count);
        TimeValue total = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Edit e;
            if (version == 1) {
                e.duration = TimeValue(list.u64());
                e.mediaTime = list.i64();
            } else {
                e.duration = list.u32();
                e.mediaTime = list.i32();
            }
            e.rate = list.i32();
            // -1 is the only negative media time accepted. Values read from 64-bit fields that
            // exceed 2^62 are rejected.
            if (e.duration < 0 || e.duration > kMaxTime || e.mediaTime < -1 || e.mediaTime > kMaxTime) {
                return Result::BadEditList;
            }
            // The running total also stays within kMaxTime. For example, two edits of 2^61 + 1
            // each pass alone but fail together.
            total += e.duration;
            if (total > kMaxTime) {
                return Result::BadEditList;
            }
            // Edits judged empty by isEmpty get rate FixedOne whatever rate was stored.
            if (e.isEmpty()) {
                e.rate = FixedOne;
            }
            edits.push_back(e);
        }
        track->m_edits = EditList::fromEdits(edits);
        return Result::NoError;
    }
    // When no elst exists the call succeeds unless walking the edts children failed.
    return payload.ok() ? Result::NoError : Result::BadEditList;
}

ResultCode MovieReader::readMedia(AtomReader& payload, const std::shared_ptr<Storage>& self, Track* track) {
    FourCC type = 0;
    AtomReader child;
    AtomReader header, handler, info;
    bool haveHeader = false, haveHandler = false, haveInfo = false;
    std::vector<RawAtom> extras;
    // The first mdhd, hdlr and minf are taken. Duplicates and all other children go to
    // m_mediaExtras.
    while (payload.nextAtom(&type, &child)) {
        if (type == fourCC("mdhd") && !haveHeader) {
            header = child;
            haveHeader = true;
        } else if (type == fourCC("hdlr") && !haveHandler) {
            handler = child;
            haveHandler = true;
        } else if (type == fourCC("minf") && !haveInfo) {
            info = child;
            haveInfo = true;
        } else {
            extras.push_back({type, QByteArray(child.data(), qsizetype(child.size()))});
        }
    }
    if (!payload.ok() || !haveHeader || !haveHandler) {
        return Result::BadMovieAtom;
    }
    // Handler layout used here: 4 bytes of version and flags, a component type that is ignored, a
    // subtype that becomes the media type, 12 skipped bytes, then the rest taken raw as the name.
    handler.skip(4);
    handler.u32(); // component type
    const FourCC mediaType = handler.fourcc();
    handler.skip(12);
    const QByteArray handlerName = handler.bytes(handler.remaining());
    const uint8_t version = header.u8();
    header.skip(3);
    const uint64_t created = readTime(header, version);
    const uint64_t modified = readTime(header, version);
    const TimeScale scale = header.i32();
    readTime(header, version); // duration: the samples tell
    const uint16_t language = header.u16();
    const uint16_t quality = header.u16();
    // A media type of 0 or a time scale that is not positive makes the track unreadable.
    if (!handler.ok() || !header.ok() || version > 1 || scale <= 0 || mediaType == 0) {
        return Result::BadMovieAtom;
    }
    // Any media the track already held is replaced.
    track->m_media.reset(new Media(track, mediaType, scale));
    Media* media = track->m_media.get();
    media->m_creationTime = created;
    media->m_modificationTime = modified;
    media->m_language = language;
    media->m_quality = quality;
    media->m_handlerName = handlerName;
    media->m_mediaExtras = std::move(extras);
    // minf is optional; without it the media has no sample table and so no samples.
    if (haveInfo) {
        return readMediaInfo(info, self, media);
    }
    return Result::NoError;
}

ResultCode MovieReader::readMediaInfo(AtomReader& payload, const std::shared_ptr<Storage>& self, Media* media) {
    FourCC type = 0;
    AtomReader child;
    AtomReader table;
    bool haveTable = false;
    // vmhd and smhd each skip 4 bytes of version and flags before their fields.
    while (payload.nextAtom(&type, &child)) {
        if (type == fourCC("vmhd")) {
            child.skip(4);
            media->m_graphicsMode = child.i16();
            media->m_opColor.red = child.u16();
            media->m_opColor.green = child.u16();
            media->m_opColor.blue = child.u16();
            if (!child.ok()) {
                return Result::BadMovieAtom;
            }
        } else if (type == fourCC("smhd")) {
            child.skip(4);
            media->m_balance = child.i16();
            if (!child.ok()) {
                return Result::BadMovieAtom;
            }
        } else if (type == fourCC("hdlr")) {
            // The data handler; written anew.
        } else if (type == fourCC("dinf")) {
            // Every dref inside dinf is read, and each one appends its entries to m_dataRefs.
            FourCC inner = 0;
            AtomReader dref;
            while (child.nextAtom(&inner, &dref)) {
                if (inner == fourCC("dref")) {
                    if (const ResultCode rc = readDataReferences(dref, self, media); rc != Result::NoError) {
                        return rc;
                    }
                }
            }
            if (!child.ok()) {
                return Result::BadMovieAtom;
            }
        } else if (type == fourCC("stbl") && !haveTable) {
            table = child;
            haveTable = true;
        } else {
            // Any other minf children are kept raw in m_infoExtras.
            media->m_infoExtras.push_back({type, QByteArray(child.data(), qsizetype(child.size()))});
        }
    }
    if (!payload.ok()) {
        return Result::BadMovieAtom;
    }
    return haveTable ? readSampleTable(table, media) : Result::NoError;
}

ResultCode MovieReader::readDataReferences(AtomReader& payload, const std::shared_ptr<Storage>& self, Media* media) {
    payload.skip(4);
    const uint32_t count = payload.u32();
    if (!payload.ok()) {
        return Result::BadMovieAtom;
    }
    FourCC type = 0;
    AtomReader entry;
    uint32_t read = 0;
    // Reading stops after count entries even if more atoms follow. Fewer entries than count is
    // accepted.
    while (read < count && payload.nextAtom(&type, &entry)) {
        DataReference ref;
        ref.type = type;
        // The flags are the low 24 bits of the entry's version-and-flags word.
        ref.flags = entry.u32() & 0xffffff;
        ref.payload = entry.bytes(entry.remaining());
        if (!entry.ok()) {
            return Result::BadMovieAtom;
        }
        // Only the movie's own file is resolved: a file may not make us read other files.
        if (ref.flags & 1) {
            // References without flag 1 keep no storage, so readSampleTable skips its
            // end-of-storage check for samples that use them.
            ref.storage = self;
        }
        media->m_dataRefs.push_back(std::move(ref));
        ++read;
    }
    return payload.ok() ? Result::NoError : Result::BadMovieAtom;
}

ResultCode MovieReader::readSampleTable(AtomReader& payload, Media* media) {
    FourCC type = 0;
    AtomReader child;
    AtomReader stts, stss, stsc, stsz, stco, ctts;
    bool haveStts = false, haveStss = false, haveStsc = false, haveStsz = false, haveStco = false, largeOffsets = false;
    bool haveCtts = false;
    while (payload.nextAtom(&type, &child)) {
        // Descriptions are decoded inline, and several stsd atoms all append. The cap of 0xffff
        // matches the 16-bit descriptionIndex stored in each SampleRun.
        if (type == fourCC("stsd")) {
            child.skip(4);
            const uint32_t count = child.u32();
            FourCC format = 0;
            AtomReader entry;
            uint32_t read = 0;
            while (read < count && child.nextAtom(&format, &entry)) {
                // Six bytes are skipped before the data reference index. Everything after it is
                // kept as the description's bytes.
                entry.skip(6);
                const uint16_t dataRefIndex = entry.u16();
                if (!entry.ok()) {
                    return Result::InvalidSampleDescription;
                }
                media->m_descriptions.emplace_back(format, entry.bytes(entry.remaining()), dataRefIndex);
                ++read;
            }
            // The stated count must be met exactly.
            if (!child.ok() || read != count || media->m_descriptions.size() > 0xffff) {
                return Result::InvalidSampleDescription;
            }
        } else if (type == fourCC("stts") && !haveStts) {
            stts = child;
            haveStts = true;
        } else if (type == fourCC("stss") && !haveStss) {
            stss = child;
            haveStss = true;
        } else if (type == fourCC("stsc") && !haveStsc) {
            stsc = child;
            haveStsc = true;
        } else if (type == fourCC("stsz") && !haveStsz) {
            stsz = child;
            haveStsz = true;
        } else if ((type == fourCC("stco") || type == fourCC("co64")) && !haveStco) {
            stco = child;
            haveStco = true;
            largeOffsets = type == fourCC("co64");
        } else if (type == fourCC("ctts") && !haveCtts) {
            ctts = child;
            haveCtts = true;
        } else {
            media->m_tableExtras.push_back({type, QByteArray(child.data(), qsizetype(child.size()))});
        }
    }
    if (!payload.ok()) {
        return Result::InvalidSampleTable;
    }
    // Without chunk offsets or sample-to-chunk runs the media is treated as empty, even when stts
    // and stsz are present.
    if (!haveStco || !haveStsc) {
        return Result::NoError; // no samples
    }
    if (!haveStts || !haveStsz) {
        return Result::InvalidSampleTable;
    }

    // Each table: version and flags, an entry count checked against the bytes present.
    auto entries = [](AtomReader& r, int64_t entrySize, uint32_t* count) {
        r.skip(4);
        *count = r.u32();
        return r.ok() && int64_t(*count) * entrySize <= r.remaining();
    };
    uint32_t timeEntries = 0, chunkRuns = 0, chunks = 0, syncCount = 0, offsetEntries = 0;
    stsz.skip(4);
    uint32_t constantSize = stsz.u32();
    const uint32_t sizeCount = stsz.u32();
    // A constant size of 0 means one 32-bit size per sample. These checks bound every later table
    // read by the declared counts, and a 32-bit count times at most 12 cannot overflow int64_t.
    if (!stsz.ok() || (constantSize == 0 && int64_t(sizeCount) * 4 > stsz.remaining())
        || !entries(stts, 8, &timeEntries) || !entries(stsc, 12, &chunkRuns)
        || !entries(stco, largeOffsets ? 8 : 4, &chunks) || (haveStss && !entries(stss, 4, &syncCount))
        || (haveCtts && !entries(ctts, 8, &offsetEntries))) {
        return Result::InvalidSampleTable;
    }
    // Uncompressed sound may count one byte per sample and mean one frame on every channel.
    if (media->m_type == fourCC("soun") && constantSize == 1 && !media->m_descriptions.empty()) {
        if (const auto sound = SoundDescription::fromSampleDescription(media->m_descriptions.front())) {
            // If the description reports, for example, 4 bytes per frame, each counted sample
            // advances 4 bytes through its chunk instead of 1.
            if (const uint32_t frame = sound->bytesPerAudioFrame(); frame > 1) {
                constantSize = frame;
            }
        }
    }

    // Walk state in stts: the entries used, the samples left in the current entry, and that
    // entry's duration.
    uint32_t timeIndex = 0, timeLeft = 0, duration = 0;
    // Composition offsets: read as signed in both versions, as writers of version 0 with
    // negative offsets exist. Samples past the table's end are shown at their decode time.
    uint32_t offsetIndex = 0, offsetLeft = 0;
    int32_t compositionOffset = 0;
    // Sync sample numbers, rising; read whole, as they are checked against each other.
    std::vector<uint32_t> syncSamples;
    // Sync numbers must be nonzero and strictly rising; a repeated or falling number fails.
    if (haveStss) {
        syncSamples.reserve(syncCount);
        for (uint32_t i = 0; i < syncCount; ++i) {
            const uint32_t value = stss.u32();
            if (value == 0 || (!syncSamples.empty() && value <= syncSamples.back())) {
                return Result::InvalidSampleTable;
            }
            syncSamples.push_back(value);
        }
    }
    size_t syncIndex = 0;
    uint64_t sampleNumber = 1; // from 1, as the sync table counts
    uint32_t stscIndex = 0;
    uint32_t runFirstChunk = 0, samplesPerChunk = 0, descriptionIndex = 0, nextRunFirstChunk = 0;
    // Reads one stsc entry and peeks at the next entry's first chunk without moving the reader.
    // That peek is in range because of the count check. After the last run the sentinel 0xffffffff
    // stops further advancing.
    auto readChunkRun = [&]() {
        runFirstChunk = stsc.u32();
        samplesPerChunk = stsc.u32();
        descriptionIndex = stsc.u32();
        ++stscIndex;
        nextRunFirstChunk = std::numeric_limits<uint32_t>::max();
        if (stscIndex < chunkRuns) {
            AtomReader peek(stsc.data() + stsc.position(), 4);
            nextRunFirstChunk = peek.u32();
        }
    };
    // With no runs, the table is valid only if there are also no chunks.
    if (chunkRuns == 0) {
        return chunks == 0 ? Result::NoError : Result::InvalidSampleTable;
    }
    readChunkRun();
    // Chunks are numbered from 1, so the first run must start at chunk 1.
    if (runFirstChunk != 1) {
        return Result::InvalidSampleTable;
    }
    const uint64_t totalSamples = sizeCount;
    for (uint32_t chunk = 1; chunk <= chunks; ++chunk) {
        // Moves on to each run whose first chunk has been reached, and each run must start after
        // the one before it. For example, runs (1,10,1) and (3,5,2) over 4 chunks put 10 samples
        // with description 1 in each of chunks 1 and 2, and 5 samples with description 2 in each
        // of chunks 3 and 4.
        while (chunk >= nextRunFirstChunk) {
            const uint32_t before = runFirstChunk;
            readChunkRun();
            if (runFirstChunk <= before) {
                return Result::InvalidSampleTable;
            }
        }
        // The description index is 1-based and is checked for every chunk.
        if (descriptionIndex < 1 || descriptionIndex > media->m_descriptions.size()) {
            return Result::InvalidSampleDescriptionIndex;
        }
        // A 64-bit offset of 2^63 or more turns negative in int64_t and is rejected.
        int64_t offset = largeOffsets ? int64_t(stco.u64()) : int64_t(stco.u32());
        if (offset < 0) {
            return Result::InvalidSampleTable;
        }
        uint32_t left = samplesPerChunk;
        while (left > 0) {
            // The chunks hold more samples than stsz counts.
            if (sampleNumber > totalSamples) {
                return Result::InvalidSampleTable;
            }
            // stts entries with a count of 0 are skipped; running out of entries while samples
            // remain is an error.
            while (timeLeft == 0) {
                if (timeIndex >= timeEntries) {
                    return Result::InvalidSampleTable;
                }
                timeLeft = stts.u32();
                duration = stts.u32();
                ++timeIndex;
            }
            // How many samples from here share size, duration and sync flag.
            uint64_t n = std::min<uint64_t>({left, timeLeft, totalSamples - sampleNumber + 1});
            uint32_t size = constantSize;
            // With per-sample sizes each run holds a single sample.
            if (constantSize == 0) {
                size = stsz.u32();
                n = 1;
            }
            if (haveCtts) {
                // ctts entries with a count of 0 are skipped. Each run is cut so that it never
                // spans two offset entries.
                while (offsetLeft == 0 && offsetIndex < offsetEntries) {
                    offsetLeft = ctts.u32();
                    compositionOffset = int32_t(ctts.u32());
                    ++offsetIndex;
                }
                if (offsetLeft == 0) {
                    compositionOffset = 0;
                } else {
                    n = std::min<uint64_t>(n, offsetLeft);
                }
            }
            // Without stss every sample is sync. For example, with sync samples {1, 31} in one
            // 40-sample chunk, the runs are sample 1 (sync), samples 2–30 (29 samples, not sync),
            // sample 31 (sync), then samples 32–40.
            bool sync = true;
            if (haveStss) {
                while (syncIndex < syncSamples.size() && syncSamples[syncIndex] < sampleNumber) {
                    ++syncIndex;
                }
                const uint64_t nextSync =
                    syncIndex < syncSamples.size() ? syncSamples[syncIndex] : std::numeric_limits<uint64_t>::max();
                if (nextSync == sampleNumber) {
                    n = 1;
                } else {
                    sync = false;
                    n = std::min<uint64_t>(n, nextSync - sampleNumber);
                }
            }
            SampleRun run;
            run.offset = offset;
            run.count = uint32_t(n);
            run.size = size;
            run.duration = duration;
            run.descriptionIndex = uint16_t(descriptionIndex);
            run.sync = sync;
            run.compositionOffset = compositionOffset;
            // The end is computed in 128 bits, so offset plus count times size cannot overflow
            // before the comparison.
            const __int128 end = __int128(offset) + __int128(n) * size;
            const int ref = media->m_descriptions[descriptionIndex - 1].dataRefIndex();
            // The check applies only when the description's reference index is in range and that
            // reference has a storage.
            if (ref >= 1 && ref <= int(media->m_dataRefs.size()) && media->m_dataRefs[size_t(ref - 1)].storage) {
                if (end > media->m_dataRefs[size_t(ref - 1)].storage->size()) {
                    return Result::InvalidSampleTable; // sample bytes outside the file
                }
            }
            // The media's summed duration is capped at kMaxTime, again computed in 128 bits.
            if (media->m_samples.duration() + __int128(n) * duration > kMaxTime) {
                return Result::InvalidSampleTable;
            }
            media->m_samples.append(run);
            // Samples in a chunk are contiguous, so the next run begins where this one ends.
            offset = int64_t(end);
            left -= uint32_t(n);
            timeLeft -= uint32_t(n);
            // n never exceeds offsetLeft while it is positive, so this subtraction cannot wrap.
            if (offsetLeft > 0) {
                offsetLeft -= uint32_t(n);
            }
            sampleNumber += n;
        }
    }
    // The readers' ok() flags are checked once, after all reads. sampleNumber must have passed
    // every sample stsz counts: if stsz counts 100 samples but the chunks hold only 90,
    // sampleNumber ends at 91 and the table is rejected.
    if (!stts.ok() || !stsz.ok() || !stsc.ok() || !stco.ok() || !stss.ok() || !ctts.ok()
        || sampleNumber != totalSamples + 1) {
        return Result::InvalidSampleTable;
    }
    return Result::NoError;
}

} // namespace moviekit
