/*
 * Tracks a progress value in a range and broadcasts it, with its visibility, as a launcher-entry
 * signal on the session bus whenever a visible value or the visibility changes.
 */
#include "DXDockTileProgress.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

DXDockTileProgress::DXDockTileProgress(double minimum, double maximum)
    : m_minimum(minimum), m_maximum(maximum), m_value(minimum) {}

DXDockTileProgress::~DXDockTileProgress() {
    // Hides the progress on destruction so the icon does not keep showing it.
    if (!m_hidden) {
        m_hidden = true;
        publish();
    }
}

void DXDockTileProgress::setValue(double value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    if (!m_hidden) {
        publish();
    }
}

void DXDockTileProgress::setHidden(bool hidden) {
    if (hidden == m_hidden) {
        return;
    }
    m_hidden = hidden;
    publish();
}

double DXDockTileProgress::fraction() const {
    const double span = m_maximum - m_minimum;
    // Clamped fraction: range 0 to 200 with value 50 gives 0.25, value 250 gives 1; an empty or
    // inverted range gives 0.
    return span <= 0 ? 0.0 : std::clamp((m_value - m_minimum) / span, 0.0, 1.0);
}

void DXDockTileProgress::publish() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is sent.
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/com/framewright/LauncherEntry"),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QString appUri =
        QStringLiteral("application://%1.desktop").arg(QCoreApplication::applicationName().toLower());
    const QVariantMap properties{{QStringLiteral("progress"), fraction()},
                                 {QStringLiteral("progress-visible"), !m_hidden}};
    signal << appUri << properties;
    bus.send(signal);
}
