#pragma once
// What a capture source reports to, and asks of, the capture-source controller of its
// document window. The three ends are always called on the main thread.
#include "Error.h"

#include <QString>
#include <QUrl>

class FWTMovie;
class QObject;
class QWidget;

class FWTCaptureSourceDelegate {
public:
    virtual ~FWTCaptureSourceDelegate();

    // A still preview capture ended (a null error: success).
    virtual void capturePreviewDidEndWithError(const platform::Error& error) = 0;
    // A frame capture ended; on success the picture waits in the source (capturedFrame or
    // imageFiles, by its captureDataType).
    virtual void captureDidEndWithError(const platform::Error& error) = 0;
    // A continuous recording ended; its movie file lies at the URL.
    virtual void recordingToURL(const QUrl& url, const platform::Error& error) = 0;

    // The window's movie (null before the document is set up).
    virtual FWTMovie* movie() const = 0;
    // The document window, for errors a source shows itself; may be null.
    virtual QWidget* window() const = 0;
    virtual bool isLiveRecordingMode() const = 0;
    virtual double maxRecordingTime() const = 0;
    virtual void restoreDefaultSource() = 0;
    // A picture taken on the device itself waits in the source.
    virtual void captureRemotelyTriggered(QObject* sender) = 0;
};
