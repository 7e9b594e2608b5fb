// Opens arbitrary bytes as a project file: the movie atoms, the settings archive, the older
// user-data items and the track dictionaries must give a code, never a crash.
#include "FWTMovie.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input.mov");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FWTMovie movie;
    if (movie.openDocumentAtFilePath(path) == 0) {
        movie.gotoFrame(1, false);
        movie.selectAll();
    }
    movie.closeDocument();
    return 0;
}
