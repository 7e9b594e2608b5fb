#pragma once

// The assistant library's bundle ("com.draxo.DXAssistant"): its strings tables
// ("DXAssistant", "DXAppStoreFeedbackAssistant"), images and the maker's contact card live
// in the shared resource tree.

#include <QString>

namespace platform {
class Bundle;
}

const platform::Bundle* DXAssistantBundle();

// The text of `key` in the library's table (default "DXAssistant"), else `fallback`.
QString DXAssistantLocalizedString(const QString& key, const QString& fallback,
                                   const QString& table = QStringLiteral("DXAssistant"));
