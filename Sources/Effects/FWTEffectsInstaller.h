#pragma once
// Puts the live effects into the program: the colour-correction and tilt-shift panels of the
// document window's recording tab, and the two slider transformers by class name.
namespace FWTEffectsInstaller {

void install();

} // namespace FWTEffectsInstaller
