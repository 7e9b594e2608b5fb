/*
 * Writes a self-contained copy of a movie into a new file. It refuses a target that is one of the
 * movie's own sources, appends the file-type atom, and copies the samples each track's edits play.
 * It then appends a movie atom built from a clone whose media and edits were rewritten to match.
 * flattenTrack turns one track's edit list into merged sample ranges, copies them run by run, and
 * remaps each edit onto the new media times. Any failure deletes the partial file.
 */
#include "MovieFlattener.h"

#include "FileStorage.h"
#include "Movie.h"
#include "MovieWriter.h"

#include <QFileInfo>

#include <algorithm>

namespace moviekit {

namespace {

// Each read and append moves at most 8 MiB, which bounds the copy buffer.
constexpr int64_t kCopyStep = 8 << 20;

// A stretch of kept samples: where it was and where it now starts in media time.
struct Kept {
    int64_t firstSample = 0;
    int64_t lastSample = 0;
    TimeValue oldStart = 0;
    TimeValue oldEnd = 0;
    TimeValue newStart = 0;
};

} // namespace

ResultCode MovieFlattener::flatten(const Movie& movie, const QString& path) {
    // Never write over a file the samples come from.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty()) {
        for (int i = 1; i <= movie.trackCount(); ++i) {
            const Media* media = movie.track(i)->media();
            for (size_t r = 0; media && r < media->dataReferences().size(); ++r) {
                const auto& storage = media->dataReferences()[r].storage;
                if (storage && QFileInfo(storage->path()).canonicalFilePath() == target) {
                    return Result::ParameterError;
                }
            }
        }
        if (movie.hasFile() && QFileInfo(movie.filePath()).canonicalFilePath() == target) {
            return Result::ParameterError;
        }
    }
    ResultCode rc = Result::NoError;
    std::shared_ptr<FileStorage> file = FileStorage::create(path, &rc);
    if (!file) {
        return rc;
    }
    // Drops this function's reference to the storage, then deletes the file by its name.
    auto failed = [&](ResultCode code) {
        const QString name = file->path();
        file.reset();
        Movie::deleteFile(name);
        return code;
    };
    if ((rc = file->appendAtom(MovieWriter::fileTypeAtom(), nullptr)) != Result::NoError) {
        return failed(rc);
    }
    // The clone is indexed by the same track numbers as the source, and flattenTrack rewrites
    // track i of the clone in place.
    std::unique_ptr<Movie> copy = movie.clone();
    for (int i = 1; i <= movie.trackCount(); ++i) {
        if ((rc = flattenTrack(*movie.track(i), copy->track(i), file)) != Result::NoError) {
            return failed(rc);
        }
    }
    QByteArray atom;
    // The movie atom is appended after all media data and the file is synced; a failure at any of
    // the three steps deletes the file.
    if ((rc = MovieWriter::writeMovieAtom(*copy, file->identity(), &atom)) != Result::NoError
        || (rc = file->appendAtom(atom, nullptr)) != Result::NoError || (rc = file->sync()) != Result::NoError) {
        return failed(rc);
    }
    return Result::NoError;
}

