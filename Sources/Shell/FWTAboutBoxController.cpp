/*
 * Builds the about panel once and reuses it, fading it in and out with an opacity animation.
 * loadPanel creates the widgets and keeps guarded pointers to them; openAboutBox centres the panel
 * and fades it in. The event filter closes the panel when it loses activation, and the buttons
 * reach the toggle and website slots through lambdas. Web addresses come from the replaceable
 * onlineAddress and openUrl functions and pass the delegate's web-address check before they are
 * opened.
 */
#include "FWTAboutBoxController.h"

#include "Bundle.h"
#include "DXOnlineDefaults.h"
#include "FWTAppDelegate.h"
#include "InfoPlist.h"
#include "LocalizedString.h"
#include "RichTextReader.h"
#include "Workspace.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString ApplicationTable = QStringLiteral("FWTApplication");

// Returns the view even when the resource is missing or unreadable: the panel then shows an empty
// text and a warning is logged.
QTextBrowser* makeTextView(QWidget* parent, const QString& resource) {
    auto* view = new QTextBrowser(parent);
    view->setFrameShape(QFrame::NoFrame);
    // No background of their own: the panel's shows through.
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    // Links in the texts do not navigate inside the browser.
    view->setOpenLinks(false);
    const QString path = platform::Bundle::mainBundle()->pathForResource(resource, QStringLiteral("rtf"));
    platform::Error error;
    if (path.isEmpty() || !platform::RichTextReader::readFile(path, view->document(), &error)) {
        qWarning("Cannot read %s.rtf: %s", qPrintable(resource), qPrintable(error.localizedDescription()));
    }
    return view;
}

} // namespace

FWTAboutBoxController& FWTAboutBoxController::sharedController() {
    // Deliberately never deleted, so the reference stays valid until the process ends.
    static FWTAboutBoxController* controller = new FWTAboutBoxController; // lives for the run
    return *controller;
}

FWTAboutBoxController::FWTAboutBoxController() {
    // Defaults for the two replaceable functions; tests can assign their own after construction.
    onlineAddress = [](const QString& key) { return DXOnlineDefaults::sharedOnlineDefaults().URLForKey(key); };
    openUrl = [](const QUrl& url) { return platform::Workspace::openUrl(url); };
}

bool FWTAboutBoxController::loadPanel() {
    // Counts each time the panel is built. While the panel lives it is built only once, because
    // openAboutBox checks m_panel first.
    ++m_loadCount;
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("AboutPanel"));
    // The panel is hidden rather than deleted on close, so the guarded pointers stay valid and the
    // next open reuses it.
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setWindowTitle(platform::localizedString(ApplicationTable, QStringLiteral("About Framewright"),
                                                    QStringLiteral("About Framewright")));
    auto* layout = new QVBoxLayout(panel);
    auto* name = new QLabel(QApplication::applicationName(), panel);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    m_versionField = new QLabel(InfoPlist::versionString(), panel);
    m_versionField->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_versionField);
    m_aboutView = makeTextView(panel, QStringLiteral("AboutText"));
    m_creditsView = makeTextView(panel, QStringLiteral("AboutCredits"));
    layout->addWidget(m_aboutView, 1);
    layout->addWidget(m_creditsView, 1);

    auto* buttons = new QHBoxLayout;
    auto* maker = new QPushButton(
        platform::localizedString(ApplicationTable, QStringLiteral("Draxo Website"), QStringLiteral("Draxo Website")),
        panel);
    auto* product = new QPushButton(platform::localizedString(ApplicationTable, QStringLiteral("Framewright Website"),
                                                              QStringLiteral("Framewright Website")),
                                    panel);
    m_creditsButton = new QPushButton(
        platform::localizedString(ApplicationTable, QStringLiteral("Credits"), QStringLiteral("Credits")), panel);
    // The recessed look: flat until pressed.
    m_creditsButton->setFlat(true);
    m_creditsButton->setCheckable(false);
    for (QPushButton* button : {maker, product}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(maker);
    buttons->addWidget(product);
    buttons->addStretch(1);
    buttons->addWidget(m_creditsButton);
    layout->addLayout(buttons);
    // The lambdas pass an empty QVariant as the sender, which the slots ignore.
    connect(maker, &QPushButton::clicked, this, [this] { lauchDraxoWebsite(QVariant()); });
    connect(product, &QPushButton::clicked, this, [this] { lauchApplicationWebsite(QVariant()); });
    connect(m_creditsButton, &QPushButton::clicked, this, [this] { toggleCredits(QVariant()); });
    panel->resize(460, 420);
    // The filter watches the panel for WindowDeactivate events.
    panel->installEventFilter(this);
    m_panel = panel;
    // Every newly built panel starts on the about text, whatever m_credits held before.
    setCredits(false);
    return true;
}

void FWTAboutBoxController::openAboutBox(const QVariant&) {
    // m_panel is a QPointer, so a panel destroyed elsewhere reads as null and is rebuilt here.
    if (!m_panel && !loadPanel()) {
        qWarning("Cannot load nib %s", "AboutPanel");
        return;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_panel->frameGeometry();
        // Centres the whole frame, title bar included, on the primary screen's usable area.
        frame.moveCenter(screen->availableGeometry().center());
        m_panel->move(frame.topLeft());
    }
    // Opacity starts at 0 before show() so the panel does not flash at full opacity before the
    // fade begins.
    m_panel->setWindowOpacity(0.0);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    fade(true);
}

void FWTAboutBoxController::closeAboutBox(const QVariant&) {
    if (m_panel && m_panel->isVisible()) {
        fade(false);
    }
}

// The animation starts from the current opacity, so a fade that reverses one still running
// continues from where it is. Being parented to the panel, it goes away with the panel;
// DeleteWhenStopped frees it once it ends.
void FWTAboutBoxController::fade(bool in) {
    auto* animation = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    animation->setDuration(FadeMilliseconds);
    animation->setStartValue(m_panel->windowOpacity());
    animation->setEndValue(in ? 1.0 : 0.0);
    if (!in) {
        // Hiding waits until the fade-out has finished; the widget stays shown at zero opacity
        // until then.
        connect(animation, &QPropertyAnimation::finished, m_panel, &QWidget::hide);
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FWTAboutBoxController::eventFilter(QObject* watched, QEvent* event) {
    // Another window became active: the panel goes.
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate) {
        closeAboutBox(QVariant());
    }
    // The event is always passed on; the filter only observes it.
    return QObject::eventFilter(watched, event);
}

void FWTAboutBoxController::setCredits(bool credits) {
    m_credits = credits;
    qInfo("setCredits");
    qInfo(credits ? "is credits" : "is about");
    // Before loadPanel the flag is stored but there are no views to switch yet.
    if (m_aboutView && m_creditsView) {
        m_creditsView->setVisible(credits);
        m_aboutView->setVisible(!credits);
    }
}

void FWTAboutBoxController::toggleCredits(const QVariant&) { setCredits(!m_credits); }

void FWTAboutBoxController::openAddressForKey(const QString& key) {
    // With no address function the URL is empty, and the web-address check rejects it.
    const QUrl url = onlineAddress ? onlineAddress(key) : QUrl();
    // The online defaults arrive over plain http: only web addresses are opened.
    if (FWTAppDelegate::isOpenableOnlineAddress(url) && openUrl) {
        openUrl(url);
    }
}

void FWTAboutBoxController::lauchDraxoWebsite(const QVariant&) { openAddressForKey(DXDraxoURLKey); }

void FWTAboutBoxController::lauchApplicationWebsite(const QVariant&) { openAddressForKey(DXProductURLKey); }
