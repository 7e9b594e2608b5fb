/*
 * Implements a two-page welcome assistant plug-in and the session that subscribes the user to a
 * newsletter. The first page holds a logo, a thank-you line and an introduction, all filled in
 * each time it is about to show. The second page holds link buttons that open online pages by key,
 * plus one that opens a sheet asking for name, company and mail address. The sheet's fields write
 * into the session through m_binder and are prefilled from the user's own contact card. Subscribe
 * validates those values, sends the form on a worker and reports the outcome beside the buttons.
 */
#include "DXAppStoreWelcomeAssistant.h"

#include "Bundle.h"
#include "DXAssistantController.h"
#include "DXAssistantPaneProvider.h"
#include "DXFeedbackSession.h"
#include "DXOnlineDefaults.h"
#include "DXVCard.h"
#include "Error.h"
#include "InfoPlist.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

// --- the newsletter session ----------------------------------------------------------------

QVariantMap DXAppStoreWelcomeAssistantSession::generateFormDataDictionary() {
    // The newsletter flag is always "1", and the application entry joins the bundle name and
    // version with one space.
    return {{DXFeedbackAssistantFormParameterFeedbackType, QStringLiteral("com.draxo.feedback.newsletterrequest")},
            {DXFeedbackAssistantFormParameterFirstName, stringForKey(kFirstNameKey)},
            {DXFeedbackAssistantFormParameterLastName, stringForKey(kLastNameKey)},
            {DXFeedbackAssistantFormParameterCompany, stringForKey(kOrganizationKey)},
            {DXFeedbackAssistantFormParameterEmail, stringForKey(kMailAddressKey)},
            {DXFeedbackAssistantFormParameterNewsletter, QStringLiteral("1")},
            {DXFeedbackAssistantFormParameterApplication,
             InfoPlist::bundleName() + QLatin1Char(' ') + InfoPlist::versionString()}};
}

// Each validator checks the value that the bound field last wrote into the session under its key.
bool DXAppStoreWelcomeAssistantSession::validateFirstNameWithError(platform::Error* error) const {
    return validateFirstName(stringForKey(kFirstNameKey), true, error);
}
bool DXAppStoreWelcomeAssistantSession::validateLastNameWithError(platform::Error* error) const {
    return validateLastName(stringForKey(kLastNameKey), true, error);
}
bool DXAppStoreWelcomeAssistantSession::validateMailAddressWithError(platform::Error* error) const {
    return validateEMailAddress(stringForKey(kMailAddressKey), true, error);
}
// Only an empty field map fails, with code 1004 in the bad-data domain; the error is filled only
// when a pointer is given.
bool DXAppStoreWelcomeAssistantSession::validateFormDataDictionary(const QVariantMap& fields, platform::Error* error) {
    if (!fields.isEmpty())
        return true;
    if (error)
        *error = platform::Error(DXFeedbackFormBadDataErrorDomain, 1004);
    return false;
}

namespace {
// Looks the key up in the bundle's "DXAppStoreWelcomeAssistant" table; without a bundle the
// English text is used.
QString welcomeText(const platform::Bundle* bundle, const QString& key, const QString& english) {
    return bundle ? bundle->localizedString(key, english, QStringLiteral("DXAppStoreWelcomeAssistant")) : english;
}
// Every "%1$@" is replaced, then every plain "%@". For example, "Welcome to %1$@" filled with
// "Foo" gives "Welcome to Foo".
QString fill(QString format, const QString& value) {
    return format.replace(QStringLiteral("%1$@"), value).replace(QStringLiteral("%@"), value);
}
} // namespace

// --- the welcome pane ----------------------------------------------------------------------

QString DXAppStoreWelcomeStep0AssistantPane::paneName() const {
    return welcomeText(bundle(), QStringLiteral("DXAppStoreWelcomeStep0PaneName"), QStringLiteral("Welcome"));
}
QString DXAppStoreWelcomeStep0AssistantPane::paneTitle() const {
    return fill(
        welcomeText(bundle(), QStringLiteral("DXAppStoreWelcomeStep0PaneTitle"), QStringLiteral("Welcome to %1$@")),
        InfoPlist::appStoreProductName());
}

