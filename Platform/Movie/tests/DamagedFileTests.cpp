// Damaged and hostile files: every one gives a result code, none a crash, a hang or a huge
// allocation.
#include "MovieTestSupport.h"

#include "MemoryStorage.h"
#include "Movie.h"
#include "MovieWriter.h"
#include "SoundDescription.h"
#include "TimeCodeTrack.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <random>

using namespace moviekit;
using namespace movietest;

namespace {

// A small valid movie file: two raw frames shown three times, a sound and a time-code track,
// user data.
QByteArray validFile() {
    static const QByteArray bytes = [] {
        const QString path = artifactPath("damaged-base.mov");
        ResultCode rc = Result::NoError;
        std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
        Track* video = addVideoTrack(*movie, 4, 2);
        const TimeValue a = addFrame(video, makeFrame(4, 2, 0xff102030), 4, 2, 1.5);
        const TimeValue b = addFrame(video, makeFrame(4, 2, 0xff405060), 4, 2, 1.5);
        video->insertMedia(0, a, 100);
        video->insertMedia(-1, b, 100);
        video->insertMedia(-1, a, 100);
        Track* sound = movie->newTrack(QSizeF(0, 0), 1.0);
        sound->newMedia(MediaType::Sound, 8000);
        const QByteArray pcm(4000, '\x01');
        sound->media()->addSample(pcm.constData(), pcm.size(), 1, 2000,
                                  SoundDescription::pcm16LittleEndian(1, 8000).toSampleDescription(), 0, nullptr);
        sound->insertMedia(0, 0, 2000);
        TimeCodeTrack::add(*movie, TimeCodeDefinition::forRate(600, 100), {0, 0, 1, 0}, movie->duration());
        movie->userData().addItem(0xA9737772, "Draxo Framewright");
        movie->save();
        movie.reset();
        return readAll(path);
    }();
    return bytes;
}

ResultCode openBytes(const QByteArray& bytes) {
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openStorage(std::make_shared<MemoryStorage>(bytes), &rc);
    if (movie) {
        // Whatever opened must also be usable: every sample readable or refused, the movie
        // writable again, cloned and flattened in memory terms.
        for (int i = 1; i <= movie->trackCount(); ++i) {
            const Track* t = movie->track(i);
            for (TimeValue time = 0; time < std::min<TimeValue>(t->duration(), 10000); time += 50) {
                TimeValue media = -1;
                if (t->mediaTimeAt(time, &media) && t->media()) {
                    QByteArray sample;
                    t->media()->readSample(t->media()->sampleIndexAtTime(media), &sample);
                }
            }
        }
        QByteArray atom;
        MovieWriter::writeMovieAtom(*movie->clone(), QString(), &atom);
    }
    return rc;
}

void putBE32(QByteArray& bytes, qsizetype at, uint32_t value) {
    const uint32_t be = qToBigEndian(value);
    bytes.replace(at, 4, reinterpret_cast<const char*>(&be), 4);
}

// The offset of the first atom of that type inside the (last) movie atom: its size field.
qsizetype atomAt(const QByteArray& bytes, const char* type, int occurrence = 0) {
    const qsizetype moov = findAtoms(bytes, "moov").back();
    std::vector<qsizetype> all = findAtoms(bytes, type);
    std::erase_if(all, [moov](qsizetype at) { return at < moov; });
    return all.size() > size_t(occurrence) ? all[size_t(occurrence)] - 4 : -1;
}

} // namespace

TEST(DamagedFiles, ValidBaseOpens) { EXPECT_EQ(openBytes(validFile()), Result::NoError); }

