#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace platform {

class CameraFolder;
class PtpTransport;

// A file or folder on a camera, as the still-camera code sees it whatever reached it (the
// PTP library wraps object infos in these). The kind of content takes the place of a type
// identifier.
class CameraItem {
public:
    enum class Kind { Folder, Image, Movie, Audio, Data };

    virtual ~CameraItem();

    virtual PtpTransport* device() const = 0;
    virtual CameraFolder* parentFolder() const = 0;
    virtual QString name() const = 0;
    virtual Kind kind() const = 0;
    virtual QString fileSystemPath() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isRaw() const = 0;
    virtual bool isInTemporaryStore() const = 0;
    virtual QDateTime creationDate() const = 0;
    virtual QDateTime modificationDate() const = 0;
    // Encoded thumbnail pictures; empty when the camera offers none.
    virtual QByteArray thumbnailIfAvailable() const = 0;
    virtual QByteArray largeThumbnailIfAvailable() const = 0;
    virtual QVariantMap metadataIfAvailable() const = 0;
    virtual bool wasAddedAfterContentCatalogCompleted() const = 0;

    // Free for the owner's use.
    const QVariantMap& userData() const { return m_userData; }
    void setUserData(const QVariantMap& userData) { m_userData = userData; }

private:
    QVariantMap m_userData;
};

} // namespace platform
