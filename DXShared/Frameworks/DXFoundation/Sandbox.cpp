/*
 * Reports sandboxing solely from whether the container environment variable is set.
 */
#include "Sandbox.h"

#include <QtGlobal>

namespace Sandbox {

bool runningInSandbox() { return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"); }

} // namespace Sandbox
