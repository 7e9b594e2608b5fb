/*
 * Holds the decoded GetStorageInfo fields behind getters and setters. parse fills every field
 * except the storage id from the wrapper's data, in dataset order. The setters let callers and
 * tests build a value without any data, and summaryString prints whatever is stored at the time.
 */
#pragma once

#include "DXPTPDataWrapper.h"

#include <cstdint>

// The answer to GetStorageInfo. The storage id is not part of the dataset; the requester
// sets it.
class DXPTPStorageInfo : public DXPTPDataWrapper {
public:
    uint32_t storageID() const { return m_storageID; }
    void setStorageID(uint32_t v) { m_storageID = v; }
    uint16_t storageType() const { return m_storageType; }
    void setStorageType(uint16_t v) { m_storageType = v; }
    uint16_t filesystemType() const { return m_filesystemType; }
    void setFilesystemType(uint16_t v) { m_filesystemType = v; }
    uint16_t accessCapability() const { return m_accessCapability; }
    void setAccessCapability(uint16_t v) { m_accessCapability = v; }
    // Capacities are 64-bit byte counts, taken as read from the dataset.
    uint64_t maxCapacity() const { return m_maxCapacity; }
    void setMaxCapacity(uint64_t v) { m_maxCapacity = v; }
    uint64_t freeSpaceInBytes() const { return m_freeSpaceInBytes; }
    void setFreeSpaceInBytes(uint64_t v) { m_freeSpaceInBytes = v; }
    uint32_t freeSpaceInImages() const { return m_freeSpaceInImages; }
    void setFreeSpaceInImages(uint32_t v) { m_freeSpaceInImages = v; }
    const QString& storageDescription() const { return m_storageDescription; }
    void setStorageDescription(const QString& v) { m_storageDescription = v; }
    const QString& volumeLabel() const { return m_volumeLabel; }
    void setVolumeLabel(const QString& v) { m_volumeLabel = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    // Fields start at zero or empty, so an object that was never parsed or set reports zero
    // capacity and empty strings; parse overwrites all of them except this one.
    uint32_t m_storageID = 0;
    uint16_t m_storageType = 0;
    uint16_t m_filesystemType = 0;
    uint16_t m_accessCapability = 0;
    uint64_t m_maxCapacity = 0;
    uint64_t m_freeSpaceInBytes = 0;
    uint32_t m_freeSpaceInImages = 0;
    QString m_storageDescription;
    QString m_volumeLabel;
};
