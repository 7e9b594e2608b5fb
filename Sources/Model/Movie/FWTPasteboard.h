#pragma once
// The general pasteboard the model copies to and pastes from. The application uses the
// system clipboard (FWTSystemPasteboard); tests install a pasteboard in memory.
#include <QMimeData>
#include <QString>

#include <memory>

// A single frame travels as TIFF; a selection as a self-contained movie file.
inline const QString FWTPasteboardTypeTIFF = QStringLiteral("image/tiff");
inline const QString FWTPasteboardTypeMovie = QStringLiteral("application/x-org.framewright.movie");

class FWTPasteboard {
public:
    virtual ~FWTPasteboard() = default;

    // The installed pasteboard, or the system clipboard when none is installed.
    static FWTPasteboard& generalPasteboard();
    // Installs `pasteboard` (not owned; null goes back to the system clipboard).
    static void setGeneralPasteboard(FWTPasteboard* pasteboard);

    // Replaces the whole content with `data` (only the types it holds); false when refused.
    virtual bool setMimeData(std::unique_ptr<QMimeData> data) = 0;
    // The content, or null; valid until the content next changes.
    virtual const QMimeData* mimeData() const = 0;
};
