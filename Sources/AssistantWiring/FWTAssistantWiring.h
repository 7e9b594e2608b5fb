#pragma once
// Fills the application delegate's assistant services with the assistant library: the
// assistant window, the review prompt, the launch counter, and the crash report a feedback
// report carries. After a crash, the launch offers the crash-report prompt, whose Feedback…
// button opens the feedback assistant in crash mode.
#include "FWTAppDelegateServices.h"

#include <memory>

class DXAssistantController;
class DXAppStoreFeedbackController;

namespace FWTAssistantWiring {

// Environment the assistants' media playback needs. Call it before the application object
// exists: changing the environment while other threads may read it is unsafe.
void prepareEnvironment();

void install(FWTAppDelegateServices& services);

// The adapters, made over given library objects (tests hand their own).
std::unique_ptr<FWTAssistantControllerInterface>
makeAssistantController(std::unique_ptr<DXAssistantController> controller);
std::unique_ptr<FWTAppStoreFeedbackControllerInterface>
makeFeedbackController(std::unique_ptr<DXAppStoreFeedbackController> controller);

// The text of the last session's crash: what the crash marker recorded.
QString lastCrashReportText();

} // namespace FWTAssistantWiring
