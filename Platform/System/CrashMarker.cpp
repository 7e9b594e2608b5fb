/*
 * Keeps a crash marker file and a fatal-signal handler in process-wide state. configure reads any
 * marker left by the last session and notes that it existed and the last "signal N" line in it.
 * start overwrites the marker with this process's pid, copies its path into a fixed buffer and
 * installs onFatalSignal for the five signals. finish restores the default handlers and deletes
 * the file, so a marker left behind means the session never reached finish.
 */
#include "CrashMarker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE};

// path is the marker file; crashed and signal describe the previous session; started is true
// between start() and finish().
struct State {
    QString path;
    bool crashed = false;
    int signal = 0;
    bool started = false;
};

State& state() {
    static State instance;
    return instance;
}

// The marker's path as bytes, kept where the handler can reach it without allocating.
char g_markerPath[4096];

// Writes the decimal digits of a non-negative value at buffer[length] and advances length. Digits
// are gathered least significant first and copied back reversed, so 11 becomes "11"; at most 15
// digits are written.
void appendDecimal(char* buffer, size_t& length, int value) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 15);
    while (count > 0) {
        buffer[length++] = digits[--count];
    }
}

// Runs inside a dying process: only async-signal-safe calls.
extern "C" void onFatalSignal(int signalNumber) {
    // O_APPEND without O_CREAT adds the line after the pid line, and nothing is written if the
    // marker has gone.
    const int fd = ::open(g_markerPath, O_WRONLY | O_APPEND);
    if (fd >= 0) {
        // The line starts with "signal " (7 characters), so signal 11 gives "signal 11\n", 10
        // bytes in all.
        char line[32] = "signal ";
        size_t length = 7;
        appendDecimal(line, length, signalNumber);
        line[length++] = '\n';
        [[maybe_unused]] const ssize_t written = ::write(fd, line, length);
        ::close(fd);
    }
    // Die of the same signal with the default action, so that core dumps and the exit status
    // stay what they would have been.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void restoreDefaultHandlers() {
    for (int signalNumber : FatalSignals) {
        ::signal(signalNumber, SIG_DFL);
    }
}

} // namespace

void CrashMarker::configure(const QString& markerPath) {
    State& s = state();
    s.path = markerPath;
    s.crashed = false;
    s.signal = 0;
    QFile marker(markerPath);
    if (!marker.open(QIODevice::ReadOnly)) {
        return;
    }
    s.crashed = true;
    // The last "signal " line wins; a marker holding only the pid line counts as a crash with
    // signal 0.
    for (const QByteArray& line : marker.readAll().split('\n')) {
        if (line.startsWith("signal ")) {
            s.signal = line.mid(7).toInt();
        }
    }
}

bool CrashMarker::lastSessionCrashed() { return state().crashed; }

int CrashMarker::lastSessionSignal() { return state().signal; }

bool CrashMarker::start() {
    State& s = state();
    if (s.path.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(s.path);
    // The path and its terminator must fit, since the memcpy below copies size + 1 bytes.
    if (size_t(path.size()) >= sizeof(g_markerPath)) {
        return false;
    }
    QDir().mkpath(QFileInfo(s.path).absolutePath());
    QFile marker(s.path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    marker.write("pid " + QByteArray::number(qint64(::getpid())) + '\n');
    marker.close();
    // The path is published to the handler only after the marker file exists.
    std::memcpy(g_markerPath, path.constData(), size_t(path.size()) + 1);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process.
    action.sa_flags = SA_RESETHAND;
    for (int signalNumber : FatalSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    s.started = true;
    return true;
}

bool CrashMarker::isStarted() { return state().started; }

void CrashMarker::finish() {
    State& s = state();
    // finish without start does nothing, and an old marker stays on disk.
    if (!s.started) {
        return;
    }
    restoreDefaultHandlers();
    QFile::remove(s.path);
    s.started = false;
}

QString CrashMarker::markerPath() { return state().path; }

void CrashMarker::resetForTesting() {
    restoreDefaultHandlers();
    // Unlike finish, this leaves any marker file on disk.
    state() = State();
    g_markerPath[0] = '\0';
}

} // namespace platform