TEST(DamagedFiles, EachDamageGivesItsResultCode) {
    struct Damage {
        const char* name;
        std::function<void(QByteArray&)> apply;
        ResultCode expected;
    };
    const Damage damages[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, Result::NoMovieFound},
        {"cut inside the movie atom", [](QByteArray& b) { b.chop(40); }, Result::NoMovieFound},
        {"movie atom size past the end", [](QByteArray& b) { putBE32(b, atomAt(b, "moov"), 0x7ffffff0); },
         Result::NoMovieFound},
        {"child atom smaller than its header", [](QByteArray& b) { putBE32(b, atomAt(b, "trak"), 4); },
         Result::BadMovieAtom},
        {"child atom past its parent", [](QByteArray& b) { putBE32(b, atomAt(b, "mdia"), 0x10000); },
         Result::BadMovieAtom},
        {"64-bit size below 16",
         [](QByteArray& b) {
             const qsizetype at = atomAt(b, "udta");
             putBE32(b, at, 1);
             putBE32(b, at + 8, 0);
             putBE32(b, at + 12, 9);
         },
         Result::BadMovieAtom},
        {"top-level header that is no atom", [](QByteArray& b) { putBE32(b, 0, 3); }, Result::BadMovieAtom},
        {"movie time scale 0", [](QByteArray& b) { putBE32(b, atomAt(b, "mvhd") + 20, 0); }, Result::BadMovieAtom},
        {"media time scale 0", [](QByteArray& b) { putBE32(b, atomAt(b, "mdhd") + 20, 0); }, Result::BadMovieAtom},
        {"track ID 0", [](QByteArray& b) { putBE32(b, atomAt(b, "tkhd") + 20, 0); }, Result::BadMovieAtom},
        {"two tracks with one ID", [](QByteArray& b) { putBE32(b, atomAt(b, "tkhd", 1) + 20, 1); },
         Result::BadMovieAtom},
        {"absurd sample count", [](QByteArray& b) { putBE32(b, atomAt(b, "stsz") + 16, 0xffffffff); },
         Result::InvalidSampleTable},
        {"absurd time-to-sample count", [](QByteArray& b) { putBE32(b, atomAt(b, "stts") + 12, 0x0fffffff); },
         Result::InvalidSampleTable},
        {"absurd samples per chunk", [](QByteArray& b) { putBE32(b, atomAt(b, "stsc") + 20, 0xffffffff); },
         Result::InvalidSampleTable},
        {"chunk offset outside the file", [](QByteArray& b) { putBE32(b, atomAt(b, "stco") + 16, 0xfffffff0); },
         Result::InvalidSampleTable},
        {"description index 0", [](QByteArray& b) { putBE32(b, atomAt(b, "stsc") + 24, 0); },
         Result::InvalidSampleDescriptionIndex},
        {"absurd description count", [](QByteArray& b) { putBE32(b, atomAt(b, "stsd") + 12, 0x7fffffff); },
         Result::InvalidSampleDescription},
        {"absurd edit count", [](QByteArray& b) { putBE32(b, atomAt(b, "elst") + 12, 0x7fffffff); },
         Result::BadEditList},
        {"edit media time below -1", [](QByteArray& b) { putBE32(b, atomAt(b, "elst") + 20, 0xfffffff0); },
         Result::BadEditList},
        {"sync samples out of order",
         [](QByteArray& b) {
             // Replace the sound's sample table count with a sync table of descending numbers.
             const qsizetype at = atomAt(b, "stsz");
             QByteArray stss = QByteArray::fromHex("0000001c73747373000000000000000300000002000000010000000300000000");
             stss.chop(4);
             b.insert(at, stss);
             putBE32(b, atomAt(b, "stbl"), qFromBigEndian<uint32_t>(b.constData() + atomAt(b, "stbl")) + 28);
             putBE32(b, atomAt(b, "minf"), qFromBigEndian<uint32_t>(b.constData() + atomAt(b, "minf")) + 28);
             putBE32(b, atomAt(b, "mdia"), qFromBigEndian<uint32_t>(b.constData() + atomAt(b, "mdia")) + 28);
             putBE32(b, atomAt(b, "trak"), qFromBigEndian<uint32_t>(b.constData() + atomAt(b, "trak")) + 28);
             putBE32(b, atomAt(b, "moov"), qFromBigEndian<uint32_t>(b.constData() + atomAt(b, "moov")) + 28);
         },
         Result::InvalidSampleTable},
    };
    ASSERT_FALSE(validFile().isEmpty()) << "the undamaged base file could not be written";
    for (const Damage& d : damages) {
        QByteArray bytes = validFile();
        d.apply(bytes);
        EXPECT_EQ(openBytes(bytes), d.expected) << d.name;
    }
}

TEST(DamagedFiles, SizeZeroChildrenRunToTheEndOfTheirParent) {
    // A size of 0 means "to the end of the parent" and must never stall a reader. The user
    // data is the movie atom's last child: at size 0 it still ends where it did, and nothing
    // changes.
    QByteArray bytes = validFile();
    putBE32(bytes, atomAt(bytes, "udta"), 0);
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openStorage(std::make_shared<MemoryStorage>(bytes), &rc);
    ASSERT_TRUE(movie) << rc;
    EXPECT_EQ(movie->trackCount(), 3);
    EXPECT_EQ(movie->userData().count(0xA9737772), 1);
    EXPECT_EQ(openBytes(bytes), Result::NoError);

    // The first track at size 0 takes in everything after it up to the end of the movie atom:
    // the other tracks and the user data become children of that track, which a reader skips.
    // One track is left, whole.
    bytes = validFile();
    putBE32(bytes, atomAt(bytes, "trak"), 0);
    movie = Movie::openStorage(std::make_shared<MemoryStorage>(bytes), &rc);
    ASSERT_TRUE(movie) << rc;
    ASSERT_EQ(movie->trackCount(), 1);
    EXPECT_EQ(movie->track(1)->media()->sampleCount(), 2);
    EXPECT_EQ(movie->track(1)->duration(), 300);
    EXPECT_EQ(movie->userData().totalCount(), 0);
    EXPECT_EQ(openBytes(bytes), Result::NoError);
}

TEST(DamagedFiles, RandomDamageNeverCrashes) {
    // Deterministic mutations of the valid file: flipped bytes, cuts, overwritten sizes.
    const QByteArray base = validFile();
    const qsizetype moov = findAtoms(base, "moov").back() - 4;
    std::mt19937 random(7);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = base;
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const qsizetype at = moov + qsizetype(random() % uint32_t(bytes.size() - moov));
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
                break;
            case 2:
                if (at + 4 <= bytes.size()) {
                    putBE32(bytes, at, uint32_t(random()) >> (random() % 32));
                }
                break;
            default:
                bytes.truncate(at);
                break;
            }
            if (bytes.size() <= moov) {
                break;
            }
        }
        opened += openBytes(bytes) == Result::NoError;
    }
    // Many mutations land in sample bytes or times and still open; many do not.
    EXPECT_GT(opened, 100);
    EXPECT_LT(opened, 3000);
}
