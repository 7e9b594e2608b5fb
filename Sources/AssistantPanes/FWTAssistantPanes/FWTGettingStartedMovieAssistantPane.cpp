/*
 * Plays a getting-started movie inside an assistant pane. FWTMovieView paints the latest decoded
 * frame on black, scaled to fit. The pane builds that view, a hidden problem label and a play and
 * position bar, which customButtonView hands out. Each willShowAssistantPane drops any earlier
 * player, picks the movie for the window's pixel ratio and creates a fresh QMediaPlayer; its video
 * sink feeds frames to the view and its signals drive the slider and button. didHideAssistantPane
 * and the destructor stop and free the player, and any failure is shown in the label and disables
 * the bar.
 */
#include "FWTGettingStartedMovieAssistantPane.h"

#include "Bundle.h"
#include "DXAssistantController.h"
#include "DXLog.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWindow>

// Keeps the latest frame, counts it in m_framesShown and schedules a repaint.
void FWTMovieView::setFrame(const QImage& frame) {
    m_frame = frame;
    ++m_framesShown;
    update();
}

void FWTMovieView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // Example: a 1920×1080 frame in a 560×340 view scales to 560×315 and is drawn 12 pixels down,
    // with black bars above and below.
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_frame);
}

FWTGettingStartedMovieAssistantPane::~FWTGettingStartedMovieAssistantPane() { stopMovie(); }

QString FWTGettingStartedMovieAssistantPane::paneName() const {
    return platform::Bundle::mainBundle()->localizedString(
        QStringLiteral("FinishAssitantPaneName"), QStringLiteral("Getting Started"), QStringLiteral("FWTApplication"));
}

QString FWTGettingStartedMovieAssistantPane::paneTitle() const {
    return platform::Bundle::mainBundle()->localizedString(QStringLiteral("FinishAssistantPaneTitle"),
                                                           QStringLiteral("Getting Started"),
                                                           QStringLiteral("FWTApplication"));
}

QWidget* FWTGettingStartedMovieAssistantPane::customButtonView() {
    // Builds the pane view first, so m_buttonView exists before it is returned.
    paneView();
    return m_buttonView;
}

QString FWTGettingStartedMovieAssistantPane::movieNameForScale(double scale) {
    // Any scale above 1 picks the doubled movie: 2.0 and 1.5 give "GettingStarted@2x", while 1.0
    // gives "GettingStarted".
    return QStringLiteral("GettingStarted%1").arg(scale > 1 ? QStringLiteral("@2x") : QString());
}

QString FWTGettingStartedMovieAssistantPane::problem() const {
    // Returns the label text only while the label is visible, and an empty string otherwise.
    return m_problem && !m_problem->isHidden() ? m_problem->text() : QString();
}

