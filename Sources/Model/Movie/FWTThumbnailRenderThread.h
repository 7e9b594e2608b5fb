#pragma once
// The background thread of one video track that renders its requested thumbnails.
//
// It works one step at a time through a small state machine: take the next request, ask the
// main thread for a single-track copy of the project movie, wait for it (at most 2 s), render
// the thumbnail from the copy at the thumbnail size and twice that size, store it in the table
// and have the main thread announce it. A command word restarts, pauses, resumes or ends it.
// Between steps it sleeps until there is something to do: a step that can follow at once
// follows at once; otherwise a new request, a command, a copy handed over, the preview movie
// stopping or the copy's deadline wakes it. An idle track's thread never runs. The thread never
// touches the track or the project movie: the main side reaches it through the Host functions,
// which only queue work for the main thread.
//
// Locks, in the order they may nest: the array lock (the table) may hold the command lock
// while an image is stored; the state lock may hold the exchange lock while a copy is handed
// over. The wake lock is taken alone. State and command are atomic words, written only under
// their locks, read without.
//
// The owner's destructor ends and joins the thread, so nothing it uses is freed under it.
#include "FWTThumbnailTable.h"

#include "MovieTypes.h"

#include <QRectF>
#include <QSizeF>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace moviekit {
class Movie;
class Track;
} // namespace moviekit

class FWTThumbnailRenderThread {
public:
    enum State : int {
        CheckForRequests = 1,
        RequestCopy = 2,
        WaitForCopy = 3,
        Render = 4,
        Store = 5,
        Idle = 6,
    };
    enum Command : int {
        NoCommand = 0,
        RestartKeepingRequest = 1,
        RestartDroppingRequest = 2,
        Quit = 3,
        Pause = 4,
        Resume = 5,
    };

    // The copy the main thread hands over, with what the render needs to know of the track at
    // the moment it was made.
    struct MovieCopy {
        std::unique_ptr<moviekit::Movie> movie;
        uint32_t trackId = 0;
        QSizeF thumbnailSize;
        QRectF movieRect;
        int framerateFactor = 1;
    };

    // Called on the render thread; each only queues work for the main thread, never waits.
    struct Host {
        // Asks the main thread to make a copy and hand it over with handOverMovieCopy().
        std::function<void()> requestMovieCopy;
        // Tells the main thread that the thumbnail of movie frame `frameIndex` (from 0) arrived.
        std::function<void(int frameIndex)> thumbnailRendered;
    };

    // How soon the thread looks again when the table was busy as it looked for a request.
    static constexpr std::chrono::milliseconds busyTableRetry{1};
    static constexpr int maximumThumbnailSide = 96;

    // Starts the thread. Without `renderThumbnails` it never takes a request.
    FWTThumbnailRenderThread(bool renderThumbnails, Host host);
    ~FWTThumbnailRenderThread();
    FWTThumbnailRenderThread(const FWTThumbnailRenderThread&) = delete;
    FWTThumbnailRenderThread& operator=(const FWTThumbnailRenderThread&) = delete;

    // Runs f on the table under the array lock (main thread), and wakes the thread when f
    // added requests.
    template <typename F>
    decltype(auto) withTable(F&& f) {
        std::unique_lock lock(m_arrayLock);
        struct WakeAfter {
            FWTThumbnailRenderThread& thread;
            std::unique_lock<std::mutex>& lock;
            const uint64_t before;
            ~WakeAfter() {
                const bool added = thread.m_table.requestsAdded() != before;
                lock.unlock();
                if (added && thread.m_renderThumbnails)
                    thread.wake();
            }
        } wakeAfter{*this, lock, m_table.requestsAdded()};
        return f(m_table);
    }

    // Sets the command and wakes the thread; with `wait`, waits until the thread has taken it
    // or `timeout` has passed (or the thread has ended).
    void doThreadCommand(int command, bool wait, std::chrono::milliseconds timeout);
    // Ends the thread and joins it; a copy still waiting in the exchange is dropped. Safe to
    // call more than once.
    void stop();

    // The main thread's answer to requestMovieCopy: taken only while the thread waits for a
    // copy, otherwise dropped.
    void handOverMovieCopy(MovieCopy copy);

    // Mirrors the preview movie's playing state (main thread): no request is taken while it
    // plays.
    void setPreviewMovieRunning(bool running);
    bool isPreviewMovieRunning() const { return m_previewMovieRunning; }
    bool rendersThumbnails() const { return m_renderThumbnails; }

    // --- for tests and diagnostics ---
    int threadState() const { return m_state; }
    int threadCommand() const { return m_command; }
    int thumbnailToCreate() const { return m_thumbnailToCreate; }
    bool isRunning() const { return m_running; }
    // How many times the thread has gone through its loop (each pass handles the command and
    // runs one step): it stands still while the track is idle.
    uint64_t passes() const { return m_passes; }
    bool hasMovieCopyWaiting();
    // How long the thread waits for a copy (2 s).
    void setCopyDeadline(std::chrono::milliseconds deadline);
    // Called on the render thread before the render and the store step, with the state and
    // the thumbnail index.
    void setStepHook(std::function<void(int state, int index)> hook);

    // The thumbnail of `index` from a single-track copy: the track's frame at
    // (index × 100 ÷ factor) movie units, fitted to the thumbnail size, with a representation
    // at twice the size. Null when the size is above 96 or the frame cannot be drawn.
    static FWTThumbnailTable::Image renderThumbnail(const moviekit::Movie& movie, const moviekit::Track& track,
                                                    int index, int framerateFactor, QSizeF thumbnailSize,
                                                    QRectF movieRect);

private:
    void run();
    // Sleeps until the next step has something to do; `stateBefore` is the state the pass's
    // step ran in.
    void waitForWork(int stateBefore);
    void wake();
    void handleCommand();
    void setState(int state);
    void reset();
    // False when the table was busy, so that the thread looks again soon.
    bool checkForThumbnailsToRender();
    void requestCloneMasterMovie();
    void waitForCloneMasterMovie();
    void runStepHook(int state);
    void renderStep();
    void updateArray();

    const bool m_renderThumbnails;
    const Host m_host;

    std::mutex m_arrayLock;
    std::mutex m_stateLock;
    std::mutex m_commandLock;
    std::mutex m_exchangeLock;
    std::mutex m_wakeLock;
    std::condition_variable m_commandTaken; // with m_commandLock
    std::condition_variable m_wakeSignal;   // with m_wakeLock
    bool m_wakeRequested = false;           // guarded by m_wakeLock

    FWTThumbnailTable m_table; // guarded by m_arrayLock

    std::atomic<int> m_state{CheckForRequests};
    std::atomic<int> m_command{NoCommand};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_shouldRun{true};
    std::atomic<bool> m_previewMovieRunning{false};
    std::atomic<int> m_thumbnailToCreate{-1};
    std::atomic<uint64_t> m_passes{0};

    MovieCopy m_exchange;                           // guarded by m_exchangeLock
    std::chrono::milliseconds m_copyDeadline{2000}; // guarded by m_stateLock
    std::function<void(int, int)> m_stepHook;       // guarded by m_stateLock

    // The render thread's own.
    MovieCopy m_master;
    moviekit::Track* m_masterTrack = nullptr;
    std::chrono::steady_clock::time_point m_waitingForCloneMasterUntil;
    uint64_t m_takenGeneration = 0;
    FWTThumbnailTable::Image m_renderedThumbnail;
    int m_renderedFactor = 1;
    bool m_tableWasBusy = false;

    std::thread m_thread; // last: started once everything above exists
};
