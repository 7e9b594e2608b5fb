/*
 * Answers the application's launch, quit and menu questions by asking a delegate through a
 * member-function pointer, and shows the chosen assistant in one DXAssistantController that it
 * creates on first use and keeps. Each can… method only asks. Each show… method also asks for an
 * identifier and shows that assistant when the answer is yes. Both kinds clear any pending
 * completion block first, so a block survives only into a direct showAssistantWithIdentifier call
 * or one set from a delegate callback. The chooser is the assistant's delegate and passes pane
 * updates on to its own delegate.
 */
#include "DXAssistantChooserController.h"

#include <QCoreApplication>

DXAssistantChooserController& DXAssistantChooserController::sharedController() {
    // Made on first use and parented to the application object present at that time, which then
    // owns it.
    static DXAssistantChooserController* chooser = [] {
        auto* made = new DXAssistantChooserController({}, QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made, [] {});
        return made;
    }();
    return *chooser;
}

DXAssistantChooserController::DXAssistantChooserController(
    std::function<std::unique_ptr<DXAssistantController>()> makeController, QObject* parent)
    : QObject(parent), m_makeController(std::move(makeController)) {
    // An empty factory falls back to a plain DXAssistantController, which loads from the main
    // bundle.
    if (!m_makeController)
        m_makeController = [] { return std::make_unique<DXAssistantController>(); };
}

DXAssistantChooserController::~DXAssistantChooserController() = default;

bool DXAssistantChooserController::can(Question question) {
    m_completionBlock = nullptr;
    if (!m_delegate)
        return false;
    // nullopt, the base delegate's answer, counts as no; the identifier is not asked for.
    return (m_delegate->*question)(this, nullptr).value_or(false);
}

void DXAssistantChooserController::show(Question question) {
    m_completionBlock = nullptr;
    if (!m_delegate)
        return;
    QString identifier;
    if ((m_delegate->*question)(this, &identifier).value_or(false))
        showAssistantWithIdentifier(identifier);
}

bool DXAssistantChooserController::willShowAssistantAtLaunchTime() {
    return can(&DXAssistantChooserDelegate::shouldShowAssistantAtLaunchTime);
}

void DXAssistantChooserController::applicationDidFinishLaunching() {
    show(&DXAssistantChooserDelegate::shouldShowAssistantAtLaunchTime);
}

bool DXAssistantChooserController::willShowAssistantAtTerminateTime() {
    return can(&DXAssistantChooserDelegate::shouldShowAssistantAtTerminateTime);
}

bool DXAssistantChooserController::applicationShouldTerminate() {
    if (!m_delegate)
        return true;
    QString identifier;
    // Quit goes ahead unless the delegate answers yes; then the assistant is shown and quitting is
    // refused.
    if (!m_delegate->shouldShowAssistantAtTerminateTime(this, &identifier).value_or(false))
        return true;
    showAssistantWithIdentifier(identifier);
    return false;
}

bool DXAssistantChooserController::canShowFeedbackAssistant() {
    return can(&DXAssistantChooserDelegate::shouldShowFeedbackAssistant);
}
void DXAssistantChooserController::showFeedbackAssistant() {
    show(&DXAssistantChooserDelegate::shouldShowFeedbackAssistant);
}
bool DXAssistantChooserController::canShowGettingStartedMovieAssistant() {
    return can(&DXAssistantChooserDelegate::shouldShowGettingStartedMovieAssistant);
}
void DXAssistantChooserController::showGettingStartedMovieAsistant() {
    show(&DXAssistantChooserDelegate::shouldShowGettingStartedMovieAssistant);
}
bool DXAssistantChooserController::canShowAppStoreGetInTouchAssistant() {
    return can(&DXAssistantChooserDelegate::shouldShowAppStoreGetInTouchAssistant);
}
void DXAssistantChooserController::showAppStoreGetInTouchAssistant() {
    show(&DXAssistantChooserDelegate::shouldShowAppStoreGetInTouchAssistant);
}

bool DXAssistantChooserController::showAssistantWithIdentifier(const QString& identifier) {
    if (!m_assistantController) {
        // Made once and reused; the chooser registers itself as delegate so pane updates come back
        // through updatedAssistantIDForAssistantPane.
        m_assistantController = m_makeController();
        m_assistantController->setDelegate(this);
    }
    if (!m_assistantController->loadAssistantWithID(identifier))
        return false;
    // Session data is handed over only after a successful load, and only once; a failed load keeps
    // it for the next try.
    if (!m_sessionInitData.isEmpty()) {
        m_assistantController->setSessionInitData(m_sessionInitData);
        m_sessionInitData.clear();
    }
    showAssistantModally();
    return true;
}

void DXAssistantChooserController::showAssistantModally() {
    if (m_delegate)
        m_delegate->willShowAssistantController(this, m_assistantController.get());
    m_assistantController->showAssistant();
    if (m_delegate)
        m_delegate->didShowAssistantController(this, m_assistantController.get());
    // The block runs at most once per setting; it is taken out before the call, so a block that
    // the running block sets stays pending.
    if (auto block = std::move(m_completionBlock)) {
        m_completionBlock = nullptr;
        block();
    }
}

std::optional<QString>
DXAssistantChooserController::updatedAssistantIDForAssistantPane(DXAssistantController* controller,
                                                                 const QString& paneID) {
    if (!m_delegate)
        return QString();
    const auto answer = m_delegate->updatedAssistantIDForAssistantPane(controller, paneID);
    // A missing delegate or answer still yields an engaged null string, which
    // DXAssistantController::updateAssistant treats as a request to close: the base delegate's
    // nullopt becomes QString() and the assistant closes.
    return answer ? answer : std::optional<QString>(QString());
}
