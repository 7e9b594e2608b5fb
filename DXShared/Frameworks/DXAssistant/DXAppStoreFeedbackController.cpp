/*
 * Decides whether to show a window that invites the user to send feedback, visit a forum or write
 * a review, then shows it and records the choice in user defaults. The choice is also reported
 * through an optional one-shot completion handler. Environment bundles the defaults, launch
 * counter, clock and version source, so the show rules can be run against fixed values. On
 * construction the controller may fetch the review link from an online service. A valid reply
 * replaces m_appStoreURL; otherwise the built-in address stays. The enforce flags last for a
 * single triggerFeedback call.
 */
#include "DXAppStoreFeedbackController.h"

#include "DXAssistantBundle.h"
#include "DXAssistantSession.h"
#include "DXAssistantURLOpener.h"
#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "DXLaunchCounter.h"
#include "DXLog.h"
#include "DXOnlineDefaults.h"
#include "InfoPlist.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Looks the key up in this window's string table, falling back to the given English text.
QString localized(const QString& key, const QString& fallback) {
    return DXAssistantLocalizedString(key, fallback, QStringLiteral("DXAppStoreFeedbackAssistant"));
}

// Replaces every "%1$@" with the name; a format without that marker comes back unchanged.
QString withName(QString format, const QString& name) { return format.replace(QStringLiteral("%1$@"), name); }

QLabel* makeText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

// The window shows only when all of the following hold. It is not suppressed. There are at least
// four launch dates. It was never closed, or closed more than 86400 s (one day) ago. The date at
// index 2 is at most 432000 s (five days) before now. The bundle version is above the last one
// stored.
bool DXAppStoreFeedbackController::rulesAllowShowing(const RuleInput& input) {
    if (input.suppressed)
        return false;
    if (input.launchDates.size() < 4)
        return false;
    // The comparison uses <=, so exactly one day after closing still blocks: a close 86400 s ago
    // returns false.
    if (input.closed.isValid() && input.closed.secsTo(input.now) <= 86400)
        return false;
    if (input.launchDates.at(2).secsTo(input.now) > 432000)
        return false;
    // The bundle version is narrowed to float before the comparison. With 120 stored, version 120
    // does not show and 121 does.
    return static_cast<float>(input.bundleVersion) > input.versionChecked;
}

// Uses the real user defaults, the shared launch counter, the current UTC time and the bundle
// version from the Info.plist.
DXAppStoreFeedbackController::Environment DXAppStoreFeedbackController::Environment::standard() {
    Environment env;
    env.defaults = &platform::UserDefaults::standardUserDefaults();
    env.launchCounter = &DXLaunchCounter::defaultController();
    env.clock = [] { return QDateTime::currentDateTimeUtc(); };
    env.bundleVersion = [] { return static_cast<double>(InfoPlist::bundleVersionAsNumber()); };
    return env;
}

DXAppStoreFeedbackController::DXAppStoreFeedbackController() : DXAppStoreFeedbackController(Environment::standard()) {}

DXAppStoreFeedbackController::DXAppStoreFeedbackController(Environment environment)
    : m_env(std::move(environment)), m_appStoreURL(QStringLiteral(FW_REVIEW_PAGE_URL)) {
    if (m_env.loadAppStoreURL) {
        // The fetch goes to the address in the online value under DXAppStoreXMLURLKey;
        // loadAppStoreURL ignores addresses that are invalid or not https.
        loadAppStoreURL(QUrl(DXAssistantSession::onlineValue(DXAppStoreXMLURLKey).toString()));
    }
}

DXAppStoreFeedbackController::~DXAppStoreFeedbackController() {
    // Removes the event filter before m_window is destroyed along with the other members.
    if (m_window)
        m_window->removeEventFilter(this);
}

void DXAppStoreFeedbackController::resetProperties() {
    m_enforce = false;
    m_enforceCrashReport = false;
    m_checkForCrashesOnly = false;
}

// Enforced windows skip the rules, and the result is true only when the rules showed the window.
// An enforced show therefore returns false, and no completion handler is kept for it.
bool DXAppStoreFeedbackController::triggerFeedback(QObject*) {
    bool shown = false;
    if (m_enforce) {
        showFeedbackWindow();
    } else if (m_enforceCrashReport) {
        showCrashReportWindow();
    } else {
        RuleInput input;
        input.suppressed = m_env.defaults->boolForKey(DXAppStoreFeedbackSuppressAssistantKey);
        input.launchDates = m_env.launchCounter->launchDates();
        input.closed = m_env.defaults->objectForKey(DXAppStoreFeedbackAssistantClosedKey).toDateTime();
        input.bundleVersion = m_env.bundleVersion();
        input.versionChecked = m_env.defaults->doubleForKey(DXAppStoreFeedbackVersionCheckedKey);
        input.now = m_env.clock();
        if (rulesAllowShowing(input)) {
            showFeedbackWindow();
            shown = true;
        }
    }
    // Runs on every path, so the enforce flags apply to this one call only.
    resetProperties();
    return shown;
}

