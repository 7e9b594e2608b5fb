#pragma once
// Puts the view panels (blinking, onion skins, rotoscope, compositing) into the document
// window's part factories. Called once at start.
namespace FWTViewPanelsInstaller {
void install();
}
