#pragma once
// A source whose capture result is a list of image files the user chooses (all inserted,
// in the chooser's order); the first file is the still preview. It shares the file source's
// chooser road; not registered by the program.
#include "FWTFileCIImageCaptureSource.h"

class FWTImageSequenceCaptureSource : public FWTFileCIImageCaptureSource {
    Q_OBJECT
public:
    using FWTFileCIImageCaptureSource::FWTFileCIImageCaptureSource;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry);

    int captureDataType() const override { return FWTCaptureDataTypeImageFiles; }
    QString selectedDeviceName() const override { return QStringLiteral("Image Sequence"); }
    QStringList imageFiles() const override { return m_images; }
    bool importFile() override;

private:
    QStringList m_images;
};