bool DXAppStoreFeedbackController::triggerWithCompletionHandler(std::function<void(int)> handler) {
    const bool shown = triggerFeedback(this);
    // The handler is kept only when the window was shown; otherwise it is dropped and never
    // called. A new handler replaces any pending one.
    if (shown && handler)
        m_completionHandler = std::move(handler);
    return shown;
}

void DXAppStoreFeedbackController::handleCompletionHandler(int code) {
    if (!m_completionHandler)
        return;
    // The handler is moved out and cleared before it is called, so each one runs at most once and
    // a handler that triggers again can store a new one.
    auto handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    handler(code);
}

void DXAppStoreFeedbackController::loadWindow() {
    // The window is built once and reused for later shows.
    if (m_window)
        return;
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("DXAppStoreFeedbackController"));
    // Lets eventFilter turn a title-bar close into the Close button's action.
    m_window->installEventFilter(this);
    auto* outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new DXGradientView(m_window.get());
    outer->addWidget(m_background);
    auto* layout = new QVBoxLayout(m_background);
    layout->setContentsMargins(28, 22, 28, 18);
    layout->setSpacing(14);
    m_title = new DXEmbossedTextField(m_background);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);
    // Builds one text-and-button row; the text takes the spare width. The rows are added upper,
    // middle, lower, in call order.
    auto row = [&](QLabel*& text, QPushButton*& button) {
        auto* line = new QHBoxLayout;
        text = makeText(m_background);
        button = new QPushButton(m_background);
        button->setMinimumWidth(150);
        line->addWidget(text, 1);
        line->addWidget(button, 0, Qt::AlignVCenter);
        layout->addLayout(line);
    };
    row(m_upperText, m_upperButton);
    row(m_middleText, m_middleButton);
    row(m_lowerText, m_lowerButton);
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    m_reminderCheckBox = new QCheckBox(m_background);
    m_closeButton = new QPushButton(m_background);
    bottom->addWidget(m_reminderCheckBox);
    bottom->addStretch(1);
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);

    connect(m_middleButton, &QPushButton::clicked, this, &DXAppStoreFeedbackController::forumButtonClicked);
    connect(m_lowerButton, &QPushButton::clicked, this, &DXAppStoreFeedbackController::appStoreButtonClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &DXAppStoreFeedbackController::closeButtonClicked);
    // Decides at click time from the variant of the latest show.
    connect(m_upperButton, &QPushButton::clicked, this, [this] {
        if (m_variant == Variant::CrashReport)
            feedbackButtonClickedCrashReport();
        else
            feedbackButtonClicked();
    });
    // The check box is the user's "Don't remind me again": the rules read the default.
    connect(m_reminderCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { m_env.defaults->setBool(on, DXAppStoreFeedbackSuppressAssistantKey); });
}

