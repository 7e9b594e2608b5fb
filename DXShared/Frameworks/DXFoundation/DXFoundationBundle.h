#pragma once

namespace platform {
class Bundle;
}

// The foundation library's bundle ("com.draxo.DXFoundation"), registered on first use: every
// call that asks bundles for facts registers it first, so version texts can name its
// revision. (Not at load time: the main bundle takes its identity from the application
// object, which does not exist yet then.)
const platform::Bundle* DXFoundationBundle();