std::unique_ptr<QWidget> FWTGettingStartedMovieAssistantPane::makePaneView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("FWTGettingStartedMovieAssistantPane"));
    view->resize(560, 340);
    auto* layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_movieView = new FWTMovieView;
    m_movieView->setObjectName(QStringLiteral("movieView"));
    m_movieView->setMinimumSize(320, 180);
    layout->addWidget(m_movieView, 1);
    m_problem = new QLabel;
    m_problem->setObjectName(QStringLiteral("movieProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->hide();
    layout->addWidget(m_problem);

    // The controller bar.
    m_buttonView = new QWidget(view.get());
    m_buttonView->setObjectName(QStringLiteral("movieControllerBar"));
    auto* bar = new QHBoxLayout(m_buttonView);
    bar->setContentsMargins(0, 0, 0, 0);
    // Starts as "Pause" because showing the pane starts playback; the playback-state handler keeps
    // the text in step afterwards.
    m_playButton = new QPushButton(tr("Pause"));
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_position = new QSlider(Qt::Horizontal);
    m_position->setObjectName(QStringLiteral("moviePosition"));
    m_position->setMinimumWidth(180);
    bar->addWidget(m_playButton);
    bar->addWidget(m_position, 1);
    connect(m_playButton, &QPushButton::clicked, this, [this] {
        if (!m_movie)
            return;
        if (m_movie->playbackState() == QMediaPlayer::PlayingState) {
            m_movie->pause();
        } else {
            m_movie->play();
        }
    });
    // The slider value is in milliseconds, since its range comes from durationChanged.
    connect(m_position, &QSlider::sliderMoved, this, [this](int ms) {
        if (m_movie)
            m_movie->setPosition(ms);
    });
    return view;
}

void FWTGettingStartedMovieAssistantPane::showProblem(const QString& text) {
    DXLog(QStringLiteral("Getting-started movie: %@"), text);
    m_problem->setText(tr("The getting-started movie cannot be played here: %1").arg(text));
    m_problem->show();
    // Disabling the bar keeps the play and position controls from acting on a player that has
    // failed.
    m_buttonView->setEnabled(false);
}

void FWTGettingStartedMovieAssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    DXAssistantPane::willShowAssistantPane(controller);
    paneView();
    // Drops any player from an earlier showing before making a new one, so there is only ever one
    // at a time.
    stopMovie();
    m_problem->hide();
    m_buttonView->setEnabled(true);
    QDialog* window = controller ? controller->assistantWindow() : nullptr;
    const double scale = window ? window->devicePixelRatioF() : 1.0;
    m_moviePath = platform::Bundle::mainBundle()->pathForResource(movieNameForScale(scale), QStringLiteral("mov"));
    // With no movie file the pane shows the problem and creates no player, so the bar's handlers
    // find m_movie null and do nothing.
    if (m_moviePath.isEmpty()) {
        showProblem(tr("the movie file %1.mov is missing.").arg(movieNameForScale(scale)));
        return;
    }
    // The movie is decoded by FFmpeg, like every other movie of the program, unless the user
    // chose another back end (the other one here lacks elements and crashes).
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    m_movie = std::make_unique<QMediaPlayer>();
    if (!m_movie->isAvailable()) {
        m_movie.reset();
        showProblem(tr("this system has no media back end."));
        return;
    }
    // Audio is attached only when the system has an output device; otherwise the movie plays
    // silently.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = std::make_unique<QAudioOutput>();
        m_movie->setAudioOutput(m_audio.get());
    }
    // The sink is parented to the player and freed with it. The view is held through a QPointer,
    // so a destroyed view is never painted into.
    auto* sink = new QVideoSink(m_movie.get());
    m_movie->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, m_movieView,
            [view = QPointer<FWTMovieView>(m_movieView)](const QVideoFrame& frame) {
                if (view && frame.isValid())
                    view->setFrame(frame.toImage());
            });
    connect(m_movie.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { showProblem(text); });
    connect(m_movie.get(), &QMediaPlayer::durationChanged, m_position,
            [this](qint64 ms) { m_position->setRange(0, int(ms)); });
    // While the user drags the slider, player updates leave it alone, so the thumb does not jump
    // back under the pointer.
    connect(m_movie.get(), &QMediaPlayer::positionChanged, m_position, [this](qint64 ms) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(ms));
    });
    connect(m_movie.get(), &QMediaPlayer::playbackStateChanged, m_playButton,
            [this](QMediaPlayer::PlaybackState state) {
                m_playButton->setText(state == QMediaPlayer::PlayingState ? tr("Pause") : tr("Play"));
            });
    // Opened asynchronously; playing starts as soon as it can.
    m_movie->setSource(QUrl::fromLocalFile(m_moviePath));
    m_movie->play();
}

void FWTGettingStartedMovieAssistantPane::didHideAssistantPane(DXAssistantController* controller) {
    stopMovie();
    DXAssistantPane::didHideAssistantPane(controller);
}

void FWTGettingStartedMovieAssistantPane::stopMovie() {
    // The sink is detached before the player is freed.
    if (m_movie) {
        m_movie->stop();
        m_movie->setVideoSink(nullptr);
    }
    // The player is freed before the audio output it uses. Both resets do nothing when nothing was
    // created, so a second call is harmless.
    m_movie.reset();
    m_audio.reset();
}
