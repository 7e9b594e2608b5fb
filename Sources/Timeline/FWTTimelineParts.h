#pragma once
// Puts the timeline and its label column into every document window: installs their
// factories in the window's parts, connecting each timeline to the label column beside it
// and to its window controller (the height it asks for, whether the window is closing).
namespace FWTTimelineParts {

void installIntoDocumentWindow();

} // namespace FWTTimelineParts