// A track without media is left as the clone made it.
ResultCode MovieFlattener::flattenTrack(const Track& source, Track* copy, const std::shared_ptr<FileStorage>& file) {
    const Media* media = source.media();
    if (!media) {
        return Result::NoError;
    }
    const EditScales scales = source.scales();
    // The stretches of media time the edits play, merged.
    std::vector<std::pair<TimeValue, TimeValue>> played;
    source.editList().forEach([&](const Edit& e, TimeValue) {
        if (e.isEmpty() || media->duration() == 0) {
            return;
        }
        // The edit's movie duration is converted to media units at the edit's rate; the absolute
        // value and the minimum of 1 cover negative rates and tiny edits. A reversed edit ends at
        // its media time, so media time 100 with 10 units plays [91, 101).
        const TimeValue units = std::max<TimeValue>(1, std::abs(mediaUnitsForMovieUnits(e.duration, e.rate, scales)));
        TimeValue from = e.rate >= 0 ? e.mediaTime : e.mediaTime - units + 1;
        TimeValue to = from + units;
        const TimeValue end = media->sampleTable().displayEnd();
        // Ranges are forced into the media, with at least one unit each: with a display end of 50,
        // a start of 60 becomes [49, 50).
        from = std::clamp<TimeValue>(from, 0, end - 1);
        to = std::clamp<TimeValue>(to, from + 1, end);
        played.push_back({from, to});
    });
    // Sorting by start time lets each range be merged into the one before it.
    std::sort(played.begin(), played.end());
    std::vector<Kept> kept;
    for (const auto& [from, to] : played) {
        // With the samples they are decoded from.
        int64_t first = -1;
        int64_t last = -1;
        // Ranges that map to no samples are dropped. A range overlapping or directly following the
        // previous stretch extends it: a stretch ending at sample 9 takes a range starting at
        // sample 10.
        if (!media->sampleTable().decodeRangeForTimes(from, to - 1, &first, &last)) {
            continue;
        }
        if (!kept.empty() && first <= kept.back().lastSample + 1) {
            kept.back().lastSample = std::max(kept.back().lastSample, last);
        } else {
            kept.push_back({first, last, 0, 0, 0});
        }
    }

    // New media: the same descriptions, all pointing at the one new file, and the kept
    // samples copied into it in order.
    Media* target = copy->media();
    // The clone's media loses its samples and references and gets a single reference, index 1, to
    // the new file; every description is pointed at it.
    target->m_samples = SampleTable();
    target->m_dataRefs.clear();
    DataReference self;
    self.storage = file;
    target->m_dataRefs.push_back(self);
    for (SampleDescription& d : target->m_descriptions) {
        d.setDataRefIndex(1);
    }
    int64_t keptCount = 0;
    QByteArray buffer;
    for (Kept& k : kept) {
        SampleInfo firstInfo, lastInfo;
        // The old time span runs from the first sample's media time to the end of the last sample.
        // With composition offsets it is widened to the latest display end inside the stretch.
        media->sampleInfo(k.firstSample, &firstInfo);
        media->sampleInfo(k.lastSample, &lastInfo);
        k.oldStart = firstInfo.mediaTime;
        k.oldEnd = lastInfo.mediaTime + lastInfo.duration;
        if (media->sampleTable().hasCompositionOffsets()) {
            for (int64_t i = k.firstSample; i <= k.lastSample; ++i) {
                SampleInfo info;
                media->sampleInfo(i, &info);
                k.oldEnd = std::max(k.oldEnd, info.displayTime() + TimeValue(info.duration));
            }
        }
        // Each stretch starts where the samples already appended end, so stretches follow each
        // other without gaps: the first starts at 0 and the second at the first's total duration.
        k.newStart = target->m_samples.duration();
        keptCount += k.lastSample - k.firstSample + 1;
        // Walks the runs from the one holding firstSample and stops at the first run that starts
        // after lastSample.
        for (int64_t r = media->m_samples.runIndexForSample(k.firstSample);
             r >= 0 && r < int64_t(media->m_samples.runCount()); ++r) {
            const SampleRun& run = media->m_samples.run(size_t(r));
            if (run.firstSample > k.lastSample) {
                break;
            }
            const std::shared_ptr<Storage> storage = media->storageForDescription(run.descriptionIndex);
            if (!storage) {
                return Result::CouldNotResolveDataRef;
            }
            // [a, b] is the part of this run inside the stretch.
            const int64_t a = std::max(k.firstSample, run.firstSample);
            const int64_t b = std::min(k.lastSample, run.firstSample + int64_t(run.count) - 1);
            // A run size of 0 gives steps of kCopyStep samples. A step always holds at least one
            // sample, even when one sample is larger than 8 MiB.
            const int64_t perStep = std::max<int64_t>(1, run.size ? kCopyStep / run.size : kCopyStep);
            for (int64_t s = a; s <= b; s += perStep) {
                const int64_t n = std::min(perStep, b - s + 1);
                const int64_t bytes = n * run.size;
                buffer.resize(qsizetype(bytes));
                // The source offset is the run's offset plus the sample's index within the run
                // times its size. A run at 1000 with 4-byte samples, two samples in, gives 1008.
                const int64_t from = run.offset + (s - run.firstSample) * int64_t(run.size);
                if (const ResultCode rc = storage->read(from, bytes, buffer.data()); rc != Result::NoError) {
                    return rc;
                }
                int64_t offset = 0;
                if (const ResultCode rc = file->appendMediaData(buffer.constData(), bytes, &offset);
                    rc != Result::NoError) {
                    return rc;
                }
                // Each piece copies the run's other fields, such as its description and sample
                // size, so one old run may become several new runs.
                SampleRun piece = run;
                piece.offset = offset;
                piece.count = uint32_t(n);
                target->m_samples.append(piece);
            }
        }
    }
    // Only when every sample was kept do the sample indices of the extra tables still line up.
    if (keptCount != media->sampleCount()) {
        target->m_tableExtras.clear(); // sample-indexed tables no longer match
    }
    // Edits now point at the new media times of their samples.
    std::vector<Edit> edits = source.edits();
    for (Edit& e : edits) {
        if (e.isEmpty()) {
            continue;
        }
        // Finds the last stretch whose old start is at or before the edit's media time.
        auto it = std::upper_bound(kept.begin(), kept.end(), e.mediaTime,
                                   [](TimeValue t, const Kept& k) { return t < k.oldStart; });
        // An edit starting before every stretch, or past the end of the stretch found, is made to
        // play nothing.
        if (it == kept.begin() || e.mediaTime >= std::prev(it)->oldEnd) {
            e.mediaTime = -1; // plays nothing that exists
            e.rate = FixedOne;
            continue;
        }
        const Kept& k = *std::prev(it);
        // The offset into the stretch is kept: an old start of 300, a new start of 0 and a media
        // time of 350 give 50.
        e.mediaTime = k.newStart + (e.mediaTime - k.oldStart);
    }
    // The clone's edit list is rebuilt from the remapped edits, and empty edits are kept as they
    // were.
    copy->m_edits = EditList::fromEdits(edits);
    return Result::NoError;
}

} // namespace moviekit
