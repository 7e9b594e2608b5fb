#pragma once
// The outcome of one export attempt, told to the controller's delegate (the document): exactly
// one of these ends every attempt, on the main thread. Each does nothing unless overridden.
#include "Error.h"

#include <QString>

class FWTExportController;

class FWTExportControllerDelegate {
public:
    virtual ~FWTExportControllerDelegate() = default;
    // The file (or folder) is in place.
    virtual void exportControllerDidFinishExportToFile(FWTExportController*, const QString& /*path*/) {}
    // The folder road could not create its folder.
    virtual void exportControllerExportToPathDidFailWithError(FWTExportController*, const QString& /*folder*/,
                                                              const platform::Error&)
    {
    }
    // The export, or putting its result in place, failed; an older file at the path is as it
    // was.
    virtual void exportControllerExportToFileDidFailWithError(FWTExportController*, const QString& /*path*/,
                                                              const platform::Error&)
    {
    }
    // The user cancelled the save panel.
    virtual void exportControllerDidCancelExport(FWTExportController*) {}
};
