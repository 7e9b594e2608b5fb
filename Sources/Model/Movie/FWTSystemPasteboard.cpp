/*
 * Writes MIME data to the desktop clipboard and reads it back.
 */
#include "FWTSystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
QClipboard* clipboard() {
    // qobject_cast yields null for a core-only or missing application object, so writes then
    // answer false and reads answer null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

bool FWTSystemPasteboard::setMimeData(std::unique_ptr<QMimeData> data) {
    QClipboard* board = clipboard();
    if (!board || !data)
        return false;
    // The clipboard takes ownership.
    board->setMimeData(data.release(), QClipboard::Clipboard);
    return true;
}

const QMimeData* FWTSystemPasteboard::mimeData() const {
    QClipboard* board = clipboard();
    return board ? board->mimeData(QClipboard::Clipboard) : nullptr;
}
