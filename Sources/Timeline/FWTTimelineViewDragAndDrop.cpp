// Frames leave the timeline by dragging (moved or duplicated within the document, copied to
// another document's timeline); pictures and picture files dropped on it become frames. What
// travels for frames is a small property list naming the source document and its selected
// range; it is accepted only from a drag started in this program, and its range is checked
// against the source movie before anything is edited.
#include "FWTTimelineView.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"

#include "DXImage.h"
#include "DXLog.h"
#include "DXNamedImage.h"
#include "PropertyList.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The three keys of the frame selection property list. The drag source writes them in
// frameSelectionPropertyList and the drop side reads them in dropActionFor and performDrop, so a
// changed name must change on both sides.
const QString FileURLKey = QStringLiteral("FileURL");
const QString SelectionStartKey = QStringLiteral("SelectionStart");
const QString SelectionEndKey = QStringLiteral("SelectionEnd");

// Picture data the timeline takes, best first.
const QStringList ImageMimeTypes{QStringLiteral("image/tiff"), QStringLiteral("image/png"),
                                 QStringLiteral("image/jpeg")};

// Walks ImageMimeTypes in order and answers the first format the data offers, so TIFF wins over
// PNG and PNG over JPEG. An empty string means there is no picture data, and both dropActionFor
// and performDrop then pass over this case.
QString imageMimeType(const QMimeData* data) {
    for (const QString& type : ImageMimeTypes)
        if (data->hasFormat(type))
            return type;
    return {};
}

// Keeps only local paths; remote URLs are left out. A drag of remote URLs alone gives an empty
// list and falls through to the picture-data check.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// Without a movie or a file location the list is empty. A drag still carries its encoding, but
// with no FileURL the drop side answers IgnoreAction.
QVariantMap FWTTimelineView::frameSelectionPropertyList() const {
    const QUrl url = m_hooks.documentUrl ? m_hooks.documentUrl() : QUrl();
    if (!m_movie || url.isEmpty())
        return {};
    return {{FileURLKey, url.toString()},
            {SelectionStartKey, m_movie->selectionStart()},
            {SelectionEndKey, m_movie->selectionEnd()}};
}

QByteArray FWTTimelineView::encodeFrameSelection(const QVariantMap& plist) {
    return platform::PropertyList::toData(plist, platform::PropertyList::Format::Xml);
}

// Data that does not parse, or that parses to something other than a dictionary, gives an empty
// map. A map without FileURL is refused by dropActionFor and performDrop.
QVariantMap FWTTimelineView::decodeFrameSelection(const QByteArray& data) {
    const auto value = platform::PropertyList::fromData(data);
    return value ? value->toMap() : QVariantMap();
}

QImage FWTTimelineView::framesDragImage() const {
    // n counts the selection inclusively: selection 4 to 6 gives 3. The picture is one 36 × 48
    // cell plus a quarter of the badge size on each axis, so the badge can overhang the front
    // cell.
    const int n = m_movie ? m_movie->selectionEnd() - m_movie->selectionStart() + 1 : 1;
    const QImage badge =
        DXNamedImage::imageNamed(n < 100 ? QStringLiteral("count-badge1-2") : QStringLiteral("count-badge3"));
    const double bw = badge.isNull() ? 0 : badge.width();
    const double bh = badge.isNull() ? 0 : badge.height();
    const QSizeF size(36 + bw / 4, 48 + bh / 4);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_movie)
        return image;
    // Slot numbers start at 1, hence the −1 before the time code is added. Outside frame units the
    // label is the frame within its second: selection start 27, time code 0 and rate 24 give 26 %
    // 24 = 2.
    int label = m_movie->selectionStart() - 1 + m_movie->movieStartTimeCodeInFrames();
    const int rate = int(m_movie->movieFrameRate());
    if (rate != 0 && !m_isTimeUnitFrames)
        label %= rate;
    FWTCaptureTrack* capture = m_movie->theCaptureTrack();
    const std::shared_ptr<DXImage> thumbnail =
        capture ? capture->thumbnailAtFrame(m_movie->selectionStart(), false) : nullptr;
    // The cells are drawn in content points of a view as high as the image: one to three
    // stacked cells, the front one at the bottom left.
    auto* self = const_cast<FWTTimelineView*>(this);
    // drawFrameWithNumber paints in the view's content terms. The content width and paint height
    // are therefore pinned to the picture's while it runs and restored afterwards; the width only
    // grows.
    const QSizeF savedSize = self->m_contentSize;
    const double savedScroll = scrollX();
    self->m_contentSize.setWidth(std::max(savedSize.width(), size.width()));
    self->m_paintHeightOverride = size.height();
    QPainter p(&image);
    // Offsets the scroll position so that a cell at content x 0 lands at picture x 0, whatever the
    // view's scroll position is.
    p.translate(savedScroll, 0);
    // Back cells are drawn first, 3 and 2 points apart, so the front cell at 0,0 covers them. Any
    // selection of three or more frames shows three cells.
    std::vector<QPointF> origins{{0, 0}};
    if (n == 2)
        origins = {{3, 2}, {0, 0}};
    else if (n >= 3)
        origins = {{6, 4}, {3, 2}, {0, 0}};
    for (const QPointF& o : origins)
        self->drawFrameWithNumber(p, label, QRectF(o, QSizeF(36, 48)), thumbnail, false, true, false, true);
    p.translate(-savedScroll, 0);
    self->m_contentSize = savedSize;
    self->m_paintHeightOverride.reset();
    // A single frame gets no count badge. The box is centred on x 36, the front cell's right edge,
    // and the text is raised one pixel inside it.
    if (n >= 2 && !badge.isNull()) {
        // Centred on the front cell's top right corner, at half its size.
        const QRectF box(36 - bw / 4, 0, bw / 2, bh / 2);
        p.drawImage(box, badge);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box.translated(0, -1), Qt::AlignCenter, QString::number(n));
    }
    return image;
}