void DXAppStoreFeedbackController::show(Variant variant) {
    loadWindow();
    m_variant = variant;
    const QString appName = InfoPlist::localizedBundleName();
    const QString product = InfoPlist::fullProductName();
    const bool normal = variant == Variant::Normal;
    // The crash-report variant is shorter because only the upper row is visible.
    m_window->setFixedSize(620, normal ? 434 : 324);
    // Both stops are fully transparent, so the gradient view paints nothing visible.
    m_background->setGradient({{0.0, QColor(255, 255, 255, 0)}, {1.0, QColor(255, 255, 255, 0)}});
    m_title->setText(
        localized(QStringLiteral("DXAppStoreFeedbackDialogTitle"), QStringLiteral("Your Opinion Matters!")));
    m_reminderCheckBox->setText(
        localized(QStringLiteral("DXAppStoreFeedbackReminderCheckboxTitle"), QStringLiteral("Don't remind me again")));
    {
        // The blocker stops the toggled handler from writing the value it has just read back into
        // the defaults.
        const QSignalBlocker block(m_reminderCheckBox);
        m_reminderCheckBox->setChecked(m_env.defaults->boolForKey(DXAppStoreFeedbackSuppressAssistantKey));
    }
    m_closeButton->setText(localized(QStringLiteral("CloseButton"), QStringLiteral("Close")));
    if (normal) {
        m_window->setWindowTitle(withName(
            localized(QStringLiteral("DXAppStoreFeedbackWindowTitle"), QStringLiteral("Do you like %1$@?")), appName));
        m_upperText->setText(withName(
            localized(QStringLiteral("DXAppStoreFeedbackUpperText"),
                      QStringLiteral(
                          "Are you missing something in %1$@? Do you need help or do you have issues using it? Use the "
                          "built-in feedback assistant to get in touch with us.")),
            appName));
        m_upperButton->setText(localized(QStringLiteral("DXAppStoreFeedbackUpperButton"), QStringLiteral("Feedback…")));
        // The middle and lower texts insert the full product name, not the app name.
        m_middleText->setText(withName(
            localized(
                QStringLiteral("DXAppStoreFeedbackMiddleText"),
                QStringLiteral("Check out the Draxo Software Forum, where you can meet with peers, get inspired, ask "
                               "questions and post your comments.")),
            product));
        m_middleButton->setText(localized(QStringLiteral("AppStoreFeedbackMiddleButton"), QStringLiteral("Forum…")));
        m_lowerText->setText(withName(
            localized(QStringLiteral("DXAppStoreFeedbackLowerText"),
                      QStringLiteral(
                          "If you enjoy using %1$@, both we, the Draxo Software team, and your fellow customers would "
                          "greatly appreciate your review!")),
            product));
        m_lowerButton->setText(localized(QStringLiteral("DXAppStoreFeedbackLowerButton"), QStringLiteral("Review…")));
    } else {
        m_window->setWindowTitle(withName(localized(QStringLiteral("DXAppStoreFeedbackCrashReportWindowTitle"),
                                                    QStringLiteral("Help Us Improve %1$@!")),
                                          appName));
        m_upperText->setText(withName(
            localized(
                QStringLiteral("DXAppStoreFeedbackCrashUpperText"),
                QStringLiteral(
                    "Are you having issues with using %1$@? We are here to support you! If %1$@ crashes or doesn't "
                    "behave as you expect, use the built-in feedback assistant to get in touch with us.")),
            appName));
        m_upperButton->setText(
            localized(QStringLiteral("DXAppStoreFeedbackCrashUpperButton"), QStringLiteral("Feedback…")));
    }
    // The crash-report variant hides the middle and lower rows; any text left in them from an
    // earlier normal show stays hidden.
    for (QWidget* w : {static_cast<QWidget*>(m_middleText), static_cast<QWidget*>(m_middleButton),
                       static_cast<QWidget*>(m_lowerText), static_cast<QWidget*>(m_lowerButton)}) {
        w->setVisible(normal);
    }
    m_window->show();
    // raise and activate bring an already open window to the front when it is shown again.
    m_window->raise();
    m_window->activateWindow();
}

void DXAppStoreFeedbackController::showFeedbackWindow() { show(Variant::Normal); }

void DXAppStoreFeedbackController::showCrashReportWindow() { show(Variant::CrashReport); }

void DXAppStoreFeedbackController::storeVersion() {
    // Storing the current version makes the version rule fail until the bundle version rises.
    m_env.defaults->setDouble(m_env.bundleVersion(), DXAppStoreFeedbackVersionCheckedKey);
}

void DXAppStoreFeedbackController::orderOut() {
    if (!m_window)
        return;
    // While this flag is set, eventFilter lets a Close event pass instead of treating it as the
    // Close button.
    m_closingByButton = true;
    m_window->hide();
    m_closingByButton = false;
}

void DXAppStoreFeedbackController::draxoLogoClicked() {
    DXAssistantURLOpener::open(QUrl(DXAssistantSession::onlineValue(DXDraxoURLKey).toString()));
}

void DXAppStoreFeedbackController::feedbackButtonClicked() {
    storeVersion();
    orderOut();
    // The feedback buttons report 2; forum, review and Close report 1. The notification is posted
    // after the handler has run.
    handleCompletionHandler(2);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        DXAppStoreFeedbackShowFeedbackAssistantNotification, this);
}

void DXAppStoreFeedbackController::feedbackButtonClickedCrashReport() {
    storeVersion();
    orderOut();
    handleCompletionHandler(2);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        DXAppStoreFeedbackShowFeedbackAssistantCrashReportNotification, this);
}

