#include "DXLog.h"

#include "DXLogSession.h"
#include "DXPathUtils.h"
#include "StandardPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <unistd.h>

std::atomic<long> sDomainLevel[128] = {};

namespace {

// -1: the user default has not been read yet.
std::atomic<long> gDestination{-1};

// The open stream and the path. Writers take the lock shared, so lines from many threads
// go out concurrently (the stream's own lock keeps each line whole); open and close take it
// exclusively, so no thread writes into a stream that is being closed.
std::shared_mutex gLogLock;
FILE* gStream = nullptr;
QString gPath;

struct StreamCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};

void writeConsole(const QByteArray& utf8) {
    // The console mirror carries its own time stamp and process, as a system log would.
    static const QByteArray process = [] {
        QByteArray name = QFileInfo(QFile::decodeName(QByteArray(program_invocation_short_name))).fileName().toUtf8();
        return name.isEmpty() ? QByteArrayLiteral("process") : name;
    }();
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    line += ' ';
    line += process;
    line += '[' + QByteArray::number(static_cast<long long>(getpid())) + "] ";
    line += utf8;
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

constexpr const char* kConversionFailed = "* DXLog() conversion to C string failed *";

} // namespace

void DXLogSetDefaultDestination() {
    DXLogSession::registerDefaultDestination(DXLogDestinationFile);
    gDestination.store(-1);
}

void DXLogSetDestination(long destination) {
    gDestination.store(destination);
    DXLogSession::storeDestination(destination);
}

long DXLogDestination() {
    long value = gDestination.load(std::memory_order_relaxed);
    if (value < 0) {
        value = DXLogSession::readDestination();
        if (value < 0) {
            value = 0;
        }
        gDestination.store(value);
    }
    return value;
}

QString DXLogPath() {
    std::shared_lock lock(gLogLock);
    return gPath;
}

void DXLogSetDomainLevel(unsigned long domain, long level) {
    if (domain < 128) {
        sDomainLevel[domain].store(level);
    }
}

long DXLogDomainLevel(unsigned long domain) { return domain < 128 ? sDomainLevel[domain].load() : 0; }

bool DXLogOpen(const QString& path) {
    std::unique_lock lock(gLogLock);
    if (gStream) {
        const QString openPath = gPath;
        lock.unlock();
        // A second open is a programming error: say so on the console whatever the
        // destination.
        writeConsole(DXStringWithFormat(QStringLiteral("Tried to open a DXLogFile, but it was already open. Log file "
                                                       "tried to open: %@. Log file which is open: %@"),
                                        path, openPath)
                         .toUtf8());
        lock.lock();
        if (gStream) {
            std::fprintf(gStream,
                         "Tried to open a DXLogFile, but it was already open. Path tried to open: %s. Log file which "
                         "is open: %s\n",
                         path.toUtf8().constData(), gPath.toUtf8().constData());
            std::fflush(gStream);
        }
        return false;
    }
    lock.unlock();
    DXLogSetDefaultDestination();
    if (DXLogDestination() < 1) {
        return false;
    }

    // "~/Library/Application Support/..." lives in the XDG data folder.
    const QString standardized = DXPathUtils::stringByStandardizingPath(platform::StandardPaths::mapHomePath(path));
    QDir().mkpath(QFileInfo(standardized).absolutePath());
    DXLogSession::rotate(standardized, DXLogMaximumSize);

    std::unique_ptr<FILE, StreamCloser> stream(std::fopen(QFile::encodeName(standardized).constData(), "a"));
    if (stream) {
        const QByteArray header = DXLogSession::sessionHeader(standardized);
        std::fwrite(header.constData(), 1, static_cast<size_t>(header.size()), stream.get());
        std::fflush(stream.get());
    }

    lock.lock();
    gPath = standardized;
    gStream = stream.release();
    return gStream != nullptr;
}

void DXLogClose() {
    std::unique_lock lock(gLogLock);
    if (gStream) {
        std::fflush(gStream);
        std::fclose(gStream);
        gStream = nullptr;
    }
    gPath = QString();
}

void DXLogWriteLine(const QString& message) {
    const long destination = DXLogDestination();
    if (destination < 1) {
        return;
    }
    // Text with unpaired surrogates has no UTF-8 form.
    const bool convertible = message.isValidUtf16();
    const QByteArray utf8 = convertible ? message.toUtf8() : QByteArray(kConversionFailed);
    if (destination >= 2) {
        writeConsole(utf8);
    }
    std::shared_lock lock(gLogLock);
    if (gStream) {
        // One formatted write per line: the stream's lock keeps lines of different threads
        // apart.
        std::fprintf(gStream, "%.*s\n", static_cast<int>(utf8.size()), utf8.constData());
        std::fflush(gStream);
    }
}

void DXLogError(int32_t code, const char* operation, const char* file, long line) {
    if (code == 0) {
        return;
    }
    const QString fileName = QFileInfo(QString::fromUtf8(file ? file : "")).fileName();
    if (operation) {
        DXLog(QStringLiteral("%s: Error %ld in file %@, line %ld"), operation, static_cast<long>(code), fileName, line);
    } else {
        DXLog(QStringLiteral("Error %ld in file %@, line %ld"), static_cast<long>(code), fileName, line);
    }
}

QString DXLogContent() {
    const QString path = DXLogPath();
    if (path.isEmpty()) {
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const qint64 size = file.size();
    if (size > DXLogContentSize) {
        file.seek(size - DXLogContentSize);
    }
    QByteArray bytes = file.readAll();
    // Cut at the first line feed before decoding: the tail may begin inside a multi-byte
    // character, which would make the whole tail undecodable.
    const qsizetype lf = bytes.indexOf('\n');
    if (lf > 0) {
        bytes.remove(0, lf + 1);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return QString();
    }
    if (text.isNull()) {
        text = QStringLiteral("");
    }
    return text;
}
