/*
 * Builds the default hooks of the shared capture services. The one process-wide set lives in a
 * function-local static, which the program and tests overwrite field by field or reset to the
 * defaults.
 */
#include "FWTCaptureServices.h"

#include "Alert.h"
#include "Bundle.h"
#include "DXLog.h"
#include "DXTracker.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Sound effects are made once per name and reused: loading a WAV on each shot would cost
// more than the shot.
void playNamedSound(const QString& name) {
    if (name.isEmpty())
        return;
    // Keyed by sound name. A QPointer lets an effect deleted elsewhere read as null, so it is made
    // again.
    static QHash<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect>& effect = effects[name];
    if (!effect) {
        const QString path =
            platform::Bundle::mainBundle()->pathForResource(name, QStringLiteral("wav"), QStringLiteral("Sounds"));
        // A missing resource is logged but not cached, so every later call for that name looks it
        // up again.
        if (path.isEmpty()) {
            DXLog("Sound %@ not found", name);
            return;
        }
        // Parented to the application object, which owns it from here on.
        effect = new QSoundEffect(qApp);
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->play();
}

} // namespace

FWTCaptureServices FWTCaptureServices::defaults() {
    FWTCaptureServices s;
    s.playSound = playNamedSound;
    s.beep = [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) // a program without a GUI stays silent
            QApplication::beep();
    };
    s.presentError = [](const platform::Error& error, QWidget* window) {
        platform::Alert::presentError(error, window);
    };
    // These do nothing until replaced; callers still test them for emptiness before calling.
    s.pauseListening = [] {};
    s.resumeListening = [] {};
    s.trackEvent = [](const QString& category, const QString& label) {
        DXTracker::sharedTracker().trackEvent(category, label);
    };
    return s;
}

FWTCaptureServices& FWTCaptureServices::shared() {
    static FWTCaptureServices services = defaults();
    return services;
}

void FWTCaptureServices::resetForTesting() { shared() = defaults(); }