// Only builds the widgets; the picture and texts come from updatePaneView, so the labels stay
// empty until the pane is about to show.
std::unique_ptr<QWidget> DXAppStoreWelcomeStep0AssistantPane::makePaneView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("DXAppStoreWelcomeStep0AssistantPane"));
    view->resize(560, 320);
    auto* layout = new QVBoxLayout(view.get());
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("appLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_thanks = new QLabel;
    m_thanks->setObjectName(QStringLiteral("thankYouMessage"));
    m_thanks->setAlignment(Qt::AlignCenter);
    QFont big = m_thanks->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_thanks->setFont(big);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("genericText"));
    m_text->setWordWrap(true);
    layout->addWidget(m_logo);
    layout->addWidget(m_thanks);
    layout->addSpacing(12);
    layout->addWidget(m_text);
    layout->addStretch(1);
    return view;
}

void DXAppStoreWelcomeStep0AssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    DXAssistantPane::willShowAssistantPane(controller);
    // Calling paneView forces the view to be built, so the label pointers used by updatePaneView
    // are set.
    paneView();
    updatePaneView();
}

void DXAppStoreWelcomeStep0AssistantPane::updatePaneView() {
    const platform::Bundle* main = platform::Bundle::mainBundle();
    const QString edition = InfoPlist::appStoreLastBundleComponent();
    // For an edition "Pro", "welcome-pane-appstore_Pro.png" replaces the generic logo only if that
    // resource exists. An empty edition, or the one excluded name, keeps the generic logo.
    QString logo = main->pathForResource(QStringLiteral("welcome-pane-appstore"), QStringLiteral("png"));
    if (!edition.isEmpty() && edition != QLatin1String("Mac")) {
        const QString own =
            main->pathForResource(QStringLiteral("welcome-pane-appstore_%1").arg(edition), QStringLiteral("png"));
        if (!own.isEmpty())
            logo = own;
    }
    // With no logo resource the window icon is used at 96×96; a null picture hides the label
    // rather than leaving an empty gap.
    const QPixmap picture = logo.isEmpty() ? QApplication::windowIcon().pixmap(96, 96) : QPixmap(logo);
    m_logo->setPixmap(picture);
    m_logo->setVisible(!picture.isNull());
    m_thanks->setText(fill(welcomeText(bundle(), QStringLiteral("DXAppStoreWelcomeThanksMessage"),
                                       QStringLiteral("Thank you for choosing %1$@!")),
                           InfoPlist::appStoreFullProductName()));
    m_text->setText(
        fill(welcomeText(bundle(), QStringLiteral("DXAppStoreWelcomeGeneralMessage"),
                         QStringLiteral(
                             "We are glad you picked up a Draxo Software product and will do our best to make you a "
                             "happy customer!\n\n\nThis brief assistant helps you getting started quickly and "
                             "introduces you to services for staying up to date regarding %1$@ and keeping in touch.")),
             InfoPlist::localizedBundleName()));
}

// --- the get-in-touch pane -----------------------------------------------------------------

QString DXAppStoreWelcomeStep1AssistantPane::text(const QString& key, const QString& english) const {
    return welcomeText(bundle(), key, english);
}
QString DXAppStoreWelcomeStep1AssistantPane::paneName() const {
    return text(QStringLiteral("DXAppStoreWelcomeStep1PaneName"), QStringLiteral("Get in Touch"));
}
QString DXAppStoreWelcomeStep1AssistantPane::paneTitle() const {
    return text(QStringLiteral("DXAppStoreWelcomeStep1PaneTitle"), QStringLiteral("Get in Touch with Us!"));
}
QWidget* DXAppStoreWelcomeStep1AssistantPane::customButtonView() {
    paneView();
    return m_customButtons;
}

