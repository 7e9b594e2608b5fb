#pragma once
// What the view panels share: the document's movie and the window's compositor (both
// replaceable, so that the panels' logic runs against a bare movie and a fake compositor),
// and whether the document window is the key window for menu validation.
#include <QPointer>

#include <memory>

class FWTMovie;
class FWTMovieDocumentWindowController;
#include "FWTPanelCompositor.h"

class FWTViewPanel {
public:
    virtual ~FWTViewPanel();

    // The movie of the window's document, unless one was given.
    FWTMovie* theStopMotionMovie() const;
    void setTheStopMotionMovie(FWTMovie* movie);
    // The window's compositor, unless one was given (not owned then).
    FWTPanelCompositor* compositor() const;
    void setCompositor(FWTPanelCompositor* compositor) { m_givenCompositor = compositor; }
    // True without a window (tests), else while the document window is active.
    bool isDocumentWindowKey() const;

protected:
    virtual FWTMovieDocumentWindowController* panelWindowController() const = 0;

private:
    QPointer<FWTMovie> m_movie;
    bool m_movieGiven = false;
    FWTPanelCompositor* m_givenCompositor = nullptr;
    mutable std::unique_ptr<FWTPanelCompositor> m_windowCompositor;
};
