/*
 * Runs a single application-wide progress panel, built in code on first use and rebuilt whenever
 * its QPointer-held parts have been destroyed. Title, text, value, the cancel flag and the sheet
 * flag live in the controller, and the apply helpers and windowDidLoad push them into the widgets,
 * so a rebuilt panel looks the same. A begin call sets up the content, then shows the panel as a
 * sheet over a visible window or as a free-standing panel; beginProgress makes it
 * application-modal and unhides the dock tile progress. endProgress posts a due notification,
 * closes the sheet or panel, detaches it from any window and clears the per-progress state.
 */
#include "DXProgressController.h"

#include "DXDockTileProgress.h"
#include "DXLog.h"
#include "DXUserNotification.h"
#include "Dispatch.h"
#include "Document.h"
#include "LocalizedString.h"
#include "Sheet.h"
#include "WindowController.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <memory>

namespace {

// The bar counts in steps of a ten-thousandth of the whole.
constexpr int BarSteps = 10000;

// A function-local static, so the instance is made lazily and can be reset both by tests and by
// the post routine.
std::unique_ptr<DXProgressController>& sharedInstance() {
    static std::unique_ptr<DXProgressController> instance;
    return instance;
}

// Empty unless a test installs a probe, which then replaces the real application state.
std::function<bool()>& applicationActiveProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool applicationIsActive() {
    if (applicationActiveProbe()) {
        return applicationActiveProbe()();
    }
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Localised once, on first use, and kept for the life of the process.
const QString& cancelTitle() {
    static const QString title = platform::localizedString(QStringLiteral("FWTApplication"), QStringLiteral("Cancel"));
    return title;
}

} // namespace

DXProgressController* DXProgressController::sharedController() {
    Q_ASSERT(platform::isMainThread());
    std::unique_ptr<DXProgressController>& instance = sharedInstance();
    if (!instance) {
        instance.reset(new DXProgressController());
        // The panel is a widget: it must go before the application object does.
        static const bool cleanupAdded = [] {
            qAddPostRoutine([] { sharedInstance().reset(); });
            return true;
        }();
        Q_UNUSED(cleanupAdded);
    }
    return instance.get();
}

void DXProgressController::resetSharedControllerForTesting() { sharedInstance().reset(); }

DXProgressController::DXProgressController() : m_dockProgress(std::make_unique<DXDockTileProgress>(0.0, 1.0)) {
    cancelTitle();
    loadWindow();
    // Starts with no cancel function and the flag false, so the Cancel button is hidden.
    setCanBeCanceled(false);
}

DXProgressController::~DXProgressController() {
    m_cancelInvocation = nullptr;
    // The panel goes with its controller, even while a document window parents it as a sheet.
    const std::unique_ptr<QDialog> panel(m_window.data());
}

void DXProgressController::loadWindow() {
    // A parentless top-level dialog with a customised frame of title hint only, so it offers no
    // close button.
    auto* panel = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    panel->setObjectName(QStringLiteral("Progress"));
    m_window = panel;

    auto* title = new QLabel(panel);
    title->setObjectName(QStringLiteral("titleTextField"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_titleTextField = title;

    auto* separator = new QFrame(panel);
    separator->setObjectName(QStringLiteral("titleBottomBox"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    m_titleBottomBox = separator;

    auto* text = new QLabel(panel);
    text->setObjectName(QStringLiteral("progressTextField"));
    text->setTextFormat(Qt::PlainText);
    m_progressTextField = text;

    auto* bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("progressBar"));
    // The range matches BarSteps, so a value of 0.25 becomes step 2500.
    bar->setRange(0, BarSteps);
    bar->setTextVisible(false);
    m_progressBar = bar;

    auto* cancel = new QPushButton(panel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Not an auto-default button, so it does not become the dialog's default for the Return key.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DXProgressController::progressCancel);
    m_cancelButton = cancel;

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->addWidget(title);
    layout->addWidget(separator);
    layout->addWidget(text);
    // The bar takes the spare width, and Cancel keeps its own size beside it.
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar, 1);
    barRow->addWidget(cancel);
    layout->addLayout(barRow);
    layout->addStretch(1);

    // A closing window that had the panel as its sheet takes it along; the next use of the
    // panel makes it again, from the state kept here.
    windowDidLoad();
}

// Pushes every kept value into freshly made widgets; the title and its separator show only in
// sheet form.
void DXProgressController::windowDidLoad() {
    m_cancelButton->setText(cancelTitle());
    m_titleTextField->setText(m_titleText);
    m_progressTextField->setText(m_progressText);
    m_titleTextField->setVisible(m_isSheet);
    m_titleBottomBox->setVisible(m_isSheet);
    applyBarValue();
    applyCancelButtonState();
    applyContentHeight();
}

QDialog* DXProgressController::window() {
    // QPointer turns null once the dialog is destroyed, for instance by a closing parent window,
    // and the panel is then built again.
    if (!m_window) {
        loadWindow();
    }
    return m_window;
}

QProgressBar* DXProgressController::progressBar() {
    // Called for its side effect of rebuilding the panel, so the returned part exists whenever the
    // panel does.
    window();
    return m_progressBar;
}

QLabel* DXProgressController::titleTextField() {
    window();
    return m_titleTextField;
}

QFrame* DXProgressController::titleBottomBox() {
    window();
    return m_titleBottomBox;
}

QLabel* DXProgressController::progressTextField() {
    window();
    return m_progressTextField;
}

QPushButton* DXProgressController::cancelButton() {
    window();
    return m_cancelButton;
}

// Repaints at once only while the panel is on screen; a hidden panel shows the new state when it
// is next drawn.
void DXProgressController::redrawIfVisible(QWidget* widget) {
    if (m_window && m_window->isVisible() && widget) {
        widget->repaint();
    }
}

void DXProgressController::setTitleText(const QString& text) {
    // Equal text is ignored, so repeated updates cost no repaint.
    if (text == m_titleText) {
        return;
    }
    m_titleText = text;
    titleTextField()->setText(text);
    redrawIfVisible(m_titleTextField);
}

void DXProgressController::setProgressText(const QString& text) {
    if (text == m_progressText) {
        return;
    }
    m_progressText = text;
    progressTextField()->setText(text);
    redrawIfVisible(m_progressTextField);
}

// The value is stored even when nil, but the dock tile only receives non-nil values, so a nil
// leaves the tile at its last value.
void DXProgressController::setProgressValue(const QVariant& value) {
    m_progressValue = value;
    if (!platform::isNil(value)) {
        m_dockProgress->setValue(value.toDouble());
    }
    applyBarValue();
    redrawIfVisible(m_progressBar);
}

void DXProgressController::setIndeterminateProgress(bool indeterminate) {
    setKeyValue(QStringLiteral("indeterminateProgress"), m_indeterminateProgress, indeterminate);
    applyBarValue();
    redrawIfVisible(m_progressBar);
}

void DXProgressController::applyBarValue() {
    QProgressBar* bar = progressBar();
    if (m_indeterminateProgress) {
        // A range of nothing is Qt's indeterminate, moving bar.
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, BarSteps);
    // Nil counts as 0, and values are clamped to 0..1 before scaling: 0.123456 becomes step 1235,
    // and 1.7 becomes 10000.
    const double value = platform::isNil(m_progressValue) ? 0.0 : m_progressValue.toDouble();
    bar->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * BarSteps)));
}

void DXProgressController::setCanBeCanceled(bool canBeCanceled) {
    setKeyValue(QStringLiteral("canBeCanceled"), m_canBeCanceled, canBeCanceled);
    applyCancelButtonState();
    redrawIfVisible(m_window);
}

// Both the visibility and the enabled state are recomputed from the function and the flag alone,
// so calling this after any change to either is enough.
void DXProgressController::applyCancelButtonState() {
    QPushButton* button = cancelButton();
    if (m_cancelInvocation) {
        button->setVisible(true);
        button->setEnabled(m_canBeCanceled);
    } else {
        button->setVisible(m_canBeCanceled);
        button->setEnabled(true);
    }
}

void DXProgressController::setCancelInvocation(CancelInvocation invocation) {
    m_cancelInvocation = std::move(invocation);
    applyCancelButtonState();
}

void DXProgressController::setIsSheet(bool isSheet) {
    // The height is reapplied only when setKeyValue reports true.
    if (setKeyValue(QStringLiteral("isSheet"), m_isSheet, isSheet)) {
        applyContentHeight();
    }
}

void DXProgressController::applyContentHeight() {
    QDialog* panel = window();
    // A panel that has been explicitly resized keeps its width; otherwise ContentWidth applies.
    // The height is 123 in sheet form and 91 as a panel.
    const int width = panel->width() > 0 && panel->testAttribute(Qt::WA_Resized) ? panel->width() : ContentWidth;
    panel->setFixedSize(width, m_isSheet ? SheetContentHeight : PanelContentHeight);
}

void DXProgressController::setIsProgressVisible(bool visible) {
    setKeyValue(QStringLiteral("isProgressVisible"), m_isProgressVisible, visible);
}

void DXProgressController::setupProgress(const QString& title, const QString& text, float initialValue) {
    setTitleText(title);
    setProgressText(text);
    // Only exactly -1 selects the indeterminate bar; -0.5 would be clamped to an empty determinate
    // bar.
    if (initialValue == -1.0f) {
        setIndeterminateProgress(true);
    } else {
        setIndeterminateProgress(false);
        setProgressValue(initialValue);
    }
}

void DXProgressController::updateProgressText(const QString& text) {
    // A null text is skipped. An empty but non-null one is passed on.
    if (text.isNull()) {
        return;
    }
    setProgressText(text);
}

void DXProgressController::updateProgressValue(float value) {
    // A value just below the end, such as 0.9999, still shows a determinate, nearly full bar.
    if (value == -1.0f || value == 1.0f) {
        setIndeterminateProgress(true);
    } else {
        setIndeterminateProgress(false);
        setProgressValue(value);
    }
}

void DXProgressController::beginProgressSheet(const QString& title, const QString& text, float initialValue,
                                              QWidget* window, CancelInvocation cancelInvocation) {
    beginProgressSheet(title, text, QString(), initialValue, window, std::move(cancelInvocation));
}

void DXProgressController::beginProgressSheet(const QString& title, const QString& text,
                                              const QString& notificationTitle, float initialValue, QWidget* window,
                                              CancelInvocation cancelInvocation) {
    Q_ASSERT(platform::isMainThread());
    setupProgress(title, text, initialValue);
    // Without a new function an earlier one stays in place, and with the flag false
    // applyCancelButtonState shows the button disabled.
    if (cancelInvocation) {
        setCancelInvocation(std::move(cancelInvocation));
        setCanBeCanceled(true);
    } else {
        setCanBeCanceled(false);
    }
    setIsProgressVisible(true);

    QDialog* panel = this->window();
    // Only a visible, non-minimised window can carry the sheet; otherwise the panel is centred on
    // the primary screen.
    if (window && window->isVisible() && !window->isMinimized()) {
        m_windowForSheet = window;
        setIsSheet(true);
        // Set directly as well, because setIsSheet only changes the height when the flag actually
        // changes.
        m_titleBottomBox->setVisible(true);
        m_titleTextField->setVisible(true);
        // If opening the sheet throws, the exception is logged and the progress goes on without
        // the panel being shown.
        try {
            platform::Sheet::beginSheet(panel, window, nullptr);
            panel->repaint();
        } catch (const std::exception& exception) {
            DXLog(QStringLiteral("Could not open Progress cheet: %@"), QString::fromLocal8Bit(exception.what()));
        }
    } else {
        setIsSheet(false);
        m_titleBottomBox->setVisible(false);
        m_titleTextField->setVisible(false);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // Centres the frame, decorations included, within the part of the screen that is free
            // for windows.
            QRect frame = panel->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            panel->move(frame.topLeft());
        }
        panel->show();
        panel->repaint();
        panel->raise();
    }
    // Set last, so the shorter overload's empty title turns notifications off for this progress.
    m_notificationTitleText = notificationTitle;
}

