#pragma once
// What the application delegate asks of the assistant library: the assistant window
// controller, the review prompt and the launch counter. The library installs its own
// objects through FWTAppDelegateServices (makeAssistantController, makeFeedbackController,
// launchCounter); until then the delegate runs without them and its assistant commands do
// nothing.
#include <QLinearGradient>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QObject;

// The step-by-step assistant window.
class FWTAssistantControllerInterface {
public:
    virtual ~FWTAssistantControllerInterface() = default;
    // Selects the assistant of the assistant list whose "ID" is `identifier`; false (and the
    // previous selection kept) when there is none.
    virtual bool loadAssistantWithID(const QString& identifier) = 0;
    // Replaces the running assistant's session unless one is active (a feedback session
    // preset to a type: {"feedbackType": ...}).
    virtual void feedSession(const QVariantMap& session) = 0;
    virtual void setBackgroundGradient(const QLinearGradient& gradient) = 0;
    // Shows the loaded assistant modally; returns when its window has closed.
    virtual void showAssistant(const QVariant& sender) = 0;
};

// The review prompt.
class FWTAppStoreFeedbackControllerInterface {
public:
    virtual ~FWTAppStoreFeedbackControllerInterface() = default;
    virtual void setEnforce(bool enforce) = 0;
    virtual void setEnforceCrashReport(bool enforce) = 0;
    // Shows the prompt when forced (answering false) or when its rules allow (answering true).
    virtual bool triggerFeedback(QObject* sender) = 0;
};

// The record of launches the review prompt's rules read.
class FWTLaunchCounterInterface {
public:
    virtual ~FWTLaunchCounterInterface() = default;
    virtual void resetLaunchCount() = 0;
};
