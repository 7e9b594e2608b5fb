/*
 * Runs a dataset's parse over its bytes and turns any std::exception into a false result and one
 * console line.
 */
#include "DXPTPDataWrapper.h"

#include "DXPTPConsole.h"
#include "DXPTPResponse.h"

#include <stdexcept>
#include <typeinfo>

DXPTPDataWrapper::~DXPTPDataWrapper() = default;

QString DXPTPDataWrapper::summaryString() const {
    // A base dataset has no fields, so it reports only its byte count.
    return QStringLiteral("<DXPTPDataWrapper: %1 bytes>").arg(m_wrapperData.size());
}

bool DXPTPDataWrapper::parseInto(DXPTPDataWrapper& wrapper, const QByteArray& data) {
    // Stored before parse() because parse() reads its fields through wrapperData().
    wrapper.m_wrapperData = data;
    try {
        wrapper.parse();
    } catch (const std::exception& failure) {
        DXPTPConsoleLog(
            QStringLiteral("Exception while creating DataWrapper: %1").arg(QString::fromUtf8(failure.what())));
        return false;
    }
    return true;
}

QByteArray DXPTPDataWrapper::responseData(const DXPTPResponse& response) { return response.inData(); }