void DXProgressController::beginProgress(const QString& title, const QString& text, float initialValue) {
    Q_ASSERT(platform::isMainThread());
    // The modal form never carries a notification title, so it posts none when it ends.
    m_notificationTitleText.clear();
    setIsSheet(false);
    setupProgress(title, text, initialValue);
    m_dockProgress->setHidden(false);
    // A second beginProgress while the session runs only updates the title, text and value.
    if (!m_modalSession) {
        setIsProgressVisible(true);
        QDialog* panel = window();
        m_titleBottomBox->setVisible(false);
        m_titleTextField->setVisible(false);
        panel->setWindowModality(Qt::ApplicationModal);
        panel->show();
        panel->raise();
        m_modalSession = true;
    }
}

// Posts only for a non-empty notification title. For a sheet it adds the document's display name
// as subtitle and skips posting while the sheet's window is active in an active application.
void DXProgressController::postNotificationIfDue() {
    if (m_notificationTitleText.isEmpty() || !DXUserNotificationCenter::isAvailable()) {
        return;
    }
    DXUserNotification notification;
    notification.title = m_notificationTitleText;
    notification.deliveryDate = QDateTime::currentDateTimeUtc();
    notification.soundName = QStringLiteral("DefaultSoundName");
    bool post = true;
    if (m_windowForSheet) {
        if (auto* controller = platform::WindowController::controllerForWindow(m_windowForSheet->window())) {
            if (platform::Document* document = controller->document()) {
                notification.subtitle = document->displayName();
            }
        }
        const bool userIsLooking = m_windowForSheet->window()->isActiveWindow() && applicationIsActive();
        post = !userIsLooking;
    }
    if (post) {
        DXUserNotificationCenter::deliverNotification(notification);
    }
}

