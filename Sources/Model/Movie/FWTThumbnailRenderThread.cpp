#include "FWTThumbnailRenderThread.h"

#include "DXImage.h"
#include "DXLog.h"
#include "DXUQuickTimeMovie.h"
#include "FWTMovieConstants.h"

#include "Movie.h"
#include "Track.h"

#include <algorithm>
#include <exception>

namespace {

QString sizeText(QSizeF size) { return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height()); }

QString rectText(QRectF rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The log domain of the movie model.
constexpr int movieDomain = 7;

} // namespace

FWTThumbnailRenderThread::FWTThumbnailRenderThread(bool renderThumbnails, Host host)
    : m_renderThumbnails(renderThumbnails), m_host(std::move(host)) {
    m_thread = std::thread([this] { run(); });
}

FWTThumbnailRenderThread::~FWTThumbnailRenderThread() { stop(); }

void FWTThumbnailRenderThread::stop() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_commandLock);
            m_command = Quit;
            // Also directly: a later command must not overwrite the quit before it is taken.
            m_shouldRun = false;
        }
        wake();
        // Joined, not abandoned after a time-out: the thread uses the locks and the table that
        // go with this object. It never waits for the main thread, so the join is short.
        m_thread.join();
    }
    std::lock_guard lock(m_exchangeLock);
    m_exchange = MovieCopy();
}

// --- waking ---

void FWTThumbnailRenderThread::wake() {
    {
        std::lock_guard lock(m_wakeLock);
        m_wakeRequested = true;
    }
    m_wakeSignal.notify_one();
}

void FWTThumbnailRenderThread::waitForWork(int stateBefore) {
    std::unique_lock lock(m_wakeLock);
    const auto woken = [this] { return m_wakeRequested || !m_shouldRun; };
    // A step that moved the machine on is followed at once by the next one.
    const int state = m_state;
    switch (state == stateBefore ? state : RequestCopy) {
    case RequestCopy:
    case Render:
    case Store:
        break;
    case CheckForRequests:
        if (m_tableWasBusy)
            m_wakeSignal.wait_for(lock, busyTableRetry, woken);
        else
            m_wakeSignal.wait(lock, woken);
        break;
    case WaitForCopy:
        m_wakeSignal.wait_until(lock, m_waitingForCloneMasterUntil, woken);
        break;
    default: // paused or ending: only a command moves it
        m_wakeSignal.wait(lock, woken);
        break;
    }
    // Whatever woke it is looked at in the next pass, so a wake during a step is never lost.
    m_wakeRequested = false;
}

void FWTThumbnailRenderThread::setPreviewMovieRunning(bool running) {
    const bool wasRunning = m_previewMovieRunning.exchange(running);
    if (wasRunning && !running)
        wake();
}

// --- commands and state ---

void FWTThumbnailRenderThread::doThreadCommand(int command, bool wait, std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(m_commandLock);
        m_command = command;
    }
    wake();
    if (!wait)
        return;
    std::unique_lock lock(m_commandLock);
    m_commandTaken.wait_for(lock, timeout, [this] { return m_command == NoCommand || !m_running; });
}

void FWTThumbnailRenderThread::setState(int state) {
    std::lock_guard lock(m_stateLock);
    m_state = state;
}

void FWTThumbnailRenderThread::reset() {
    m_thumbnailToCreate = -1;
    m_renderedThumbnail.reset();
    m_master = MovieCopy();
    m_masterTrack = nullptr;
}

void FWTThumbnailRenderThread::handleCommand() {
    const int command = m_command;
    switch (command) {
    case NoCommand:
        return;
    case RestartKeepingRequest: {
        const int current = m_thumbnailToCreate;
        if (current != -1) {
            std::lock_guard lock(m_arrayLock);
            m_table.requeue(current);
        }
        reset();
        setState(CheckForRequests);
        break;
    }
    case RestartDroppingRequest:
        reset();
        setState(CheckForRequests);
        break;
    case Quit:
        m_shouldRun = false;
        setState(Idle);
        break;
    case Pause:
        setState(Idle);
        break;
    case Resume:
        setState(CheckForRequests);
        break;
    default:
        break;
    }
    {
        // Cleared only when no newer command came in meanwhile: a quit must never be lost.
        std::lock_guard lock(m_commandLock);
        if (m_command == command)
            m_command = NoCommand;
    }
    m_commandTaken.notify_all();
}

void FWTThumbnailRenderThread::run() {
    m_running = true;
    setState(CheckForRequests);
    while (m_shouldRun) {
        ++m_passes;
        handleCommand();
        m_tableWasBusy = false;
        const int state = m_state;
        switch (state) {
        case CheckForRequests:
            m_tableWasBusy = !checkForThumbnailsToRender();
            break;
        case RequestCopy:
            requestCloneMasterMovie();
            break;
        case WaitForCopy:
            waitForCloneMasterMovie();
            break;
        case Render:
            renderStep();
            break;
        case Store:
            updateArray();
            break;
        default:
            break;
        }
        if (!m_shouldRun)
            break;
        waitForWork(state);
    }
    reset();
    {
        std::lock_guard lock(m_commandLock);
        m_running = false;
    }
    // A caller waiting for its command to be taken stops waiting for a thread that has ended.
    m_commandTaken.notify_all();
}

// --- the steps ---

