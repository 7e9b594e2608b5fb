// Opens a project file as the program does and prints what it holds, for scripts that check a
// project from outside: {"frames": [MD5 of each frame's stored bytes, in play order]}.
// Exit status 0 when it opened; 2 with {"error": code} when the program would refuse it.
#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "Media.h"
#include "Track.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

int print(const QJsonObject& object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: FWProjectCheck <project file>\n", stderr);
        return 64;
    }
    FWTMovie movie;
    if (const int16_t error = movie.openDocumentAtFilePath(arguments.at(1)); error != 0) {
        print({{QStringLiteral("error"), error}});
        return 2;
    }
    QJsonArray frames;
    if (moviekit::Track* track = movie.videoTrack()) {
        for (moviekit::TimeValue t = 0; t + FWTFrameDuration <= track->duration(); t += FWTFrameDuration) {
            moviekit::TimeValue mediaTime = 0;
            QByteArray bytes;
            if (!track->mediaTimeAt(t, &mediaTime)
                || track->media()->readSample(track->media()->sampleIndexAtTime(mediaTime), &bytes)
                       != moviekit::Result::NoError) {
                print({{QStringLiteral("error"), QStringLiteral("frame at %1 unreadable").arg(t)}});
                return 2;
            }
            frames.append(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        }
    }
    print({{QStringLiteral("frames"), frames}, {QStringLiteral("frameCount"), int(movie.frameCount())}});
    movie.closeDocument();
    return 0;
}
