/*
 * Reports the object's compressed size, or zero when there is no object info.
 */
#include "DXICCameraFile.h"

#include "DXPTPObjectInfo.h"

qint64 DXICCameraFile::fileSize() const { return objectInfo() ? qint64(objectInfo()->objectCompressedSize()) : 0; }
