#pragma once
// What the document and its window call on import, export and printing: the image
// importer of the window, the movie export controller, the Final Cut XML writer, the
// iMovie hand-off, the animated GIF exporter and flip-book printing. Those classes
// implement these interfaces; the document gets them from the factories of
// FWTDocumentWindowParts.h. Every completion handler is called exactly once.
#include "Error.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class FWTExportControllerInterface;
class FWTMovieDocument;
class QWidget;

// Imports image files as frames at the cut point, with a progress sheet.
class FWTImportControllerInterface {
public:
    virtual ~FWTImportControllerInterface() = default;
    // Keeps the image files among `paths`, sorts them by name (numbers by value) and imports
    // them; `completion` gets the overall success.
    virtual void importFiles(const QStringList& paths, std::function<void(bool success)> completion) = 0;
    // True suppresses the "nothing could be imported" alert (during a time lapse).
    virtual void setSupressImportErrors(bool suppress) = 0;
};

// Receives the end of a movie export; the document implements it.
class FWTExportControllerDelegate {
public:
    virtual ~FWTExportControllerDelegate() = default;
    virtual void exportControllerDidFinishExportToFile(FWTExportControllerInterface* controller,
                                                       const QString& path) = 0;
    virtual void exportControllerExportToPathDidFail(FWTExportControllerInterface* controller, const QString& path,
                                                     const platform::Error& error) = 0;
    virtual void exportControllerExportToFileDidFail(FWTExportControllerInterface* controller, const QString& path,
                                                     const platform::Error& error) = 0;
    virtual void exportControllerDidCancelExport(FWTExportControllerInterface* controller) = 0;
};

// Runs the export save panel as a sheet on the document's window and then the export.
class FWTExportControllerInterface {
public:
    virtual ~FWTExportControllerInterface() = default;
    virtual void setDelegate(FWTExportControllerDelegate* delegate) = 0;
    virtual void openExportPanel(QObject* sender) = 0;
};

// Writes Final Cut interchange XML from the template of the resources.
class FWTFCPInterchangeXMLInterface {
public:
    virtual ~FWTFCPInterchangeXMLInterface() = default;
    virtual void setMovieName(const QString& name) = 0;
    virtual void setMovieURL(const QUrl& url) = 0;
    virtual void setMovieDuration(unsigned frameCount, int timebase) = 0;
    virtual bool writeToFile(const QString& path) = 0;
};

// Exports the movie with the preview setting into iMovie's drop box.
class FWTIMovieExporterInterface {
public:
    virtual ~FWTIMovieExporterInterface() = default;
    virtual void exportWithCompletionHandler(std::function<void(bool success)> completion) = 0;
};

// Writes an animated GIF on a background queue; the provider and the completion run on the
// main thread. The provider answers the picture of a 0-based frame index, or a null image to
// stop.
class FWTGifExporterInterface {
public:
    virtual ~FWTGifExporterInterface() = default;
    using Provider = std::function<QImage(unsigned index)>;
    virtual void exportImages(unsigned frameCount, double frameRate, Provider provider,
                              std::function<void(bool success)> completion) = 0;
    // Stops before the next frame.
    virtual void cancelExport() = 0;
};

// Prints the flip book of a document, document-modally on its window; `done` gets whether
// printing ran.
class FWTFlipBookPrintingControllerInterface {
public:
    virtual ~FWTFlipBookPrintingControllerInterface() = default;
    virtual void printFlipBookForDocument(FWTMovieDocument* document, QWidget* window,
                                          std::function<void(bool success)> done) = 0;
};
