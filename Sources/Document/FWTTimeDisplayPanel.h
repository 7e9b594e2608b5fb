#pragma once
// The time display: a small floating panel over the document window that shows the current
// frame in large type, as time code or as a frame number (the status line's display time),
// so it can be read from across the room while animating. Its title names the unit and the
// project file.
#include <QLabel>
#include <QPointer>
#include <QWidget>

class FWTStatusLineController;

class FWTTimeDisplayPanel : public QWidget {
    Q_OBJECT
public:
    // Follows `statusLine`'s display time; `parent` is the document window it floats over.
    FWTTimeDisplayPanel(FWTStatusLineController* statusLine, QWidget* parent);

    QLabel* timeLabel() const { return m_timeLabel; }

private:
    void showTime();

    QPointer<FWTStatusLineController> m_statusLine;
    QLabel* m_timeLabel = nullptr;
};
