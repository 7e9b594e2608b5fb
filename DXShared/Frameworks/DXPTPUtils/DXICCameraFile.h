/*
 * A camera file reached over plain PTP. Its size comes from the object info; it reports fixed
 * values of orientation 1, zero duration and no sidecar files.
 */
#pragma once

#include "CameraFile.h"
#include "DXICCameraItem.h"

// A file object reached through plain PTP.
class DXICCameraFile : public DXICCameraItem, public platform::CameraFile {
public:
    using DXICCameraItem::DXICCameraItem;

    qint64 fileSize() const override;
    int orientation() const override { return 1; }
    double duration() const override { return 0.0; }
    QList<platform::CameraFile*> sidecarFiles() const override { return {}; }
};
