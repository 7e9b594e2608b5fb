#include "FWTFCPInterchangeXML.h"

#include "DXLog.h"
#include "MD5Extensions.h"

#include "Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace {

// libxml2 reports through a generic handler; its lines go to our log as errors.
void logXMLError(const QString& description) { DXLog(QStringLiteral("error: %@"), description); }

void collectStructuredError(void*, const xmlError* error) {
    if (error && error->message)
        logXMLError(QString::fromUtf8(error->message).trimmed());
}

} // namespace

void FWTFCPInterchangeXML::DocumentFree::operator()(_xmlDoc* document) const { xmlFreeDoc(document); }

FWTFCPInterchangeXML::FWTFCPInterchangeXML()
    : FWTFCPInterchangeXML(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("FWT2FCPInterchangeDocument"),
                                                                           QStringLiteral("fcpxml"))) {}

FWTFCPInterchangeXML::FWTFCPInterchangeXML(const QString& templatePath)
    : m_document(createXMLFactoryDocument(templatePath)) {}

FWTFCPInterchangeXML::~FWTFCPInterchangeXML() = default;

QString FWTFCPInterchangeXML::fileNameForMovieFile(const QString& fileName, const QString& folder) {
    return QDir(folder).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".fcpxml"));
}

QString FWTFCPInterchangeXML::clipUUIDForMovieFile(const QString& path) { return MD5Extensions::md5(path); }

_xmlDoc* FWTFCPInterchangeXML::createXMLFactoryDocument(const QString& path) {
    if (path.isEmpty()) {
        DXLog(QStringLiteral("Can't create an Path from file %@."), QStringLiteral("(null)"));
        return nullptr;
    }
    if (!QFileInfo(path).isFile()) {
        DXLog(QStringLiteral("Can't create an URL from file %@."), path);
        return nullptr;
    }
    xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(&collectStructuredError));
    const QByteArray file = QFile::encodeName(path);
    // The template is ours; still nothing is fetched from the network while reading it.
    xmlDocPtr document = xmlReadFile(file.constData(), "UTF-8", XML_PARSE_NONET);
    if (!document) // the tidy road: what a lenient parser can recover
        document = xmlReadFile(file.constData(), "UTF-8", XML_PARSE_NONET | XML_PARSE_RECOVER);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return document;
}

void FWTFCPInterchangeXML::setMovieName(const QString& name) {
    setValue(name, QStringLiteral("/fcpxml/project/attribute::name"));
    setValue(name, QStringLiteral("/fcpxml/project/clip/attribute::name"));
}

void FWTFCPInterchangeXML::setMovieURL(const QUrl& url) {
    setValue(url.toString(QUrl::FullyEncoded), QStringLiteral("/fcpxml/project/resources/asset/attribute::src"));
}

void FWTFCPInterchangeXML::setMovieDuration(unsigned frameCount, int timebase) {
    const QString duration = QStringLiteral("%1/%2s").arg(frameCount).arg(timebase);
    setValue(duration, QStringLiteral("/fcpxml/project/clip/attribute::duration"));
    setValue(duration, QStringLiteral("/fcpxml/project/clip/video/attribute::duration"));
}

void FWTFCPInterchangeXML::setValue(const QVariant& value, const QString& nodePath) {
    if (nodePath.isEmpty())
        return;
    xmlNodePtr node = nullptr;
    int found = 0;
    if (m_document) {
        xmlXPathContextPtr context = xmlXPathNewContext(m_document.get());
        const QByteArray expression = nodePath.toUtf8();
        xmlXPathObjectPtr result =
            context ? xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context)
                    : nullptr;
        if (!result)
            logXMLError(QStringLiteral("The path %1 cannot be evaluated.").arg(nodePath));
        else if (result->nodesetval)
            found = result->nodesetval->nodeNr;
        if (found == 1)
            node = result->nodesetval->nodeTab[0];
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
    }
    if (!node) {
        DXLog(QStringLiteral("Error in XMLStructure %s"), "-[FWTFCPInterchangeXML setValue:forNodePath:]");
        return;
    }
    const QByteArray text = value.isNull() ? QByteArray("") : value.toString().toUtf8();
    const auto* content = reinterpret_cast<const xmlChar*>(text.constData());
    if (node->type == XML_ATTRIBUTE_NODE && node->parent) {
        // Set as a literal value: "&" and "<" in a name are escaped on output, never parsed.
        xmlSetNsProp(node->parent, node->ns, node->name, content);
    } else {
        xmlChar* escaped = xmlEncodeSpecialChars(m_document.get(), content);
        xmlNodeSetContent(node, escaped);
        xmlFree(escaped);
    }
}

QByteArray FWTFCPInterchangeXML::xmlData() const {
    if (!m_document)
        return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(m_document.get(), &buffer, &size, "UTF-8");
    QByteArray data(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return data;
}

bool FWTFCPInterchangeXML::writeToFile(const QString& path) {
    if (!m_document)
        return false;
    // Written beside the target under a private name and renamed over it: a reader never
    // sees half a file, and a file planted at the path is replaced, not written through.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logXMLError(file.errorString());
        return false;
    }
    const QByteArray data = xmlData();
    if (file.write(data) != data.size() || !file.commit()) {
        logXMLError(file.errorString());
        return false;
    }
    return true;
}
