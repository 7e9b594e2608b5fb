#pragma once
// What the movie and its tracks ask of the document window controller: progress, the few
// questions and alerts, and the calls that tell the window about structural changes. The
// window controller implements it; tests hand in a fake. A movie without one runs silently
// and answers questions with the safe choice.
#include <QString>

class FWTMovieWindowDelegate {
public:
    virtual ~FWTMovieWindowDelegate() = default;

    // Grouped progress (message 0 open, 1 update, 2 close).
    virtual void beginGroupedProgressMode(const QString& title) = 0;
    virtual void setProgress(double percent, int message, int operation) = 0;
    virtual void endGroupedProgressMode() = 0;

    // "Open it anyway?" for a project written by a newer build; true opens.
    virtual bool askUserIfOpenNewerFWTDocument(const QString& productName) = 0;
    // A modal informational alert with one button.
    virtual void showAlert(const QString& title, const QString& text, const QString& button) = 0;

    // The window re-evaluates its capture source after a track came or went.
    virtual void setupCaptureSource() = 0;
    // The rotoscope view follows whether there is a rotoscope movie.
    virtual void updateCueVideoTextureView() = 0;
    // The autosave count was reached: the document saves.
    virtual void saveDocument() = 0;
};