bool FWTThumbnailRenderThread::checkForThumbnailsToRender() {
    // Never waits for the table: the main thread may be busy with it.
    std::unique_lock lock(m_arrayLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (!m_renderThumbnails || m_previewMovieRunning || !m_table.hasRequests())
        return true;
    m_thumbnailToCreate = m_table.takeNextRequest();
    m_takenGeneration = m_table.generation();
    lock.unlock();
    setState(RequestCopy);
    return true;
}

void FWTThumbnailRenderThread::requestCloneMasterMovie() {
    {
        std::lock_guard lock(m_exchangeLock);
        m_exchange = MovieCopy();
    }
    m_master = MovieCopy();
    m_masterTrack = nullptr;
    std::chrono::milliseconds deadline;
    {
        // Waiting before asking: a main thread that answers at once must find the thread
        // ready to take the copy.
        std::lock_guard lock(m_stateLock);
        deadline = m_copyDeadline;
        m_waitingForCloneMasterUntil = std::chrono::steady_clock::now() + deadline;
        m_state = WaitForCopy;
    }
    if (m_host.requestMovieCopy)
        m_host.requestMovieCopy();
}

void FWTThumbnailRenderThread::handOverMovieCopy(MovieCopy copy) {
    {
        std::lock_guard state(m_stateLock);
        if (m_state != WaitForCopy)
            return; // the copy goes with `copy`
        std::lock_guard exchange(m_exchangeLock);
        m_exchange = std::move(copy);
    }
    wake();
}

void FWTThumbnailRenderThread::waitForCloneMasterMovie() {
    MovieCopy copy;
    {
        std::lock_guard lock(m_exchangeLock);
        copy = std::move(m_exchange);
        m_exchange = MovieCopy();
    }
    if (copy.movie) {
        // A toolbox movie needs no attaching to a thread: the copy is this thread's alone now.
        m_master = std::move(copy);
        m_masterTrack = m_master.movie->trackByID(m_master.trackId);
        setState(Render);
        return;
    }
    if (std::chrono::steady_clock::now() >= m_waitingForCloneMasterUntil) {
        // The request is dropped; the timeline asks again when it next draws the thumbnail.
        m_thumbnailToCreate = -1;
        setState(CheckForRequests);
    }
}

FWTThumbnailTable::Image FWTThumbnailRenderThread::renderThumbnail(const moviekit::Movie& movie,
                                                                   const moviekit::Track& track, int index,
                                                                   int framerateFactor, QSizeF size, QRectF movieRect) {
    if (size.width() > maximumThumbnailSide || size.height() > maximumThumbnailSide) {
        if (sDomainLevel[movieDomain] > 0)
            DXLog(QStringLiteral("Calculated to big thumbnail size: %@ (Movie: %@)"), sizeText(size),
                  rectText(movieRect));
        return nullptr;
    }
    if (size.width() < 1 || size.height() < 1 || movie.timeScale() <= 0 || framerateFactor < 1)
        return nullptr;
    const double seconds = double(FWTFrameTime(index) / framerateFactor) / double(movie.timeScale());
    std::shared_ptr<DXImage> image = DXUQuickTimeMovie::frameImageAtTime(seconds, &track, &movie, true, size);
    if (!image)
        return nullptr;
    image->setSize(size);
    try {
        const auto doubled = DXUQuickTimeMovie::frameImageAtTime(seconds, &track, &movie, true, size * 2);
        if (auto rep = doubled ? doubled->biggestBitmapImageRep() : nullptr) {
            rep->setSize(size);
            image->addRepresentation(std::move(rep));
        }
    } catch (const std::exception& e) {
        DXLog(QStringLiteral("Unable to generade thumbnail %@"), QString::fromUtf8(e.what()));
    }
    return image;
}

void FWTThumbnailRenderThread::runStepHook(int state) {
    std::function<void(int, int)> hook;
    {
        std::lock_guard lock(m_stateLock);
        hook = m_stepHook;
    }
    if (hook)
        hook(state, m_thumbnailToCreate);
}

void FWTThumbnailRenderThread::renderStep() {
    runStepHook(Render);
    const int index = m_thumbnailToCreate;
    FWTThumbnailTable::Image image;
    if (m_master.movie && m_masterTrack && index >= 0)
        image = renderThumbnail(*m_master.movie, *m_masterTrack, index, m_master.framerateFactor,
                                m_master.thumbnailSize, m_master.movieRect);
    m_renderedFactor = std::max(1, m_master.framerateFactor);
    m_master = MovieCopy();
    m_masterTrack = nullptr;
    m_renderedThumbnail = std::move(image);
    setState(Store);
}

void FWTThumbnailRenderThread::updateArray() {
    runStepHook(Store);
    const int index = m_thumbnailToCreate;
    if (m_renderedThumbnail && index >= 0) {
        {
            std::lock_guard lock(m_arrayLock);
            const int position = m_table.appendImage(m_renderedThumbnail);
            int command;
            {
                std::lock_guard commandLock(m_commandLock);
                command = m_command;
            }
            // A restart pending or any edit of the table since the request was taken means the
            // index may name another frame now: the image is kept but not entered.
            const bool tableMoved = command == RestartKeepingRequest || command == RestartDroppingRequest
                                    || m_table.generation() != m_takenGeneration;
            if (!tableMoved)
                m_table.setEntry(index, position);
        }
        if (m_host.thumbnailRendered)
            m_host.thumbnailRendered(index / m_renderedFactor);
    }
    m_renderedThumbnail.reset();
    m_thumbnailToCreate = -1;
    setState(CheckForRequests);
}

// --- tests and diagnostics ---

bool FWTThumbnailRenderThread::hasMovieCopyWaiting() {
    std::lock_guard lock(m_exchangeLock);
    return m_exchange.movie != nullptr;
}

void FWTThumbnailRenderThread::setCopyDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard lock(m_stateLock);
    m_copyDeadline = deadline;
}

void FWTThumbnailRenderThread::setStepHook(std::function<void(int, int)> hook) {
    std::lock_guard lock(m_stateLock);
    m_stepHook = std::move(hook);
}
