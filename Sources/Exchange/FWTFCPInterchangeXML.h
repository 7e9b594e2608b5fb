#pragma once
// A Final Cut interchange file that names the project file as one clip, made from the
// template "FWT2FCPInterchangeDocument.fcpxml" of the resources: the project and clip names,
// the asset's source URL and the two durations are set by XPath, each path matching exactly
// one node (otherwise nothing changes and the structure error is logged). The file is
// written whole or not at all.
#include "FWTExchangeParts.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

struct _xmlDoc;

class FWTFCPInterchangeXML : public FWTFCPInterchangeXMLInterface {
public:
    // Loaded with the template of the resources, or with the one at `templatePath`.
    FWTFCPInterchangeXML();
    explicit FWTFCPInterchangeXML(const QString& templatePath);
    ~FWTFCPInterchangeXML() override;

    // The folder's path of the file name without its extension, plus "fcpxml".
    static QString fileNameForMovieFile(const QString& fileName, const QString& folder);
    // MD5 of the path, 32 lower-case hexadecimal digits.
    static QString clipUUIDForMovieFile(const QString& path);

    void setMovieName(const QString& name) override;
    void setMovieURL(const QUrl& url) override;
    // "<frames>/<rate>s" on the clip and its video.
    void setMovieDuration(unsigned frameCount, int timebase) override;
    // A null value writes an empty attribute.
    void setValue(const QVariant& value, const QString& nodePath);
    bool writeToFile(const QString& path) override;

    bool hasDocument() const { return m_document != nullptr; }
    // The document as UTF-8 XML.
    QByteArray xmlData() const;

private:
    static _xmlDoc* createXMLFactoryDocument(const QString& path);

    struct DocumentFree {
        void operator()(_xmlDoc* document) const;
    };
    std::unique_ptr<_xmlDoc, DocumentFree> m_document;
};
