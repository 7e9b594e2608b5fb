/*
 * Gives the process-wide GL services and the per-context drawing kit. The shared context comes
 * from platform::gl::SharedContext. A refusal that carries a reason goes to
 * reportContextFailure(), which logs every report but lets only the first one reach an alert: the
 * one installed with setFailureAlert(), or else a modal application alert. The once-only flag and
 * the installed alert are process state behind one mutex. Each kit makes its quad renderer and
 * image context on first use, so it must be used while its context is current.
 */
#include "FWTOpenGLContext.h"

#include "Alert.h"
#include "ContextInfo.h"
#include "LocalizedString.h"
#include "SharedContext.h"
#include "SurfaceFormat.h"

#include <QApplication>
#include <QMutex>
#include <QtDebug>

namespace {

// Guards alertShown and installedAlert() together.
QMutex alertLock;
bool alertShown = false; // guarded by alertLock
// A function-local static, so the alert object exists whenever any caller first reaches it,
// whatever the initialisation order of other files.
FWTOpenGLContext::FailureAlert& installedAlert() {
    static FWTOpenGLContext::FailureAlert alert;
    return alert;
}

void showDefaultAlert(const QString& reason) {
    // Without a QApplication no widget alert can run, so the report stays a log line.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    platform::Alert alert;
    alert.setIdentifier(QStringLiteral("FWTOpenGLContextFailure"));
    alert.setAlertStyle(platform::Alert::Style::Critical);
    alert.setMessageText(platform::localizedString(
        QStringLiteral("FWTDocument"), QStringLiteral("No OpenGL Context"),
        QStringLiteral("Pictures cannot be shown: this computer offers no OpenGL 3.3 context.")));
    alert.setInformativeText(reason);
    alert.runModal();
}

} // namespace

platform::gl::SharedContext* FWTOpenGLContext::globalSharedOpenGLContext() {
    if (platform::gl::SharedContext* shared = platform::gl::SharedContext::instance())
        return shared;
    const QString reason = platform::gl::SharedContext::failureReason();
    // An empty reason is not a refusal (no GUI application yet, or not the GUI thread).
    if (!reason.isEmpty())
        reportContextFailure(reason);
    return nullptr;
}

QSurfaceFormat FWTOpenGLContext::basicPixelFormat() { return platform::gl::basicSurfaceFormat(); }

void FWTOpenGLContext::setFailureAlert(FailureAlert alert) {
    QMutexLocker locker(&alertLock);
    installedAlert() = std::move(alert);
}

void FWTOpenGLContext::resetFailureAlertForTesting() {
    QMutexLocker locker(&alertLock);
    alertShown = false;
    installedAlert() = {};
}

void FWTOpenGLContext::reportContextFailure(const QString& reason) {
    FailureAlert alert;
    {
        QMutexLocker locker(&alertLock);
        if (alertShown)
            return;
        // Set before the alert runs, so any later report, including one made while the alert is
        // open, returns at once.
        alertShown = true;
        alert = installedAlert();
    }
    qWarning("Couldn't create desired pixel format... (%s)", qPrintable(reason));
    if (alert)
        alert(reason);
    else
        showDefaultAlert(reason);
}

QString FWTOpenGLContext::rendererNameWithoutEngineSuffix(const QString& renderer) {
    QString name = renderer;
    // Removes every occurrence, not only a trailing one: "X OpenGL Engine" becomes "X".
    name.remove(QStringLiteral(" OpenGL Engine"));
    return name;
}

QString FWTOpenGLContext::usedRendererName() {
    platform::gl::SharedContext* shared = platform::gl::SharedContext::instance();
    if (!shared)
        return {};
    return rendererNameWithoutEngineSuffix(shared->rendererName());
}

bool FWTOpenGLContext::isSoftwareRenderer(const QString& renderer) {
    // Case-insensitive substring tests, so any renderer string containing one of these names
    // counts.
    return renderer.contains(QStringLiteral("llvmpipe"), Qt::CaseInsensitive)
           || renderer.contains(QStringLiteral("softpipe"), Qt::CaseInsensitive)
           || renderer.contains(QStringLiteral("swrast"), Qt::CaseInsensitive)
           || renderer.contains(QStringLiteral("Software Rasterizer"), Qt::CaseInsensitive);
}

FWTOpenGLContext::FWTOpenGLContext() = default;
FWTOpenGLContext::~FWTOpenGLContext() = default;

int FWTOpenGLContext::maxTextureSize() const { return platform::gl::maxRectangleTextureSize(); }

platform::gl::QuadRenderer* FWTOpenGLContext::quadRenderer() {
    if (m_quadRenderer.isInitialized())
        return &m_quadRenderer;
    // A failed initialisation is remembered, so later calls return null at once instead of
    // retrying and warning on every draw.
    if (m_quadRendererFailed)
        return nullptr;
    platform::Error error;
    if (!m_quadRenderer.initialize(&error)) {
        m_quadRendererFailed = true;
        qWarning("FWTOpenGLContext: no quad renderer: %s", qPrintable(error.localizedDescription()));
        return nullptr;
    }
    // Reapplies the stored projection, since setProjection() may have been called before the
    // renderer was initialised.
    m_quadRenderer.setProjection(m_projection);
    return &m_quadRenderer;
}

void FWTOpenGLContext::setProjection(const QMatrix4x4& projection) {
    m_projection = projection;
    m_quadRenderer.setProjection(projection);
}

FWTImageContext& FWTOpenGLContext::coreImageContext() {
    if (!m_imageContext) {
        // An evaluator chosen with setImageEvaluator() wins; otherwise the renderer name of the
        // current context decides.
        const FWTImageContext::Evaluator evaluator =
            m_chosenEvaluator.value_or(FWTImageContext::preferredEvaluator(platform::gl::rendererName()));
        m_imageContext = std::make_unique<FWTImageContext>(evaluator);
    }
    return *m_imageContext;
}

void FWTOpenGLContext::setImageEvaluator(FWTImageContext::Evaluator evaluator) {
    m_chosenEvaluator = evaluator;
    // Dropping the image context, and with it the kept texture, lets the next coreImageContext()
    // rebuild it with the new evaluator; an unchanged choice keeps it.
    if (m_imageContext && m_imageContext->evaluator() != evaluator)
        m_imageContext.reset();
}
