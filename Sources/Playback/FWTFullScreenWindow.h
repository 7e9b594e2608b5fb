#pragma once
// The borderless window a presentation plays in: it covers the screen it is put on, is black
// where the movie does not reach, takes the keyboard, and hands every key press to the
// document window controller (which ends the presentation on any key).
#include <QPointer>
#include <QWidget>

class FWTMovieDocumentWindowController;

class FWTFullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FWTFullScreenWindow(QWidget* parent = nullptr);

    void setController(FWTMovieDocumentWindowController* controller) { m_controller = controller; }
    FWTMovieDocumentWindowController* controller() const { return m_controller; }
    // The view that fills the window (the window owns it).
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView; }
    // Any key press that reached the window.
    int keyPresses() const { return m_keyPresses; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<FWTMovieDocumentWindowController> m_controller;
    QPointer<QWidget> m_contentView;
    int m_keyPresses = 0;
};
