/*
 * Builds alerts on platform::Alert from a message text, up to three button titles and an
 * informative text. It also maps the integer style constants onto the platform's style enum.
 * Buttons are added in default, alternate, other order, so a skipped title moves the later ones
 * forward.
 */
#include "DXAlert.h"

DXAlert::DXAlert(QObject* parent) : platform::Alert(parent) {}

DXAlert* DXAlert::alertWithMessageText(const QString& messageText, const QString& defaultButton,
                                       const QString& alternateButton, const QString& otherButton,
                                       const QString& informativeText, QObject* parent) {
    auto* alert = new DXAlert(parent);
    alert->setMessageText(messageText);
    alert->setInformativeText(informativeText);
    // Empty titles are skipped, so later buttons move up: with the alternate title empty, "Let me
    // try" becomes the second button and runModal answers 1001 for it, as the test checks.
    for (const QString& title : {defaultButton, alternateButton, otherButton}) {
        if (!title.isEmpty()) {
            alert->addButton(title);
        }
    }
    return alert;
}

void DXAlert::setAlertStyle(int style) {
    switch (style) {
    case CriticalAlertStyle:
        platform::Alert::setAlertStyle(platform::Alert::Style::Critical);
        break;
    case InformationalAlertStyle:
        platform::Alert::setAlertStyle(platform::Alert::Style::Informational);
        break;
    // Any value other than 1 or 2 gives Warning, including WarningAlertStyle (0) and out-of-range
    // numbers.
    default:
        platform::Alert::setAlertStyle(platform::Alert::Style::Warning);
        break;
    }
}
