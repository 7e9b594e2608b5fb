/*
 * Sends four requests one after another and logs each one that fails without stopping; the error
 * argument is never written and the result is always true.
 */
#include "DXPTPSequenceCanonCleanup.h"

#include "DXLog.h"
#include "DXPTPCanonRequest.h"
#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonCleanup::executeWithDevice(platform::PtpTransport* device, platform::Error*) {
    struct Step {
        DXPTPRequest request;
        // The source line of each step goes into its log entry, so a failure can be traced to one
        // request.
        int line;
    };
    const Step steps[] = {
        {DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(
             DXPTPCanonRequest::devicePropertyExDataWithValue(0, 0xD1B0)),
         __LINE__},
        {DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(
             DXPTPCanonRequest::devicePropertyExDataWithValue(2, 0xD11C)),
         __LINE__},
        {DXPTPCanonRequest::requestCanonSetEventMode(0), __LINE__},
        {DXPTPCanonRequest::requestCanonSetRemoteMode(0), __LINE__},
    };
    for (const Step& step : steps) {
        platform::Error stepFailure;
        // A fresh stepFailure for each step keeps an earlier error out of the log; logging happens
        // only when sDomainLevel[127] is above zero.
        if (!runStep(step.request, device, &stepFailure) && sDomainLevel[127] > 0) {
            DXLog(QStringLiteral("%s:%d Error: %@"), "-[DXPTPSequenceCanonCleanup executeWithDevice:error:]", step.line,
                  stepFailure.localizedDescription());
        }
    }
    return Result(true);
}
