#pragma once

// The small progress window of a submission: it opens over a picture of the assistant
// window, moves to its place (the saved frame, else the top-left of the screen) and shows
// the stages its own session reports: progress, success, or an error with its buttons.

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class DXEmbossedTextField;
class DXGradientView;

class DXSubmissionWindowControllerDelegate {
public:
    virtual ~DXSubmissionWindowControllerDelegate() = default;
    virtual void closeSubmissionController() {}
    virtual void sendSessionAgain() {}
    virtual void sendSessionViaMail() {}
    virtual void startNetworkDiagnosis() {}
};

class DXSubmissionWindowController : public QObject {
    Q_OBJECT
public:
    DXSubmissionWindowController();
    ~DXSubmissionWindowController() override;

    void setDelegate(DXSubmissionWindowControllerDelegate* delegate) { m_delegate = delegate; }
    QWidget* window() const { return m_window.get(); }

    void setAnimationStartingFrame(const QRect& frame) { m_animationStartingFrame = frame; }
    void setAnimationStartingImage(const QPixmap& image) { m_animationStartingImage = image; }
    // Opens the window over the starting frame with the picture.
    void showWindow();
    // Moves to the target frame while the picture fades; duration 0 jumps.
    void fadeOutAssistantBackground(int durationMs = 500);
    // The frame the window goes to: the saved one's top-left, else the screen's.
    QRect windowRect() const;
    // Shows a stage (a window configuration); called on the main thread.
    void updateWindow(const QVariantMap& configuration);
    QVariantMap currentUserInfo() const { return m_currentUserInfo; }

    // Heights of the content by view type.
    static int contentHeightForType(const QString& type);

    QPushButton* defaultButton() const { return m_defaultButton; }
    QPushButton* alternateButton() const { return m_alternateButton; }
    QPushButton* otherButton() const { return m_otherButton; }
    QLabel* descriptionField() const { return m_description; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buttonClicked(const QString& actionKey);
    void saveFrame();

    DXSubmissionWindowControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<QWidget> m_window;
    DXGradientView* m_background = nullptr;
    DXEmbossedTextField* m_title = nullptr;
    QLabel* m_description = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_alternateButton = nullptr;
    QPushButton* m_otherButton = nullptr;
    QLabel* m_startingImageView = nullptr;
    QRect m_animationStartingFrame;
    QPixmap m_animationStartingImage;
    QVariantMap m_currentUserInfo;
    bool m_placed = false;
};
