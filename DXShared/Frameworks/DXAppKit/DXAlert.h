#pragma once

#include "Alert.h"

#include <QString>

// The maker's alert: an Alert made from a title, up to three button titles and an
// informative text. Buttons answer 1000 (default), 1001 (alternate) and 1002 (other).
class DXAlert : public platform::Alert {
    Q_OBJECT
public:
    enum AlertStyle { WarningAlertStyle = 0, InformationalAlertStyle = 1, CriticalAlertStyle = 2 };

    // Null or empty button titles are left out; without any, the alert has "OK". The
    // informative text is used as given (callers format it first).
    static DXAlert* alertWithMessageText(const QString& messageText, const QString& defaultButton,
                                         const QString& alternateButton, const QString& otherButton,
                                         const QString& informativeText, QObject* parent = nullptr);

    explicit DXAlert(QObject* parent = nullptr);

    void setAlertStyle(int style);
    using platform::Alert::setAlertStyle;
};