void DXAppStoreFeedbackController::forumButtonClicked() {
    DXAssistantURLOpener::open(QUrl(DXAssistantSession::onlineValue(DXDraxoForumURLKey).toString()));
    storeVersion();
    orderOut();
    handleCompletionHandler(1);
}

void DXAppStoreFeedbackController::appStoreButtonClicked() {
    DXAssistantURLOpener::open(m_appStoreURL);
    storeVersion();
    orderOut();
    handleCompletionHandler(1);
}

void DXAppStoreFeedbackController::closeButtonClicked() {
    // Close records the time, which blocks the rules for a day, but stores no version, so the
    // window can show again for the same version.
    m_env.defaults->setObject(m_env.clock(), DXAppStoreFeedbackAssistantClosedKey);
    orderOut();
    handleCompletionHandler(1);
}

bool DXAppStoreFeedbackController::eventFilter(QObject* watched, QEvent* event) {
    // Every close by the title bar counts as Close, not only the first.
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_closingByButton) {
        // Ignoring the event keeps the window from closing itself; closeButtonClicked hides it
        // through orderOut instead.
        event->ignore();
        closeButtonClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QUrl DXAppStoreFeedbackController::appStoreRequestURL(const QUrl& base, const QString& appName, const QString& option,
                                                      int appVersion) {
    QUrl url = base;
    // Query items already in the base address are kept, and the new ones follow them. An empty
    // name or option is sent as "Linux".
    QUrlQuery query(base);
    query.addQueryItem(QStringLiteral("appName"), appName.isEmpty() ? QStringLiteral("Linux") : appName);
    query.addQueryItem(QStringLiteral("option"), option.isEmpty() ? QStringLiteral("Linux") : option);
    query.addQueryItem(QStringLiteral("appVersion"), QString::number(appVersion));
    // Every reserved character inside a value is escaped: a blank or "&" in a name can neither
    // break the address nor add a parameter.
    QString encoded;
    // Rebuilt from the decoded items: an appName of "My App&Co" goes out as "My%20App%26Co".
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(key.toUtf8().toPercentEncoding()) + QLatin1Char('=')
                   + QString::fromLatin1(value.toUtf8().toPercentEncoding());
    }
    // StrictMode, because every value is already percent-encoded.
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

QUrl DXAppStoreFeedbackController::appStoreURLFromReply(const QByteArray& data, QString* failure) {
    platform::Error error;
    const auto plist = platform::PropertyList::fromData(data, &error);
    // The reply must parse as a property-list dictionary. failure is optional and is filled only
    // when it is not null.
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        if (failure)
            *failure = QStringLiteral("the reply is no property-list dictionary");
        return {};
    }
    const QVariantMap map = plist->toMap();
    // An "Error" entry wins even when the reply also holds a link.
    if (const QString message = map.value(QStringLiteral("Error")).toString(); !message.isEmpty()) {
        if (failure)
            *failure = message;
        return {};
    }
    const QUrl link(map.value(QStringLiteral("MASLink")).toString());
    if (link.isEmpty()) {
        if (failure)
            *failure = QStringLiteral("the reply names no link");
        return {};
    }
    // Only an https link with a host is accepted. Every failure returns an empty URL.
    if (link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || link.host().isEmpty()) {
        if (failure)
            *failure = QStringLiteral("the link is not an https address");
        return {};
    }
    return link;
}

void DXAppStoreFeedbackController::loadAppStoreURL(const QUrl& base) {
    // Bases that are not https send no request, so appStoreURLLoaded is not emitted for them.
    if (!base.isValid() || base.isEmpty() || base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    // The network manager is created on the first load and reused after that.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(appStoreRequestURL(base, InfoPlist::bundleName(), InfoPlist::appStoreLastBundleComponent(),
                                               InfoPlist::shortVersionString().toInt()));
    // Always goes to the network rather than the cache, and gives up after 20 seconds of no
    // transfer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(20000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { storeLinkFinished(reply); });
}

void DXAppStoreFeedbackController::storeLinkFinished(QNetworkReply* reply) {
    // deleteLater keeps the reply readable for the rest of this function.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        DXLog(QStringLiteral("connection to lasso for appStoreXML failed: error %@"), reply->errorString());
    } else {
        QString failure;
        const QUrl link = appStoreURLFromReply(reply->readAll(), &failure);
        // On failure the previous address stays in use.
        if (link.isEmpty())
            DXLog(QStringLiteral("MAS XML result error: %@"), failure);
        else
            m_appStoreURL = link;
    }
    // Emitted after both success and failure.
    emit appStoreURLLoaded();
}
