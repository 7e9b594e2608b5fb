/*
 * Gives panels a movie, a compositor and a key-window test, either injected or looked up through
 * the panel's window controller. An injected movie or compositor always takes precedence over the
 * window.
 */
#include "FWTViewPanel.h"

#include "FWTPanelCompositor.h"

#include "FWTMovie.h"
#include "FWTMovieDocumentWindowController.h"

#include <QWidget>

FWTViewPanel::~FWTViewPanel() = default;

FWTMovie* FWTViewPanel::theStopMotionMovie() const {
    // Once a movie is given, even a null one, the window is never asked again.
    if (m_movieGiven)
        return m_movie;
    FWTMovieDocumentWindowController* wc = panelWindowController();
    return wc ? wc->theStopMotionMovie() : nullptr;
}

void FWTViewPanel::setTheStopMotionMovie(FWTMovie* movie) {
    m_movie = movie;
    m_movieGiven = true;
}

FWTPanelCompositor* FWTViewPanel::compositor() const {
    if (m_givenCompositor)
        return m_givenCompositor;
    // The window's compositor is looked up once and cached. A null result is asked for again on
    // the next call.
    if (!m_windowCompositor)
        m_windowCompositor = FWTPanelCompositor::forWindow(panelWindowController());
    return m_windowCompositor.get();
}

bool FWTViewPanel::isDocumentWindowKey() const {
    FWTMovieDocumentWindowController* wc = panelWindowController();
    // With no window controller, the panel counts as in the key window.
    if (!wc)
        return true;
    QWidget* window = wc->window();
    return window && window->isActiveWindow();
}
