#pragma once
// Puts the image importer, the movie exporter, the GIF writer, the iMovie hand-off, the Final Cut XML writer and
// flip-book printing into the document window's parts, so the window's and the document's commands reach them. Called
// by main() at start.
namespace FWTExchangeInstaller {

void install();

} // namespace FWTExchangeInstaller