void DXProgressController::detachPanelFromWindow() {
    if (m_window && m_window->parentWidget()) {
        // The panel belongs to no window between progresses, so no window takes it along.
        m_window->setParent(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_window->setWindowModality(Qt::NonModal);
    }
}

void DXProgressController::endProgress() {
    Q_ASSERT(platform::isMainThread());
    // Runs before m_windowForSheet is cleared, because it reads that window.
    postNotificationIfDue();
    m_windowForSheet = nullptr;

    m_dockProgress->setHidden(true);
    setProgressText(QStringLiteral(""));

    QDialog* panel = window();
    if (m_modalSession) {
        panel->setWindowModality(Qt::NonModal);
        m_modalSession = false;
    }
    // The sheet is ended only while the platform still shows it, since a closing window may
    // already have taken it.
    if (m_isSheet && platform::Sheet::isShowingSheet(panel)) {
        platform::Sheet::endSheet(panel, 0);
    }
    if (panel->isVisible()) {
        panel->hide();
    }
    detachPanelFromWindow();

    // The cancel function lasts until the progress ends; after this the button follows the flag
    // alone.
    m_cancelInvocation = nullptr;
    applyCancelButtonState();
    setIsProgressVisible(false);
    // Returns to panel form, so the next progress starts at panel height unless it opens as a
    // sheet again.
    if (m_isSheet) {
        setIsSheet(false);
    }
    m_notificationTitleText.clear();
}

void DXProgressController::progressCancel() {
    if (m_cancelInvocation) {
        // A copy: the function may end the progress, which clears the stored one.
        const CancelInvocation invocation = m_cancelInvocation;
        invocation();
    }
}

void DXProgressController::setApplicationActiveProbeForTesting(std::function<bool()> probe) {
    applicationActiveProbe() = std::move(probe);
}
