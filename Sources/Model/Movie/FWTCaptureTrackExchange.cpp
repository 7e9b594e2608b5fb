/*
 * Serves the files a capture track hands out. A process-wide folder setting, guarded by a mutex,
 * chooses between the application's folder function and a private folder in the temporary folder.
 * That private folder is made and rechecked on demand. Each instance remembers the files it wrote
 * with their frame and sample, renumbers them as frames are edited, and deletes them on request
 * and in its destructor. It also turns a display size into a QImage resolution and back, so that
 * the pixel aspect ratio travels with the picture.
 */
#include "FWTCaptureTrackExchange.h"

#include "DXLog.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FolderState {
    QMutex mutex;
    std::function<QString()> function;
    QString privateFolder;
};

FolderState& folderState() {
    // Created on first use and shared by every instance and thread.
    static FolderState state;
    return state;
}

// A folder only this user may enter: a real directory (not a link), owned by us, with no
// rights for group or others.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    // lstat does not follow links, so a link at the path fails the directory test.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // 077 covers every group and other permission bit.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString makePrivateFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // A name fixed per user is tried first so the same folder is reused; user id 501 gives
    // "<temp>/framewright-501".
    const QString named = QStringLiteral("%1/framewright-%2").arg(base).arg(::getuid());
    const QByteArray namedPath = QFile::encodeName(named);
    // An existing folder is accepted here and checked just below.
    if (::mkdir(namedPath.constData(), 0700) != 0 && errno != EEXIST)
        DXLog(QStringLiteral("%s - cannot create %@: %s"), __func__, named, std::strerror(errno));
    if (isPrivateFolder(named))
        return named;
    // Someone else holds that name (or it is not private): take a fresh folder of our own.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/framewright-XXXXXX"));
    // mkdtemp fills in the XXXXXX in place and makes the folder with mode 0700.
    if (char* made = ::mkdtemp(pattern.data()))
        return QFile::decodeName(made);
    DXLog(QStringLiteral("%s - no private exchange folder could be made in %@"), __func__, base);
    return {};
}

} // namespace

FWTCaptureTrackExchange::FWTCaptureTrackExchange()
    : m_id(QString::number(QRandomGenerator::system()->generate64(), 16)) {}

FWTCaptureTrackExchange::~FWTCaptureTrackExchange() { deleteFiles(); }

void FWTCaptureTrackExchange::setFolderFunction(std::function<QString()> function) {
    FolderState& state = folderState();
    QMutexLocker lock(&state.mutex);
    state.function = std::move(function);
    // Clearing the private folder makes the next folder() look for one afresh.
    state.privateFolder.clear();
}

QString FWTCaptureTrackExchange::folder() {
    FolderState& state = folderState();
    QMutexLocker lock(&state.mutex);
    if (state.function) {
        const QString folder = state.function();
        // A folder that is empty or cannot be created answers empty.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            return folder;
        return {};
    }
    // Rechecked on every call, so a folder that was removed or changed is replaced.
    if (state.privateFolder.isEmpty() || !isPrivateFolder(state.privateFolder))
        state.privateFolder = makePrivateFolder();
    return state.privateFolder;
}

void FWTCaptureTrackExchange::remember(const QString& path, const ExportedFile& file) { m_files[path] = file; }

void FWTCaptureTrackExchange::followFrames(const std::function<int(int)>& newFrameForFrame) {
    for (auto& [path, file] : m_files) {
        // Files already forgotten stay forgotten; a result below 1 becomes 0 and drops the sample.
        if (file.frame < 1)
            continue;
        file.frame = std::max(0, newFrameForFrame(file.frame));
        if (file.frame == 0)
            file.sample = -1;
    }
}

void FWTCaptureTrackExchange::setDisplaySize(QImage* picture, QSizeF displaySize) {
    if (!picture || picture->isNull() || displaySize.width() <= 0 || displaySize.height() <= 0)
        return;
    // A point is 1/72 inch; dots per metre = pixels per point × 72 ÷ 0.0254.
    constexpr double pointsPerMetre = 72.0 / 0.0254;
    // Example: 1440 pixels shown 720 points wide is 2 pixels a point, about 5669 dots per metre.
    picture->setDotsPerMeterX(qRound(picture->width() / displaySize.width() * pointsPerMetre));
    picture->setDotsPerMeterY(qRound(picture->height() / displaySize.height() * pointsPerMetre));
}

double FWTCaptureTrackExchange::pixelAspectRatioOfPicture(const QImage& picture) {
    const int x = picture.dotsPerMeterX();
    const int y = picture.dotsPerMeterY();
    // A pixel is 1/x metres wide and 1/y tall, so its width ÷ height is y ÷ x: 5669 across and
    // 2835 down gives 0.5.
    return x > 0 && y > 0 ? double(y) / double(x) : 1.0;
}

int16_t FWTCaptureTrackExchange::deleteFiles() {
    int16_t result = 0;
    for (auto it = m_files.begin(); it != m_files.end();) {
        QFile file(it->first);
        // A file already gone counts as removed. Files that could not be removed stay listed, so a
        // later call tries them again.
        if (!file.exists() || file.remove()) {
            it = m_files.erase(it);
            continue;
        }
        DXLog(QStringLiteral("%s - error removing file: %@"), "-[FWTCaptureTrack deleteTempFiles]",
              it->first + QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
        result = 1011;
        ++it;
    }
    return result;
}
