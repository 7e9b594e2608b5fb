/*
 * Builds and drives the submission window. The constructor lays out a gradient background with a
 * title, a description, a progress bar and three buttons, plus a hidden picture label on top.
 * showWindow puts the window at the assistant's frame with its picture; fadeOutAssistantBackground
 * then fades the picture while moving to windowRect and marks the window placed. updateWindow
 * applies each stage's configuration. Once the window is placed, the event filter saves every move
 * or resize to user defaults, which windowRect reads back.
 */
#include "DXSubmissionWindowController.h"

#include "DXAssistantConstants.h"
#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 460;

// Writes frames as "{{x, y}, {w, h}}": QRect(10, 20, 460, 95) gives "{{10, 20}, {460, 95}}", and
// rectFromString reads the same form back.
QString rectString(const QRect& r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect rectFromString(const QString& text) {
    // The origin may be negative but the size may not. Any other text gives a null QRect, which
    // windowRect treats as no saved frame.
    static const QRegularExpression pattern(QStringLiteral("^\\{\\{(-?\\d+), (-?\\d+)\\}, \\{(\\d+), (\\d+)\\}\\}$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
}

} // namespace

DXSubmissionWindowController::DXSubmissionWindowController() {
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("SubmissionController"));
    auto* outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new DXGradientView(m_window.get());
    m_background->setGradient({{0.0, QColor::fromRgbF(0.85, 0.85, 0.85)}, {1.0, QColor::fromRgbF(0.7, 0.7, 0.7)}});
    outer->addWidget(m_background);
    auto* layout = new QVBoxLayout(m_background);
    layout->setContentsMargins(18, 14, 18, 14);
    m_title = new DXEmbossedTextField(m_background);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    m_title->setFont(font);
    m_description = new QLabel(m_background);
    m_description->setWordWrap(true);
    m_progress = new QProgressBar(m_background);
    m_progress->setTextVisible(false);
    auto* buttons = new QHBoxLayout;
    m_otherButton = new QPushButton(m_background);
    m_alternateButton = new QPushButton(m_background);
    m_defaultButton = new QPushButton(m_background);
    m_defaultButton->setDefault(true);
    buttons->addWidget(m_otherButton);
    buttons->addStretch(1);
    buttons->addWidget(m_alternateButton);
    buttons->addWidget(m_defaultButton);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    layout->addLayout(buttons);
    m_startingImageView = new QLabel(m_window.get());
    m_startingImageView->setScaledContents(true);
    m_startingImageView->hide();
    m_window->setFixedWidth(kWidth);
    // The window starts at the progress height; updateWindow and the fade's finish change it
    // later.
    m_window->setFixedHeight(contentHeightForType(DXSubmissionWindowViewTypeProgressKey));
    for (auto [button, key] : {std::pair{m_defaultButton, &DXSubmissionWindowDefaultButtonActionKey},
                               std::pair{m_alternateButton, &DXSubmissionWindowAlternateButtonActionKey},
                               std::pair{m_otherButton, &DXSubmissionWindowOtherButtonActionKey}}) {
        // The action is looked up at click time in the configuration then shown, so each stage can
        // give a button its own action.
        connect(button, &QPushButton::clicked, this,
                [this, key] { buttonClicked(m_currentUserInfo.value(*key).toString()); });
        button->hide();
    }
    // Lets eventFilter see moves and resizes so it can save the frame.
    m_window->installEventFilter(this);
}

// The filter is removed before m_window is destroyed as a member, so events from its teardown
// don't reach eventFilter.
DXSubmissionWindowController::~DXSubmissionWindowController() { m_window->removeEventFilter(this); }

int DXSubmissionWindowController::contentHeightForType(const QString& type) {
    if (type == DXSubmissionWindowViewTypeMediumTextKey)
        return 130;
    if (type == DXSubmissionWindowViewTypeLargeTextKey)
        return 174;
    // Any other type, including the progress type or a missing key, gets 95.
    return 95;
}

void DXSubmissionWindowController::showWindow() {
    if (m_animationStartingFrame.isValid()) {
        // Starts as a picture of the assistant window, where the assistant window was.
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window->setGeometry(m_animationStartingFrame);
        m_startingImageView->setPixmap(m_animationStartingImage);
        m_startingImageView->setGeometry(m_window->rect());
        // Without a picture the label stays hidden, and fadeOutAssistantBackground then jumps
        // straight to the target.
        m_startingImageView->setVisible(!m_animationStartingImage.isNull());
        m_startingImageView->raise();
    } else {
        m_window->setGeometry(windowRect());
        // With no starting frame the window is placed at once, so frame saving starts now.
        m_placed = true;
    }
    m_window->show();
}

QRect DXSubmissionWindowController::windowRect() const {
    const QSize size(kWidth, contentHeightForType(m_currentUserInfo.value(DXSubmissionWindowTypeKey).toString()));
    const QRect saved =
        rectFromString(platform::UserDefaults::standardUserDefaults().stringForKey(DXSubmissionWindowFrameKey));
    // Only the saved position is used; the size always follows the current view type.
    if (saved.isValid())
        return QRect(saved.topLeft(), size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the window goes to the origin of an assumed 1024×768 area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return QRect(area.topLeft(), size);
}

void DXSubmissionWindowController::fadeOutAssistantBackground(int durationMs) {
    const QRect target = windowRect();
    auto finish = [this, target] {
        m_startingImageView->hide();
        m_window->setFixedSize(target.size());
        m_window->setGeometry(target);
        m_placed = true;
    };
    // A zero or negative duration, or no picture on screen, moves the window to the target at
    // once.
    if (durationMs <= 0 || !m_startingImageView->isVisible()) {
        finish();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(m_startingImageView);
    m_startingImageView->setGraphicsEffect(effect);
    // Both animations belong to this controller and delete themselves when stopped. Only the
    // move's end calls finish, which fixes the size again and marks the window placed.
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(durationMs);
    fade->setEndValue(0.0);
    auto* move = new QPropertyAnimation(m_window.get(), "geometry", this);
    move->setDuration(durationMs);
    move->setEndValue(target);
    connect(move, &QPropertyAnimation::finished, this, finish);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void DXSubmissionWindowController::updateWindow(const QVariantMap& configuration) {
    // An empty configuration is ignored, so m_currentUserInfo and the buttons' actions stay as
    // they were.
    if (configuration.isEmpty())
        return;
    m_currentUserInfo = configuration;
    const int height = contentHeightForType(configuration.value(DXSubmissionWindowTypeKey).toString());
    // Before placement the window is still at the assistant's frame or moving from it, and the
    // fade's finish sets its size instead.
    if (m_placed) {
        // The bottom edge stays; the window grows upwards as the text needs room.
        const QRect frame = m_window->geometry();
        m_window->setFixedSize(kWidth, height);
        // Growing from 95 to 174 at y = 300 moves the window to y = 300 − 79 = 221.
        m_window->move(frame.x(), frame.y() - (height - frame.height()));
    }
    m_window->setWindowTitle(configuration.value(DXSubmissionWindowWindowTitleKey).toString());
    const QString title = configuration.value(DXSubmissionWindowTitleKey).toString();
    const QString description = configuration.value(DXSubmissionWindowDescriptionKey).toString();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    const bool animates = configuration.value(DXSubmissionWindowProgressBarKey).toBool();
    // A 0..0 range makes the bar indeterminate. 0..1 is used otherwise, and the bar is hidden
    // then.
    m_progress->setRange(0, animates ? 0 : 1);
    m_progress->setVisible(animates);
    for (auto [button, key] : {std::pair{m_defaultButton, &DXSubmissionWindowDefaultButtonTitleKey},
                               std::pair{m_alternateButton, &DXSubmissionWindowAlternateButtonTitleKey},
                               std::pair{m_otherButton, &DXSubmissionWindowOtherButtonTitleKey}}) {
        const QString text = configuration.value(*key).toString();
        button->setText(text);
        // An empty title hides the button, so a stage shows only the buttons it names.
        button->setVisible(!text.isEmpty());
    }
}

void DXSubmissionWindowController::buttonClicked(const QString& action) {
    // Without a delegate, clicks do nothing; unknown actions are ignored as well.
    if (!m_delegate)
        return;
    if (action == DXSubmissionButtonActionCloseKey)
        m_delegate->closeSubmissionController();
    else if (action == DXSubmissionButtonActionSendSessionViaMailKey)
        m_delegate->sendSessionViaMail();
    else if (action == DXSubmissionButtonActionRetryKey)
        m_delegate->sendSessionAgain();
    else if (action == DXSubmissionButtonActionRunNetworkDiagnosisKey)
        m_delegate->startNetworkDiagnosis();
}

void DXSubmissionWindowController::saveFrame() {
    platform::UserDefaults::standardUserDefaults().setObject(rectString(m_window->geometry()),
                                                             DXSubmissionWindowFrameKey);
}

bool DXSubmissionWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Frames are saved only once the window is placed and visible, so the assistant's starting
    // frame isn't stored.
    if (watched == m_window.get() && m_placed && m_window->isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        saveFrame();
    }
    return QObject::eventFilter(watched, event);
}
