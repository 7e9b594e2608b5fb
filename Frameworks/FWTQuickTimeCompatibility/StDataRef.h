#pragma once

// A scoped data reference to a file: the full path the toolbox opens, with its reference
// type ('alis'); empty (type 0) when made without a path.

#include "FourCC.h"

#include <QString>

class StDataRef {
public:
    explicit StDataRef(const QString& path = {});
    StDataRef(const StDataRef&) = delete;
    StDataRef& operator=(const StDataRef&) = delete;

    const QString& GetDataRef() const { return m_dataRef; }
    moviekit::FourCC GetType() const { return m_type; }
    operator const QString&() const { return m_dataRef; }
    operator moviekit::FourCC() const { return m_type; }

private:
    QString m_dataRef;
    moviekit::FourCC m_type = 0;
};
