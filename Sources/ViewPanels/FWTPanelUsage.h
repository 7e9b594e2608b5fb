#pragma once
// The usage events the view panels record ("Blinking", "OnionSkinning", "Added", ...). They
// go to the shared tracker; tests may watch them instead.
#include <QString>

#include <functional>

namespace FWTPanelUsage {

void trackEvent(const QString& category, const QString& label);
// Replaces the tracker (null: back to the tracker).
void setRecorder(std::function<void(const QString& category, const QString& label)> recorder);

} // namespace FWTPanelUsage
