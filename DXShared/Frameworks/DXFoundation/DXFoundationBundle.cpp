/*
 * Registers the foundation library's bundle with its identifier, path and name on first use.
 */
#include "DXFoundationBundle.h"

#include "Bundle.h"
#include "InfoPlist.h"

const platform::Bundle* DXFoundationBundle() {
    // A function-local static, so registration runs once, even under concurrent first calls, and
    // later calls return the same pointer.
    static const platform::Bundle* bundle =
        platform::Bundle::registerBundle(kDXFoundationBundleIdentifier, QStringLiteral("Frameworks/DXFoundation"),
                                         {{QStringLiteral("CFBundleIdentifier"), kDXFoundationBundleIdentifier},
                                          {QStringLiteral("CFBundleName"), QStringLiteral("DXFoundation")}});
    return bundle;
}
