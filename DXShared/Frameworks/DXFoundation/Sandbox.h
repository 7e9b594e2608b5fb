#pragma once

namespace Sandbox {

// True when the process environment holds "APP_SANDBOX_CONTAINER_ID".
bool runningInSandbox();

} // namespace Sandbox
