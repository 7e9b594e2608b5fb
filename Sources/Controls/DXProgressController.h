#pragma once

#include "Object.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DXDockTileProgress;
class QDialog;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The application's one progress panel: a title, a text line, a bar (determinate from 0 to 1,
// or indeterminate and moving) and an optional Cancel button that runs a caller's function.
// A progress is shown as a sheet on a visible document window, or as a centred panel of its
// own when no visible window is given; callers end one progress before they begin the next
// and ask isProgressVisible() to tell whether one is running. When a progress that carries a
// notification title ends while the user is looking elsewhere, a desktop notification says
// so.
//
// Main thread only. Every begin, update and end must come from the main thread; work that
// runs elsewhere hands its updates over with platform::dispatchMain. The panel is drawn by the
// main thread's event loop, so the bar only moves while that loop runs: long work must run
// on another thread and report here, never block the main thread while the panel is up.
//
// Observable keys: "isProgressVisible", "isSheet", "indeterminateProgress",
// "canBeCanceled".
class DXProgressController : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool isProgressVisible READ isProgressVisible WRITE setIsProgressVisible)
    Q_PROPERTY(bool isSheet READ isSheet WRITE setIsSheet)
    Q_PROPERTY(bool indeterminateProgress READ indeterminateProgress WRITE setIndeterminateProgress)
    Q_PROPERTY(bool canBeCanceled READ canBeCanceled WRITE setCanBeCanceled)
public:
    // The panel's content height in each form; the width stays.
    static constexpr int SheetContentHeight = 123;
    static constexpr int PanelContentHeight = 91;
    static constexpr int ContentWidth = 420;

    using CancelInvocation = std::function<void()>;

    // The one instance, made on first use (on the main thread).
    static DXProgressController* sharedController();
    // Test-only: destroys the instance; the next sharedController() makes a fresh one.
    static void resetSharedControllerForTesting();

    ~DXProgressController() override;

    // Shows a progress: as a sheet on `window` when it is visible, else as a centred panel.
    // An initial value of -1 makes the bar indeterminate. With a cancel function the Cancel
    // button is offered; without one it is not (a function set earlier stays in place).
    void beginProgressSheet(const QString& title, const QString& text, float initialValue, QWidget* window,
                            CancelInvocation cancelInvocation);
    // The same; `notificationTitle` (empty for none) is the title of the desktop notification
    // posted when the progress ends while the user looks elsewhere.
    void beginProgressSheet(const QString& title, const QString& text, const QString& notificationTitle,
                            float initialValue, QWidget* window, CancelInvocation cancelInvocation);
    // An application-modal progress panel that also shows the value on the launcher icon.
    void beginProgress(const QString& title, const QString& text, float initialValue);

    // Title, text and value, without showing anything: -1 makes the bar indeterminate, any
    // other value determinate at that value (1.0 is a full bar).
    void setupProgress(const QString& title, const QString& text, float initialValue);
    // A null text leaves the line as it is.
    void updateProgressText(const QString& text);
    // -1 and exactly 1.0 make the bar indeterminate (work that reaches its end is often still
    // finishing); any other value makes it determinate at that value.
    void updateProgressValue(float value);

    void endProgressSheet() { endProgress(); }
    // Ends whatever form the progress has, posts the notification when due, hides the panel.
    void endProgress();

    QString titleText() const { return m_titleText; }
    void setTitleText(const QString& text);
    QString progressText() const { return m_progressText; }
    void setProgressText(const QString& text);
    QVariant progressValue() const { return m_progressValue; }
    void setProgressValue(const QVariant& value);
    bool indeterminateProgress() const { return m_indeterminateProgress; }
    void setIndeterminateProgress(bool indeterminate);
    bool canBeCanceled() const { return m_canBeCanceled; }
    // Cancel is offered (shown, enabled) with YES; with NO it is shown disabled while a cancel
    // function is set and hidden otherwise.
    void setCanBeCanceled(bool canBeCanceled);
    bool isSheet() const { return m_isSheet; }
    void setIsSheet(bool isSheet);
    CancelInvocation cancelInvocation() const { return m_cancelInvocation; }
    bool hasCancelInvocation() const { return static_cast<bool>(m_cancelInvocation); }
    void setCancelInvocation(CancelInvocation invocation);
    bool isProgressVisible() const { return m_isProgressVisible; }
    void setIsProgressVisible(bool visible);
    QWidget* windowForSheet() const { return m_windowForSheet; }
    void setWindowForSheet(QWidget* window) { m_windowForSheet = window; }
    QString notificationTitleText() const { return m_notificationTitleText; }
    void setNotificationTitleText(const QString& text) { m_notificationTitleText = text; }

    bool isModalSessionRunning() const { return m_modalSession; }

    // The panel and its parts (made on first use, and again should a closing window have
    // taken the panel with it).
    QDialog* window();
    QProgressBar* progressBar();
    QLabel* titleTextField();
    QFrame* titleBottomBox();
    QLabel* progressTextField();
    QPushButton* cancelButton();
    const DXDockTileProgress& dockProgress() const { return *m_dockProgress; }

    // Test-only: whether the application counts as active (the desktop decides otherwise).
    static void setApplicationActiveProbeForTesting(std::function<bool()> probe);

public slots:
    // The Cancel button: runs the cancel function, if any; the panel stays until its owner
    // ends the progress.
    void progressCancel();

private:
    DXProgressController();
    void loadWindow();
    void windowDidLoad();
    void applyCancelButtonState();
    void applyContentHeight();
    void applyBarValue();
    void redrawIfVisible(QWidget* widget);
    void postNotificationIfDue();
    void detachPanelFromWindow();

    QPointer<QDialog> m_window;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_titleTextField;
    QPointer<QFrame> m_titleBottomBox;
    QPointer<QLabel> m_progressTextField;
    QPointer<QPushButton> m_cancelButton;

    bool m_modalSession = false;
    QString m_titleText;
    QString m_progressText;
    QVariant m_progressValue;
    bool m_indeterminateProgress = false;
    bool m_canBeCanceled = false;
    bool m_isSheet = true;
    bool m_isProgressVisible = false;
    CancelInvocation m_cancelInvocation;
    std::unique_ptr<DXDockTileProgress> m_dockProgress;
    QPointer<QWidget> m_windowForSheet;
    QString m_notificationTitleText;
};
