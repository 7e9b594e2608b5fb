/*
 * Turns the file source into one that captures a list of files: the chooser allows several files,
 * the first one is previewed, and the full list is kept for imageFiles().
 */
#include "FWTImageSequenceCaptureSource.h"

#include "FWTImageFileChooser.h"
#include "FWTSourceRegistration.h"

void FWTImageSequenceCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    FWTRegisterSingleSource<FWTImageSequenceCaptureSource>(registry, QStringLiteral("FWTImageSequenceCaptureSource"));
}

bool FWTImageSequenceCaptureSource::importFile() {
    const QStringList chosen = FWTImageFileChooser::choose(chooserTitle(), chooserButtonTitle(), true);
    if (chosen.isEmpty())
        return false;
    // The first file is read before the list is stored; an unreadable first file still keeps the
    // list.
    loadPicture(chosen.first());
    m_images = chosen;
    return true;
}