std::unique_ptr<QWidget> DXAppStoreWelcomeStep1AssistantPane::makePaneView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("DXAppStoreWelcomeStep1AssistantPane"));
    view->resize(560, 320);
    auto* layout = new QVBoxLayout(view.get());
    auto* grid = new QGridLayout;
    // Each link pairs an object name, a string key, English fallback text and an online URL key.
    struct Link {
        const char* name;
        const char* key;
        const char* english;
        QString onlineKey; // empty: the newsletter sheet
    };
    const Link links[] = {
        {"contactSupportButton", "DXAppStoreWelcomeContactSupportButtonTitle", "Contact Support", DXFeedbackURLKey},
        {"readFAQButton", "DXAppStoreWelcomeReadFAQButtonTitle", "Read FAQs", DXFaqURLKey},
        {"draxoForumButton", "DXAppStoreWelcomeDraxoForumButtonTitle", "Draxo Forum", DXDraxoForumURLKey},
        {"subscribeToNewsletterButton", "DXAppStoreAssistantWelcomeSubscribeToNewsletterButtonTitle",
         "Subscribe to newsletter…", QString()},
        {"readAlmanacButton", "DXAppStoreWelcomeAssistantReadAlmanacButtonTitle", "Read Draxo Almanac",
         DXAlmanacWebURLKey},
        {"productWebsiteButton", "DXAppStoreWelcomeVisitWebsiteButtonTitle", "Visit %1$@ Website", DXProductURLKey},
        {"meetTheTeamButton", "DXAppStoreWelcomeAssistantMeetTheTeamButtonTitle", "Meet the Draxo Software Team",
         DXDraxoBackstageURLKey},
    };
    // row counts buttons and places them two per grid row, left then right. For example, the
    // fourth button (row 3) lands at grid row 1, column 1.
    int row = 0;
    for (const Link& link : links) {
        auto* button = new QPushButton;
        button->setObjectName(QString::fromLatin1(link.name));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("text-align: left; color: #c04a00; font-weight: bold;"));
        grid->addWidget(button, row / 2, row % 2);
        ++row;
        // The key and the English text are joined by '|' and split again in willShowAssistantPane;
        // this works because no key or text in the table contains '|'.
        m_links.append({button, QString::fromLatin1(link.key) + QLatin1Char('|') + QString::fromUtf8(link.english)});
        // The newsletter button is the one entry with no online key; its pointer is kept so it can
        // be sized and disabled separately.
        if (link.onlineKey.isEmpty()) {
            m_newsletterButton = button;
            connect(button, &QPushButton::clicked, this, &DXAppStoreWelcomeStep1AssistantPane::subscribeToNewsletter);
        } else {
            // The key is copied into a local so the lambda owns its own value beyond the loop.
            const QString key = link.onlineKey;
            // Only web pages and mail are ever opened (the online defaults check the scheme).
            connect(button, &QPushButton::clicked, this,
                    [key] { DXOnlineDefaults::sharedOnlineDefaults().openURLForKey(key); });
        }
    }
    layout->addLayout(grid);
    auto* status = new QHBoxLayout;
    m_progress = new QLabel;
    m_progress->setObjectName(QStringLiteral("newsletterSubscriptionProgress"));
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("newsletterIndicatorImage"));
    status->addWidget(m_progress);
    status->addWidget(m_result);
    status->addStretch(1);
    layout->addLayout(status);
    m_useFeedback = new QLabel;
    m_useFeedback->setObjectName(QStringLiteral("useFeedbackAssistantTextField"));
    m_useFeedback->setWordWrap(true);
    layout->addStretch(1);
    // The stretch before this label pushes it to the bottom of the page.
    layout->addWidget(m_useFeedback);
    return view;
}

