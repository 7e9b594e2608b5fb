#pragma once
// Puts the image importer and the movie exporter into the document window's parts, so the
// window's Import… and the document's Export… commands reach them. Called by main() at start.
namespace FWTExchangeInstaller {

void install();

} // namespace FWTExchangeInstaller
