/*
 * Registers factories in the shared document-window parts table. Each lambda builds a concrete
 * importer, movie exporter, GIF writer, flip-book printer, hand-off exporter or interchange-XML
 * writer and returns it as its interface type. Callers get a fresh, solely owned object on every
 * call without seeing the concrete classes. Install must run before anything asks the parts table
 * for one of these objects.
 */
#include "FWTExchangeInstaller.h"

#include "FWTDocumentWindowParts.h"
#include "FWTExportController.h"
#include "FWTFCPInterchangeXML.h"
#include "FWTFlipBookPrintingController.h"
#include "FWTGifExporter.h"
#include "FWTIMovieExporter.h"
#include "FWTImportController.h"

namespace FWTExchangeInstaller {

void install() {
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.importController = [](FWTMovie* movie, QWidget* window) {
        // The explicit unique_ptr construction makes the lambda return the interface pointer
        // rather than the concrete one, and every factory here follows the same pattern.
        return std::unique_ptr<FWTImportControllerInterface>(std::make_unique<FWTImportController>(movie, window));
    };
    parts.exportController = [](FWTMovieDocument* document, bool selectionOnly) {
        return std::unique_ptr<FWTExportControllerInterface>(
            std::make_unique<FWTExportController>(document, selectionOnly));
    };
    parts.gifExporter = [](const QUrl& url) {
        return std::unique_ptr<FWTGifExporterInterface>(std::make_unique<FWTGifExporter>(url));
    };
    parts.flipBookPrintingController = [] {
        return std::unique_ptr<FWTFlipBookPrintingControllerInterface>(
            std::make_unique<FWTFlipBookPrintingController>());
    };
    parts.iMovieExporter = [](FWTMovieDocument* document) {
        return std::unique_ptr<FWTIMovieExporterInterface>(std::make_unique<FWTIMovieExporter>(document));
    };
    parts.fcpInterchangeXML = [] {
        return std::unique_ptr<FWTFCPInterchangeXMLInterface>(std::make_unique<FWTFCPInterchangeXML>());
    };
}

} // namespace FWTExchangeInstaller
