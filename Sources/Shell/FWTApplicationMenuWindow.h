#pragma once
// Linux has no menu bar of its own: the main menu shows in each document window. While no
// document window is open, this small window carries the main menu instead, so that New,
// Open…, Preferences…, Help and Quit stay reachable. It shows itself when the last document
// window has gone and hides when one appears. Main thread only.
#include <QMainWindow>

class QLabel;

class FWTApplicationMenuWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FWTApplicationMenuWindow(QWidget* parent = nullptr);
    ~FWTApplicationMenuWindow() override;

    // Shows or hides the window by whether a document window is visible now.
    void update();
    static bool isDocumentWindowVisible();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_updateQueued = false;
};
