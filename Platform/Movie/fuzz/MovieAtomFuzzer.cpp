// Feeds arbitrary bytes to the movie reader as a whole file. It must answer with a movie or
// a result code, never crash, hang or exhaust memory. A movie that opens must be usable
// (every sample readable or refused, clone and edit states working), and its movie atom,
// written again and appended, must read back as the same tracks.
#include "MemoryStorage.h"
#include "Movie.h"
#include "MovieWriter.h"

#include <cstddef>
#include <cstdint>

using namespace moviekit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto storage = std::make_shared<MemoryStorage>(bytes);
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openStorage(storage, &rc);
    if (!movie) {
        return 0;
    }
    for (int i = 1; i <= movie->trackCount(); ++i) {
        Track* t = movie->track(i);
        const TimeValue step = std::max<TimeValue>(1, t->duration() / 16);
        for (TimeValue time = 0; time < t->duration(); time += step) {
            TimeValue media = -1;
            if (t->mediaTimeAt(time, &media) && t->media()) {
                QByteArray sample;
                (void)t->media()->readSample(t->media()->sampleIndexAtTime(media), &sample);
            }
        }
        const TrackEditState state = t->newEditState();
        if (t->media() && t->duration() > 0) {
            (void)t->insertSegment(*t, 0, std::min<TimeValue>(t->duration(), 1000), 0);
            (void)t->deleteSegment(0, 1);
        }
        (void)t->useEditState(state);
    }
    std::unique_ptr<Movie> clone = movie->clone();
    QByteArray atom;
    if (MovieWriter::writeMovieAtom(*movie, storage->identity(), &atom) != Result::NoError) {
        return 0;
    }
    // The same bytes with the rewritten movie atom after them: its samples are where they were.
    auto again = std::make_shared<MemoryStorage>(bytes + atom);
    std::unique_ptr<Movie> reread = Movie::openStorage(again, &rc);
    if (!reread || reread->trackCount() != movie->trackCount()) {
        __builtin_trap();
    }
    for (int i = 1; i <= movie->trackCount(); ++i) {
        if (reread->track(i)->id() != movie->track(i)->id()
            || reread->track(i)->duration() != movie->track(i)->duration()
            || (movie->track(i)->media()
                && reread->track(i)->media()->sampleCount() != movie->track(i)->media()->sampleCount())) {
            __builtin_trap();
        }
    }
    return 0;
}