void DXAppStoreWelcomeStep1AssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    DXAssistantPane::willShowAssistantPane(controller);
    paneView();
    // Widths are measured with a bold copy of the first button's font, matching the bold style
    // sheet. m_links is never empty here, since makePaneView adds seven links.
    QFont font = m_links.first().first->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (const auto& [button, keyAndEnglish] : m_links) {
        const QStringList parts = keyAndEnglish.split(QLatin1Char('|'));
        button->setText(fill(text(parts.at(0), parts.at(1)), InfoPlist::localizedBundleName()));
        // Width is the text's advance plus 44, capped at 194 for the newsletter button and 228 for
        // the others. Text 100 wide gives 144; text 200 wide gives 228, or 194 for the newsletter
        // button.
        const int cap = button == m_newsletterButton ? 194 : 228;
        button->setFixedWidth(qMin(metrics.horizontalAdvance(button->text()) + 44, cap));
    }
    m_useFeedback->setText(
        fill(text(QStringLiteral("DXAppStoreWelcomeUseFeedbackAssistantText"),
                  QStringLiteral("Also make use of %1$@ > Provide Feedback for praise, feature requests or issues "
                                 "reports directly inside the application.")),
             InfoPlist::localizedBundleName()));
    // Every showing resets the status labels and re-enables the newsletter button, even after a
    // successful subscription disabled it.
    m_result->hide();
    m_progress->hide();
    m_newsletterButton->setEnabled(true);
}

void DXAppStoreWelcomeStep1AssistantPane::loadAddressBookData() {
    // A null folder uses myCardData's default contacts folder; an empty but non-null folder is
    // passed on as given.
    m_addressBookData = m_contactsFolder.isNull() ? fwtpanes::myCardData() : fwtpanes::myCardData(m_contactsFolder);
    m_addressBookDataOK = fwtpanes::cardDataIsUsable(m_addressBookData);
    // Prefilling is switched on only when the card has a first name, a last name and a mail
    // address.
    m_fetchFromAddressBook = m_addressBookDataOK;
}

void DXAppStoreWelcomeStep1AssistantPane::setFetchFromAddressBook(bool fetch) {
    // Setting the current value does nothing; turning prefill off only hides the address menu and
    // keeps whatever the session already holds.
    if (fetch == m_fetchFromAddressBook)
        return;
    m_fetchFromAddressBook = fetch;
    if (m_addresses)
        m_addresses->setVisible(false);
    if (fetch) {
        loadAddressBookData();
        if (m_addresses)
            m_addresses->setVisible(m_addressBookData.value(QStringLiteral("multipleMailAddresses")).toBool());
        setupSessionData();
        dismissErrorPopover();
    }
}

void DXAppStoreWelcomeStep1AssistantPane::setupSessionData() {
    // With no session yet (the sheet has never opened) there is nothing to fill.
    if (!m_newsletterSession)
        return;
    DXAssistantSession& s = *m_newsletterSession;
    // The card fills what is still empty; nothing typed is replaced.
    const std::pair<QString, const char*> prefill[] = {
        {kFirstNameKey, "firstName"}, {kLastNameKey, "lastName"}, {kOrganizationKey, "organization"}};
    for (const auto& [key, cardKey] : prefill) {
        if (s.stringForKey(key).isEmpty())
            s.setString(key, m_addressBookData.value(QString::fromLatin1(cardKey)).toString());
    }
    // The address list is written on every call, even when empty, replacing any earlier list.
    const QStringList addresses = m_addressBookData.value(QStringLiteral("mailAddresses")).toStringList();
    // The card's primary address is used only when the mail field is still empty.
    if (s.stringForKey(kMailAddressKey).isEmpty() && !addresses.isEmpty()) {
        s.setString(kMailAddressKey, m_addressBookData.value(QStringLiteral("primaryMailAddress")).toString());
    }
    s.setObject(addresses, kMailAddressesKey);
    s.setBool(kAddDraxoToAddessBook, true);
    // Refresh makes the bound fields show the prefilled values.
    m_binder.refresh();
}