void FWTTimelineView::runFrameDrag(QPointF p) {
    // The gesture ends before the drag starts, since a drag runs until it drops and a later mouse
    // event must not continue the press.
    m_gesture = Gesture::None;
    if (!m_movie)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(FWTFrameSelectionMimeType, encodeFrameSelection(frameSelectionPropertyList()));
    const QImage image = framesDragImage();
    // The grabbed point keeps its place inside the 36 × 48 picture.
    QPoint hotSpot(0, 0);
    // m_pressSlotNumber − 1 is the pressed slot's index. The press point is scaled from the slot's
    // rect, lifted into the capture band, onto the 36-point-wide cell. y flips because content y
    // runs upwards and picture y downwards. For example, a press 18 points into a 72-point slot
    // gives hot spot x 9.
    if (m_slots.exists(m_pressSlotNumber - 1)) {
        const QRectF r = m_slots.rect(m_pressSlotNumber - 1).translated(0, rectForCaptureTrack().y() + 2);
        const QPointF down = m_lastMouseDownPoint;
        hotSpot = QPoint(int((down.x() - r.x()) * 36 / r.width()),
                         image.height() - int((down.y() - r.y()) * 48 / r.height()));
    }
    // The flag and the hidden preview last for the whole drag. Afterwards the slots are laid out
    // at the current pointer, since the drop may have changed the frames and the pointer has
    // moved.
    m_isDraggingFrames = true;
    if (m_hooks.setPreviewHidden)
        m_hooks.setPreviewHidden(true);
    Qt::DropAction action = Qt::IgnoreAction;
    // With a hook the mime data stays owned here and is freed on return; the default path hands it
    // to QDrag.
    if (m_hooks.runDrag) {
        action = m_hooks.runDrag(data.get(), image, hotSpot);
    } else {
        auto* drag = new QDrag(this);
        drag->setMimeData(data.release());
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(hotSpot);
        // There is no Trash to drop frames on here: frames are moved or copied.
        action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    (void)action;
    m_isDraggingFrames = false;
    relayoutFrames(pointerLocation());
    if (m_hooks.setPreviewHidden)
        m_hooks.setPreviewHidden(false);
    setNeedsDisplay();
    (void)p;
}

// Compares the movie of the document at the list's FileURL with this view's movie. An empty URL or
// no lookup hook counts as another document, so a move becomes a copy.
bool FWTTimelineView::sameDocument(const QVariantMap& plist) const {
    const QUrl url(plist.value(FileURLKey).toString());
    if (url.isEmpty() || !m_hooks.movieForDocumentUrl)
        return false;
    return m_hooks.movieForDocumentUrl(url) == m_movie;
}

Qt::DropAction FWTTimelineView::dropActionFor(const QMimeData* data, Qt::DropActions possible,
                                              bool fromThisProcess) const {
    if (!m_movie || !data || !(possible & (Qt::CopyAction | Qt::MoveAction)))
        return Qt::IgnoreAction;
    if (data->hasFormat(FWTFrameSelectionMimeType)) {
        // A selection names frames of a document of this program: from anywhere else it
        // means nothing here.
        if (!fromThisProcess)
            return Qt::IgnoreAction;
        const QVariantMap plist = decodeFrameSelection(data->data(FWTFrameSelectionMimeType));
        if (!plist.contains(FileURLKey))
            return Qt::IgnoreAction;
        // Only a drag within the same document moves; into another document it copies even when
        // moving is offered.
        if ((possible & Qt::MoveAction) && sameDocument(plist))
            return Qt::MoveAction;
        return (possible & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
    }
    // Files and picture data can only be copied in.
    if (!localFiles(data).isEmpty() || !imageMimeType(data).isEmpty())
        return (possible & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
    return Qt::IgnoreAction;
}

bool FWTTimelineView::performDrop(const QMimeData* data, Qt::DropActions possible, bool fromThisProcess) {
    bool done = false;
    // Every outcome repaints, failure included, because dragMoveEvent may have opened a gap
    // through setFrameView.
    const auto finish = [&](bool ok) {
        setNeedsDisplay();
        return ok;
    };
    if (!m_movie || !data)
        return finish(false);
    if (data->hasFormat(FWTFrameSelectionMimeType)) {
        if (!fromThisProcess)
            return finish(false);
        const QVariantMap plist = decodeFrameSelection(data->data(FWTFrameSelectionMimeType));
        const QUrl url(plist.value(FileURLKey).toString());
        FWTMovie* source = url.isEmpty() || !m_hooks.movieForDocumentUrl ? nullptr : m_hooks.movieForDocumentUrl(url);
        if (!source || !plist.contains(SelectionStartKey) || !plist.contains(SelectionEndKey))
            return finish(false);
        const int s = plist.value(SelectionStartKey).toInt();
        const int e = plist.value(SelectionEndKey).toInt();
        // Only frames the source has: a stale or forged range edits nothing.
        if (s < 1 || e < s || e > int(source->frameCount()))
            return finish(false);
        FWTCaptureTrack* capture = m_movie->theCaptureTrack();
        FWTCaptureTrack* sourceCapture = source->theCaptureTrack();
        if (!capture || !sourceCapture)
            return finish(false);
        const int c = m_movie->cutPoint();
        // A duplicate arises only when copying is allowed and moving is not; dropEvent removes
        // MoveAction when a copy is proposed.
        const bool duplicate = (possible & Qt::CopyAction) && !(possible & Qt::MoveAction);
        if (source == m_movie) {
            if (!capture->moveFramesStarting(s, e, c, duplicate))
                return finish(false);
            // The selection then covers the frames in their new place. Frames moved from at or
            // before the cut point end at c: s=2, e=4, c=10 gives 8 to 10. Other frames, and every
            // duplicate, follow the cut point: c=10 with three frames gives 11 to 13.
            if (s <= c && !duplicate) {
                m_movie->setSelectionStart(c - (e - s));
                m_movie->setSelectionEnd(c);
            } else {
                m_movie->setSelectionStart(c + 1);
                m_movie->setSelectionEnd(c + 1 + (e - s));
            }
            return finish(true);
        }
        // Frames from another document are copied. When moving was allowed the source only loses
        // its selection and keeps its frames.
        if (!capture->copyFramesFromTrack(sourceCapture, s, e, c))
            return finish(false);
        if (!duplicate)
            source->deselect();
        m_movie->setSelectionStart(c + 1);
        m_movie->setSelectionEnd(c + 1 + (e - s));
        return finish(true);
    }
    // Files come before picture data. The drop counts as done as soon as the list is non-empty.
    const QStringList files = localFiles(data);
    if (!files.isEmpty()) {
        if (m_hooks.importFiles)
            m_hooks.importFiles(files, [] {});
        return finish(true);
    }
    const QString type = imageMimeType(data);
    if (!type.isEmpty()) {
        const QByteArray bytes = data->data(type);
        if (bytes.isEmpty())
            return finish(false);
        // Dropped picture data goes the way of a dropped file: one picture, one frame.
        const QString extension = type.section(QLatin1Char('/'), 1);
        const QString path =
            QDir::temp().filePath(QStringLiteral("fwtDroppedPicture-%1.%2")
                                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                           extension == QLatin1String("jpeg") ? QStringLiteral("jpg") : extension));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return finish(false);
        file.close();
        // The picture's file goes once the importer has read it.
        if (m_hooks.importFiles)
            m_hooks.importFiles({path}, [path] { QFile::remove(path); });
        else
            QFile::remove(path);
        done = true;
    }
    return finish(done);
}

void FWTTimelineView::dragEnterEvent(QDragEnterEvent* event) {
    const QPointF p = contentPoint(event->position());
    // The drag counts as the pointer entering, so the strip magnifies under it. Only a drag
    // started in this application has a source, which gives fromThisProcess.
    mouseEnteredAtPoint(p);
    const Qt::DropAction action =
        dropActionFor(event->mimeData(), event->possibleActions(), event->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void FWTTimelineView::dragMoveEvent(QDragMoveEvent* event) {
    const QPointF p = contentPoint(event->position());
    mouseMovedToPoint(p);
    const Qt::DropAction action =
        dropActionFor(event->mimeData(), event->possibleActions(), event->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The gap opens where the frames would go.
    const int b = indexOfFrameAtPoint(p, true, true);
    // The boundary is in slot numbering; subtracting the origin index turns it into the movie's
    // frame view value.
    if (b >= 0 && m_movie)
        m_movie->setFrameView(b - m_slots.originIndex());
    event->setDropAction(action);
    event->accept();
}

void FWTTimelineView::dropEvent(QDropEvent* event) {
    // The user's modifier chooses a copy (Qt proposes copy with Ctrl held).
    Qt::DropActions possible = event->possibleActions();
    if (event->proposedAction() == Qt::CopyAction)
        possible &= ~Qt::MoveAction;
    if (performDrop(event->mimeData(), possible, event->source() != nullptr))
        event->acceptProposedAction();
    else
        event->ignore();
    // The drop ends the hover, so magnification shrinks as if the pointer had left.
    mouseExitedAtPoint(pointerLocation());
}
