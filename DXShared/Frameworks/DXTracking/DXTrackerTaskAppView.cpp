/*
 * Builds screen-view tasks from a name or from saved data, and gives their saved and sent forms.
 */
#include "DXTrackerTaskAppView.h"

#include "DXTrackerConstants.h"

std::unique_ptr<DXTrackerTaskAppView> DXTrackerTaskAppView::taskWithScreenName(const QString& screenName) {
    return std::unique_ptr<DXTrackerTaskAppView>(new DXTrackerTaskAppView(screenName));
}

std::unique_ptr<DXTrackerTaskAppView> DXTrackerTaskAppView::taskWithData(const QVariantMap& data) {
    const QVariant name = data.value(kDXTrackerTaskAppViewScreenName);
    // Saved data with a missing or non-string screen name yields null, which taskFromDictionary
    // logs and the loader skips.
    if (name.typeId() != QMetaType::QString) {
        return nullptr;
    }
    return taskWithScreenName(name.toString());
}

QVariantMap DXTrackerTaskAppView::data() const { return {{kDXTrackerTaskAppViewScreenName, m_screenName}}; }

DXTrackerParameters DXTrackerTaskAppView::POSTParameter() const {
    return {{QStringLiteral("t"), QStringLiteral("appview")}, {QStringLiteral("cd"), m_screenName}};
}
