/*
 * Fills the data reference from an absolute path: a null path leaves it empty quietly, and an
 * empty or relative one logs -50.
 */
#include "StDataRef.h"

#include "DXLog.h"

#include <QFileInfo>

StDataRef::StDataRef(const QString& path) {
    if (path.isNull())
        return;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute()) {
        DXLogError(-50, "QTNewDataReferenceFromFullPathCFString", __FILE__, __LINE__);
        return;
    }
    m_dataRef = info.absoluteFilePath();
    m_type = moviekit::fourCC("alis");
}
