#pragma once
// Plays the getting-started movie inside the assistant window: the double-resolution movie
// on a high-density screen. The movie is opened on every showing and let go on hiding. Where
// the system has no media back end, the pane says so and the assistant goes on.
#include "DXAssistantPane.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <QAudioOutput>
#include <QMediaPlayer>
class QLabel;
class QPushButton;
class QSlider;

// The picture of the playing movie, scaled to fit.
class FWTMovieView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setFrame(const QImage& frame);
    int framesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    int m_framesShown = 0;
};

class FWTGettingStartedMovieAssistantPane : public DXAssistantPane {
    Q_OBJECT
    Q_PROPERTY(QString moviePath READ moviePath)
    Q_PROPERTY(QString problem READ problem)
    Q_PROPERTY(int framesShown READ framesShown)
    Q_PROPERTY(bool hasMovie READ hasMovie)
public:
    using DXAssistantPane::DXAssistantPane;
    ~FWTGettingStartedMovieAssistantPane() override;

    QString paneName() const override;
    QString paneTitle() const override;
    QWidget* customButtonView() override;
    void willShowAssistantPane(DXAssistantController* controller) override;
    void didHideAssistantPane(DXAssistantController* controller) override;

    // The movie file for a window of that backing scale.
    static QString movieNameForScale(double scale);
    QString moviePath() const { return m_moviePath; }
    QMediaPlayer* movie() const { return m_movie.get(); }
    bool hasMovie() const { return bool(m_movie); }
    int framesShown() const { return m_movieView ? m_movieView->framesShown() : 0; }
    FWTMovieView* movieView() const { return m_movieView; }
    // Empty while the movie plays; else why it cannot be shown.
    QString problem() const;

protected:
    std::unique_ptr<QWidget> makePaneView() override;

private:
    void stopMovie();
    void showProblem(const QString& text);

    std::unique_ptr<QMediaPlayer> m_movie;
    std::unique_ptr<QAudioOutput> m_audio;
    QString m_moviePath;
    FWTMovieView* m_movieView = nullptr;
    QLabel* m_problem = nullptr;
    QWidget* m_buttonView = nullptr;
    QPushButton* m_playButton = nullptr;
    QSlider* m_position = nullptr;
};