void DXAppStoreWelcomeStep1AssistantPane::subscribeToNewsletter() {
    // The card is reread on every open, so edits made to it between opens are picked up.
    loadAddressBookData();
    if (!m_newsletterSession) {
        DXAssistantController* controller = assistantController();
        // The session comes from the controller when the pane is attached to one, otherwise
        // straight from its class name. If none can be made, no sheet opens.
        m_newsletterSession = controller ? controller->createAssistantSessionFromClassName(sessionClassName())
                                         : DXAssistantSession::createSession(sessionClassName());
        if (!m_newsletterSession)
            return;
        m_binder.setSession(m_newsletterSession);
    }
    // The sheet is built once and reused; later opens only refill it.
    if (!m_sheet) {
        m_sheet = new QDialog(paneView()->window());
        m_sheet->setObjectName(QStringLiteral("newsletterSheet"));
        m_sheet->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(m_sheet);
        auto* reasons = new QTextBrowser;
        reasons->setObjectName(QStringLiteral("newsletterReasonsTextView"));
        // Without a bundle the path is empty, the file cannot open and the reasons view stays
        // empty.
        QFile file(bundle() ? bundle()->pathForResource(QStringLiteral("NewsletterReasons"), QStringLiteral("html"))
                            : QString());
        if (file.open(QIODevice::ReadOnly))
            reasons->setHtml(QString::fromUtf8(file.readAll()));
        reasons->setMaximumHeight(110);
        layout->addWidget(reasons);
        auto* form = new QFormLayout;
        auto field = [&](QLineEdit*& edit, const char* name, const QString& label, const QString& key) {
            edit = new QLineEdit;
            edit->setObjectName(QString::fromLatin1(name));
            m_binder.bind(edit, key);
            form->addRow(label, edit);
        };
        field(m_firstName, "firstNameTextField", text(QStringLiteral("FirstName"), QStringLiteral("First name:")),
              kFirstNameKey);
        field(m_lastName, "lastNameTextField", text(QStringLiteral("LastName"), QStringLiteral("Last name:")),
              kLastNameKey);
        field(m_organization, "organizationTextField", text(QStringLiteral("Organization"), QStringLiteral("Company:")),
              kOrganizationKey);
        field(m_mailAddress, "mailAddressTextField", text(QStringLiteral("MailAddress"), QStringLiteral("E-mail:")),
              kMailAddressKey);
        m_addresses = new QComboBox;
        m_addresses->setObjectName(QStringLiteral("mailAddressesButton"));
        // Picking an address writes it into the session, and the refresh shows it in the mail
        // field.
        connect(m_addresses, &QComboBox::activated, this, [this](int index) {
            m_newsletterSession->setString(kMailAddressKey, m_addresses->itemText(index));
            m_binder.refresh();
        });
        form->addRow(QString(), m_addresses);
        layout->addLayout(form);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(text(QStringLiteral("Cancel"), QStringLiteral("Cancel")));
        auto* subscribe = new QPushButton(text(QStringLiteral("Subscribe"), QStringLiteral("Subscribe")));
        subscribe->setObjectName(QStringLiteral("subscribeButton"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        subscribe->setDefault(true);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(subscribe);
        layout->addLayout(buttons);
        connect(subscribe, &QPushButton::clicked, this, &DXAppStoreWelcomeStep1AssistantPane::subscribeButton);
        connect(cancel, &QPushButton::clicked, this, &DXAppStoreWelcomeStep1AssistantPane::cancelButton);
    }
    setupSessionData();
    // The menu is refilled from the card that was just reread, so it never keeps addresses from an
    // earlier open.
    m_addresses->clear();
    m_addresses->addItems(m_addressBookData.value(QStringLiteral("mailAddresses")).toStringList());
    // The menu is shown only while prefill is on and the card has several addresses.
    m_addresses->setVisible(m_fetchFromAddressBook
                            && m_addressBookData.value(QStringLiteral("multipleMailAddresses")).toBool());
    m_binder.refresh();
    m_sheet->open();
}

void DXAppStoreWelcomeStep1AssistantPane::subscribeButton() {
    // The cast assumes the session made in subscribeToNewsletter is of this class.
    auto* session = static_cast<DXAppStoreWelcomeAssistantSession*>(m_newsletterSession.get());
    platform::Error error;
    // Fields are checked in order (first name, last name, mail). The first failure is shown
    // against its field and the sheet stays open.
    if (!session->validateFirstNameWithError(&error))
        return displayError(error, m_firstName);
    if (!session->validateLastNameWithError(&error))
        return displayError(error, m_lastName);
    if (!session->validateMailAddressWithError(&error))
        return displayError(error, m_mailAddress);
    // The result goes straight to the end of the sheet: a sheet the error note made lose
    // its visibility would otherwise never report it.
    m_sheet->hide();
    sheetDidEnd(1);
}

// Return code 0 makes sheetDidEnd do nothing, so cancelling never sends.
void DXAppStoreWelcomeStep1AssistantPane::cancelButton() {
    dismissErrorPopover();
    m_sheet->hide();
    sheetDidEnd(0);
}

void DXAppStoreWelcomeStep1AssistantPane::sheetDidEnd(int returnCode) {
    // Only return code 1, from Subscribe, goes on to send.
    if (returnCode != 1)
        return;
    m_progress->setText(text(QStringLiteral("Subscribing"), QStringLiteral("Subscribing…")));
    m_progress->show();
    m_result->hide();
    // The form is rebuilt from the session's current values right before sending.
    m_newsletterSession->setFormDataDict(m_newsletterSession->generateFormDataDictionary());
    // Sent on a worker: the window stays responsive while the server answers. The maker's
    // card, when asked for, is added by the session's preparation step.
    DXAssistantSession::sendFormAsync(
        m_newsletterSession, this,
        [this](bool sent, const platform::Error&) {
            // Success shows the apply icon and a thank-you, records the send and disables the
            // newsletter button. Failure shows a warning icon, using the failure text as both its
            // tool tip and the progress text.
            const QStyle::StandardPixmap icon = sent ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning;
            m_result->setPixmap(QApplication::style()->standardIcon(icon).pixmap(16, 16));
            m_result->setToolTip(sent ? QString()
                                      : text(QStringLiteral("DXAppStoreWelcomeNewsletterFailed"),
                                             QStringLiteral("Subscription to newsletter failed. Please try again!")));
            m_progress->setText(sent ? text(QStringLiteral("Subscribed"), QStringLiteral("Subscribed. Thank you!"))
                                     : m_result->toolTip());
            m_result->show();
            if (sent) {
                m_sent = true;
                m_newsletterButton->setEnabled(false);
            }
        },
        true);
}

// --- the plug-in ---------------------------------------------------------------------------

class DXAppStoreWelcomeAssistantPaneProvider : public DXAssistantPaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXAssistantPaneProviderInterface_iid FILE "DXAppStoreWelcomeAssistant.json")
public:
    // Both page classes and the session class are registered under their class names, so the
    // assistant can create them by name.
    DXAppStoreWelcomeAssistantPaneProvider() {
        registerPaneClass(QStringLiteral("DXAppStoreWelcomeStep0AssistantPane"),
                          [](const platform::Bundle* bundle, const QVariantMap& config) {
                              return std::make_unique<DXAppStoreWelcomeStep0AssistantPane>(bundle, config);
                          });
        registerPaneClass(QStringLiteral("DXAppStoreWelcomeStep1AssistantPane"),
                          [](const platform::Bundle* bundle, const QVariantMap& config) {
                              return std::make_unique<DXAppStoreWelcomeStep1AssistantPane>(bundle, config);
                          });
        DXAssistantSession::registerSessionClass(QStringLiteral("DXAppStoreWelcomeAssistantSession"),
                                                 [] { return std::make_shared<DXAppStoreWelcomeAssistantSession>(); });
    }
    // Names the configuration that lists this plug-in's panes.
    QString assistantPanesConfigFileName(const platform::Bundle*) const override {
        return QStringLiteral("DXAppStoreWelcomePanes");
    }
};

#include "DXAppStoreWelcomeAssistant.moc"
