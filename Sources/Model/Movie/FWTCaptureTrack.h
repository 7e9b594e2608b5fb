#pragma once
// The role-1 track: the video track of the project movie that holds every frame. A captured
// picture is rendered on the processor into 32-bit A,R,G,B pixels, top row first, stored once
// as a 'raw ' sample of 100 units, and inserted frame-count times at the cut point as
// references to that one sample.
#include "FWTVideoTrack.h"

#include "Bitmap.h"
#include "Image.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class FWTCaptureTrackExchange;

// Posted around deleting frames; the user info holds the frame numbers (from 1) under
// FWTCaptureTrackFramesKey as a list of integers.
inline const QString FWTCaptureTrackWillDeleteFrames = QStringLiteral("FWTCaptureTrackWillDeleteFrames");
inline const QString FWTCaptureTrackDidDeleteFrames = QStringLiteral("FWTCaptureTrackDidDeleteFrames");
inline const QString FWTCaptureTrackFramesKey = QStringLiteral("Frames");

class FWTCaptureTrack : public FWTVideoTrack {
    Q_OBJECT
    Q_PROPERTY(int skinCount READ skinCount WRITE setSkinCount)
    Q_PROPERTY(int onionSkinningGraphicsMode READ onionSkinningGraphicsMode WRITE setOnionSkinningGraphicsMode)
    Q_PROPERTY(bool isOnionSkinning READ isOnionSkinning WRITE setIsOnionSkinning)
public:
    FWTCaptureTrack();

    // 0, -50 for an empty picture or a track without toolbox track, or the toolbox's code of
    // the first failing media step. The undo point is made after rendering, before storing.
    int32_t insertFrameAtCutPoint(const imaging::Image& frame, unsigned frameCount, bool applyFilters);

    // --- editing stored frames, the pasteboard and the graphics application ---
    // Frame numbers from 1, positions 0 … frame count. Every edit makes an undo point first,
    // keeps the preview movie and the thumbnails in step and ends with the track's edited
    // notification. Results are 0 or an editing-error code (FWTEditingErrors.h).

    // Deletes the displayed frame; the frame before it becomes the displayed one.
    void removePictureAtFrameView();
    // Deletes frames first … first + n − 1; the frame view follows the cut point.
    void removeSelectionAtFrame(int first, int frameDuration);
    // Deletes the selection, or without one the frame before the cut point, between the
    // "will" and "did" delete notifications.
    void deleteSelection();
    // Moves (or, duplicating, copies) frames first … last to position `point`; false when
    // refused (an empty range, or a point inside the range).
    bool moveFramesStarting(int first, int last, int point, bool duplicating);
    // Inserts copies of frames first … last of `source` (this track or another document's
    // capture track) at `point`; false for an empty range or a source without a track.
    bool copyFramesFromTrack(FWTCaptureTrack* source, int first, int last, int point);
    // Reverses the order of the selected frames (two or more); 0 or the toolbox's code.
    int16_t reverseFramesInSelection();

    // The displayed frame as TIFF (−1 without a track, 1008 when it cannot be drawn, 1009
    // when the pasteboard refuses it).
    int16_t copyPictToPasteboard();
    // A selection of two or more frames as a movie of its own; fewer as one frame's TIFF.
    int16_t copySelectionToPasteboard();
    // As the copies, then the copied frames go (only when the pasteboard took them).
    int16_t cutPictToPasteboard();
    int16_t cutSelectionToPasteboard();
    // Pastes a movie (inserted, or replacing the selection) or one picture; a pasteboard
    // holding nothing usable changes nothing and answers 0.
    int16_t pastePictFromPasteboardReplace(bool replace);

    // Opens the selected frames (or the displayed one) in the program at the user default
    // "Graphics Application Path"; 0, or −1 when the user cancels.
    int openFrameWithGraphicsApplication();
    // Writes the selected frames (or the displayed one) as PNG files into a folder the user
    // chooses; 0, or −1 when the user cancels the folder choice.
    int exportFramesToFolder();
    // Writes one frame as PNG into `folder`, named by `fileNameFormatter` ("%d" the frame
    // number, "%@" the extension, "%%" a percent sign); the file's path, or empty.
    QString exportFrame(int frame, const QString& folder, const QString& fileNameFormatter);
    // Takes back every file opened in the graphics application that changed since.
    void checkForModifiedFiles();
    // Deletes the files handed to the graphics application; 0 or 1011.
    int16_t deleteTempFiles();
    // Where the files for the graphics application go. The application installs its image
    // exchange folder; without one a private folder of the user's own is used.
    static void setExchangeFolderFunction(std::function<QString()> function);
    static QString exchangeFolder();

    // --- onion skins ---
    // Up to five delayed copies of the frames in the project movie (layers 11, 13, …, delays
    // of 0, 1, … frames), blended over the frames in the skins' graphics mode. They refer to
    // the stored frames, are never saved, and never make the document look edited.
    static constexpr int MaximumSkinCount = 5;
    int skinCount() const { return m_skinCount; }
    // Clamped to 0 … 5; a change rebuilds the skins.
    void setSkinCount(int count);
    int onionSkinningGraphicsMode() const { return m_onionSkinningGraphicsMode; }
    void setOnionSkinningGraphicsMode(int mode);
    bool isOnionSkinning() const { return m_isOnionSkinning; }
    void setIsOnionSkinning(bool on);
    // Rebuilds the skins and, when there are frames, posts "%@ edited".
    void createOnionSkinning();
    void makeOnionSkinning();
    void removeOnionSkinningTracks();
    // The skin track of slot i (0 … 5) in the project movie, or null.
    moviekit::Track* onionSkinTrack(int slot) const;
    // The capture track's shadow is its onion skins (rebuilt without a notification).
    void updateShadowTrack() override;

    void prepareForSave() override;
    void restoreAfterSave() override;

    // The size of the reused render buffer (tests: a new size makes a new buffer).
    QSize downloadBufferSize() const { return {m_downloadBuffer.width(), m_downloadBuffer.height()}; }

private:
    // The frames changed: "edited" when notifications are on, else the movie's has-frames flag.
    void announceFramesEdited();
    void updateFrameDownloadBufferForFrame(int width, int height);

    int m_skinCount = 0;
    int m_onionSkinningGraphicsMode = 260;
    bool m_isOnionSkinning = false;
    // The skins by track ID (0: empty slot): looked up in the project movie each time, so a
    // slot never points at a track of a movie that has gone.
    std::array<uint32_t, 6> m_onionSkinTrackIds{};
    // Reused while the frame size stays: a fresh frame-sized buffer per capture is slow.
    imaging::Bitmap m_downloadBuffer;

    // --- editing: the files handed to the graphics application ---
    FWTCaptureTrackExchange& exchange();
    // Frame numbers of exported files follow the edits made through this track.
    void followExportedFrames(const std::function<int(int)>& newFrameForFrame);
    int16_t pasteMovie(moviekit::Movie* scrap, bool replace, int cut, int start, int end);
    // The picture takes the place of `frame`; it goes in before the old frame leaves, so a
    // failed insertion loses nothing. 0 or the insertion's code.
    int32_t replaceFrameWithPicture(int frame, const QImage& picture, double pixelAspectRatio);
    // The stored sample frame n plays, or −1.
    int64_t sampleOfFrame(int frame) const;
    // The selection when it spans two or more frames, else the displayed frame.
    std::pair<int, int> editingFrameRange() const;
    // Shared so that the header needs only the name; deleting the files when the track goes.
    std::shared_ptr<FWTCaptureTrackExchange> m_exchange;
};
