/*
 * Builds the first page of the feedback assistant, where the user gives contact details, and
 * checks them before handing the session to the submission controller. makePaneView creates every
 * section once, hides it and registers it in m_views under a key. buildViewOrderHierarchy then
 * picks which sections appear, and in what order, from the contact-card data, the session's
 * useAddressBook flag and the feedback type's configured contact views; updatePaneView restacks
 * them. The controls are bound to session keys through m_binder, which gets its session in
 * willShowAssistantPane and loses it in didHideAssistantPane. shouldPerformNextStep checks only
 * the fields on screen, copies card data into the session when the card is used, and starts the
 * submission.
 */
#include "DXFeedbackAssistantPanes.h"

#include "Bundle.h"
#include "DXAssistantController.h"
#include "DXSubmissionController.h"
#include "Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Looks the text up in the "DXFeedbackAssistant" table of the pane's bundle, and returns the given
// English text unchanged when the pane has no bundle.
QString DXFeedbackStep1AssistantPane::tr_(const QString& key, const QString& text) const {
    return bundle() ? bundle()->localizedString(key, text, QStringLiteral("DXFeedbackAssistant")) : text;
}

QString DXFeedbackStep1AssistantPane::paneName() const {
    return tr_(QStringLiteral("FeedbackStep1PaneName"), QStringLiteral("Personal Information"));
}

QString DXFeedbackStep1AssistantPane::paneTitle() const {
    return tr_(QStringLiteral("FeedbackStep1PaneTitle"), QStringLiteral("Please provide your personal information"));
}

// Searches the stack's container, including nested widgets, for an object name such as
// "firstNameTextField". It returns null until makePaneView has created m_stack.
QWidget* DXFeedbackStep1AssistantPane::control(const QString& name) const {
    return m_stack ? m_stack->container()->findChild<QWidget*>(name) : nullptr;
}

std::unique_ptr<QWidget> DXFeedbackStep1AssistantPane::makePaneView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("DXFeedbackStep1AssistantPane"));
    view->resize(560, 420);
    auto* layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = std::make_unique<fwtpanes::StackedViews>(view.get());
    layout->addWidget(m_stack->scrollArea());
    // Every section starts hidden and parented to the stack container. Its key serves as both its
    // object name and its m_views key, and buildViewOrderHierarchy and the fail helper look
    // sections up by that key, so the strings must match.
    auto add = [this](const QString& key, QWidget* widget) {
        widget->setObjectName(key);
        widget->hide();
        widget->setParent(m_stack->container());
        m_views.insert(key, widget);
    };

    auto* title = new QLabel(tr_(QStringLiteral("FeedbackStep1ContactTitle"),
                                 QStringLiteral("We may need to ask you about your feedback. How can we reach you?")));
    title->setWordWrap(true);
    add(QStringLiteral("contactTitle"), title);

    m_useAddressBook =
        new QCheckBox(tr_(QStringLiteral("FeedbackStep1UseAddressBook"), QStringLiteral("Use my contact card")));
    m_useAddressBook->setObjectName(QStringLiteral("useAddressBookCheckBox"));
    m_binder.bind(m_useAddressBook, QStringLiteral("useAddressBook"));
    // Toggling the card choice rebuilds the view order at once, so the editable fields are swapped
    // for the card's sections right away.
    connect(m_useAddressBook, &QCheckBox::clicked, this, [this] { updatePaneView(); });
    auto* useView = new QWidget;
    (new QVBoxLayout(useView))->addWidget(m_useAddressBook);
    add(QStringLiteral("useAddressBook"), useView);

    auto* fields = new QWidget;
    auto* form = new QFormLayout(fields);
    // Creates the line edit into the given member pointer, binds it to the session key and adds it
    // as a labelled row of the shared form.
    auto field = [&](QLineEdit*& edit, const QString& name, const QString& label, const QString& key) {
        edit = new QLineEdit;
        edit->setObjectName(name);
        m_binder.bind(edit, key);
        form->addRow(label, edit);
    };
    field(m_firstName, QStringLiteral("firstNameTextField"),
          tr_(QStringLiteral("FirstName"), QStringLiteral("First name:")), QStringLiteral("firstName"));
    field(m_lastName, QStringLiteral("lastNameTextField"),
          tr_(QStringLiteral("LastName"), QStringLiteral("Last name:")), QStringLiteral("lastName"));
    field(m_organization, QStringLiteral("organizationTextField"),
          tr_(QStringLiteral("Company"), QStringLiteral("Company:")), QStringLiteral("company"));
    field(m_mailAddress, QStringLiteral("mailAddressTextField"),
          tr_(QStringLiteral("MailAddress"), QStringLiteral("E-mail:")), QStringLiteral("email"));
    add(QStringLiteral("useAddressFields"), fields);

    m_addressChoice = new QComboBox;
    m_addressChoice->setObjectName(QStringLiteral("mailAddressPopUp"));
    // activated fires only on a user's choice, so the index set in updatePaneView never writes the
    // session. Only a pick from the list changes "email".
    connect(m_addressChoice, &QComboBox::activated, this, [this](int index) {
        if (m_session)
            m_session->setString(QStringLiteral("email"), m_addressChoice->itemText(index));
    });
    auto* multiple = new QWidget;
    auto* multipleForm = new QFormLayout(multiple);
    multipleForm->addRow(tr_(QStringLiteral("ReplyTo"), QStringLiteral("Reply to:")), m_addressChoice);
    add(QStringLiteral("multipleAddress"), multiple);

    auto* number = new QWidget;
    auto* numberForm = new QFormLayout(number);
    m_correspondenceNumber = new QLineEdit;
    m_correspondenceNumber->setObjectName(QStringLiteral("correspondenceNumberTextField"));
    m_binder.bind(m_correspondenceNumber, QStringLiteral("correspondenceNumber"));
    numberForm->addRow(tr_(QStringLiteral("CorrespondenceNumber"), QStringLiteral("Correspondence number:")),
                       m_correspondenceNumber);
    // This key must match the configured contact-view name tested in buildViewOrderHierarchy and
    // the scroll target in shouldPerformNextStep, spelling included.
    add(QStringLiteral("correspondesNumber"), number);

    auto* addDraxo =
        new QCheckBox(tr_(QStringLiteral("AddDraxo"), QStringLiteral("Add Draxo Software to my contacts")));
    addDraxo->setObjectName(QStringLiteral("addDraxoCheckBox"));
    m_binder.bind(addDraxo, QStringLiteral("addDraxo"));
    auto* addView = new QWidget;
    (new QVBoxLayout(addView))->addWidget(addDraxo);
    add(QStringLiteral("addDraxoToAddressBook"), addView);

    // Everything that goes with the report, shown before it is sent.
    auto* sent = new QWidget;
    auto* sentLayout = new QVBoxLayout(sent);
    sentLayout->setContentsMargins(0, 8, 0, 0);
    auto* logs = new QCheckBox(
        tr_(QStringLiteral("SendLogs"), QStringLiteral("Send log files with the report to the feedback server")));
    logs->setObjectName(QStringLiteral("sendLogsCheckBox"));
    m_binder.bind(logs, QStringLiteral("sendLogs"));
    // Clicking the box collects the items again and redraws the read-only list shown below it.
    connect(logs, &QCheckBox::clicked, this, [this] { showCollectedItems(); });
    m_collected = new QPlainTextEdit;
    m_collected->setObjectName(QStringLiteral("collectedItems"));
    m_collected->setReadOnly(true);
    m_collected->setFixedHeight(110);
    sentLayout->addWidget(logs);
    sentLayout->addWidget(new QLabel(tr_(QStringLiteral("SentItems"), QStringLiteral("Sent with your report:"))));
    sentLayout->addWidget(m_collected);
    add(QStringLiteral("sentItems"), sent);

    // Any scrolling dismisses an open error popover, so it does not stay behind while its control
    // moves away.
    connect(m_stack->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { dismissErrorPopover(); });
    return view;
}

void DXFeedbackStep1AssistantPane::loadAddressBookData() {
    // Uses the card from m_contactsFolder when one is set, and the default card otherwise. Only
    // usable card data brings the card sections into the view order.
    m_addressBookData = m_contactsFolder.isNull() ? fwtpanes::myCardData() : fwtpanes::myCardData(m_contactsFolder);
    m_addressBookDataOK = fwtpanes::cardDataIsUsable(m_addressBookData);
}

void DXFeedbackStep1AssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    // The order matters. paneView() makes sure the widgets exist before updatePaneView touches
    // them, and the card is loaded before the view order is built.
    DXAssistantPane::willShowAssistantPane(controller);
    paneView();
    loadAddressBookData();
    // The cast yields null when the controller's session is not a DXFeedbackSession; every later
    // step then skips its session work.
    m_session = std::dynamic_pointer_cast<DXFeedbackSession>(controller->session());
    m_binder.setSession(m_session);
    // Cleared first, so a pane without a session shows no type-specific contact views left over
    // from an earlier showing.
    m_typeEntry.clear();
    if (m_session) {
        m_typeEntry = dxfeedback::entryForType(m_session->assistantConfiguration(), m_session->feedbackType(), false);
        // Only a newly chosen type brings its defaults; the user's own choices stay.
        dxfeedback::applyTypeDefaults(*m_session, m_typeEntry);
    }
    updatePaneView();
}

void DXFeedbackStep1AssistantPane::didHideAssistantPane(DXAssistantController* controller) {
    // Dropping the session stops the binder and the signal handlers, which all check m_session,
    // from writing to it while the pane is hidden.
    m_session.reset();
    m_binder.setSession(nullptr);
    DXAssistantPane::didHideAssistantPane(controller);
}

// True only when the last built order holds the editable name and address section;
// shouldPerformNextStep uses this to decide which checks apply.
bool DXFeedbackStep1AssistantPane::addressFieldsShown() const {
    return m_viewOrder.contains(m_views.value(QStringLiteral("useAddressFields")));
}

// Example: with a usable card, useAddressBook set and a card with several addresses, the order is
// title, useAddressBook, multipleAddress, the configured views, then sentItems. With a single
// address no address section appears at all. With no usable card it is title, useAddressFields,
// the configured views, then sentItems.
void DXFeedbackStep1AssistantPane::buildViewOrderHierarchy() {
    QList<QWidget*> order{m_views.value(QStringLiteral("contactTitle"))};
    m_eMailAddresses = m_addressBookData.value(QStringLiteral("mailAddresses")).toStringList();
    if (m_session) {
        // The card fills only what is still empty, so that nothing typed is lost.
        const std::pair<const char*, const char*> prefill[] = {{"firstName", "firstName"},
                                                               {"lastName", "lastName"},
                                                               {"company", "organization"},
                                                               {"email", "primaryMailAddress"}};
        // A session value "Ann" for firstName stays, while an empty email takes the card's
        // primaryMailAddress. A key the card lacks writes an empty string, so that field stays
        // empty.
        for (const auto& [sessionKey, cardKey] : prefill) {
            const QString key = QString::fromLatin1(sessionKey);
            if (m_session->stringForKey(key).isEmpty()) {
                m_session->setString(key, m_addressBookData.value(QString::fromLatin1(cardKey)).toString());
            }
        }
    }
    const bool useCard = m_session && m_session->useAddressBook();
    if (m_addressBookDataOK) {
        order << m_views.value(QStringLiteral("useAddressBook"));
        if (useCard) {
            if (m_addressBookData.value(QStringLiteral("multipleMailAddresses")).toBool()) {
                order << m_views.value(QStringLiteral("multipleAddress"));
            }
        } else {
            order << m_views.value(QStringLiteral("useAddressFields"));
        }
    } else {
        order << m_views.value(QStringLiteral("useAddressFields"));
    }
    // Reset on every build, so the number is validated only while its section is actually shown.
    m_validateCorrespondenceNumberView = false;
    // Only two configured names are recognised and appended, in configuration order; any other
    // name is ignored.
    for (const QVariant& item : m_typeEntry.value(DXFeedbackAssistantConfigurationContactViews).toList()) {
        const QString key = item.toString();
        if (key == QLatin1String("correspondesNumber")) {
            m_validateCorrespondenceNumberView = true;
            order << m_views.value(key);
        } else if (key == QLatin1String("addDraxoToAddressBook")) {
            order << m_views.value(key);
        }
    }
    order << m_views.value(QStringLiteral("sentItems"));
    m_viewOrder = order;
}

void DXFeedbackStep1AssistantPane::updatePaneView() {
    dismissErrorPopover();
    buildViewOrderHierarchy();
    // The chooser is refilled from the card's addresses. An email not among them gives indexOf −1,
    // so qMax shows the first entry without changing the session; for example, addresses [a, b]
    // with email c show a.
    m_addressChoice->clear();
    m_addressChoice->addItems(m_eMailAddresses);
    if (m_session)
        m_addressChoice->setCurrentIndex(
            qMax(0, m_eMailAddresses.indexOf(m_session->stringForKey(QStringLiteral("email")))));
    // Refreshed after buildViewOrderHierarchy so the fields show the values the card prefill has
    // just written.
    m_binder.refresh();
    m_stack->restack(m_viewOrder);
    showCollectedItems();
}

void DXFeedbackStep1AssistantPane::showCollectedItems() {
    // Returns early when there is no session or before makePaneView has created the list.
    if (!m_session || !m_collected)
        return;
    m_session->collectSystemInformation();
    QStringList lines;
    for (const auto& [label, value] : m_session->collectedItems()) {
        // Each value is cut to 2000 characters: a 5000-character log shows its first 2000 followed
        // by a "[…]" line. Entries are separated by blank lines.
        const QString shown = value.size() > 2000 ? value.left(2000) + QStringLiteral("\n[…]") : value;
        lines << QStringLiteral("%1:\n%2\n").arg(label, shown);
    }
    m_collected->setPlainText(lines.join(QLatin1Char('\n')));
}

bool DXFeedbackStep1AssistantPane::shouldPerformNextStep(DXAssistantController* controller, QObject* sender) {
    dismissErrorPopover();
    // The base result is taken first but only consulted after the contact step, so card data is
    // copied into the session even when the base pane refuses to go on.
    const bool base = DXAssistantPane::shouldPerformNextStep(controller, sender);
    if (!m_session)
        return false;
    platform::Error error;
    // Scrolls to the failing section, shows the error at its control and returns false, which
    // stops the step at the first failed check.
    auto fail = [&](const QString& view, QWidget* control) {
        m_stack->scrollTo(m_views.value(view));
        displayError(error, control);
        return false;
    };
    // Whatever fields are on screen are checked.
    if (addressFieldsShown()) {
        // Crash reports check only the mail address, through validateOptionalMailAddressWithError.
        // Other types require first name, last name and address, in that order.
        if (m_session->feedbackType() == DXFeedbackSessionTypeCrashReport) {
            if (!m_session->validateOptionalMailAddressWithError(&error))
                return fail(QStringLiteral("useAddressFields"), m_mailAddress);
        } else {
            if (!m_session->validateFirstNameWithError(&error))
                return fail(QStringLiteral("useAddressFields"), m_firstName);
            if (!m_session->validateLastNameWithError(&error))
                return fail(QStringLiteral("useAddressFields"), m_lastName);
            if (!m_session->validateMailAddressWithError(&error))
                return fail(QStringLiteral("useAddressFields"), m_mailAddress);
        }
    } else if (m_addressBookDataOK) {
        // The card is the sender: its names go out, with the address chosen from it.
        m_session->setString(QStringLiteral("firstName"),
                             m_addressBookData.value(QStringLiteral("firstName")).toString());
        m_session->setString(QStringLiteral("lastName"),
                             m_addressBookData.value(QStringLiteral("lastName")).toString());
        m_session->setString(QStringLiteral("company"),
                             m_addressBookData.value(QStringLiteral("organization")).toString());
        if (!m_eMailAddresses.contains(m_session->stringForKey(QStringLiteral("email")))) {
            m_session->setString(QStringLiteral("email"),
                                 m_addressBookData.value(QStringLiteral("primaryMailAddress")).toString());
        }
    }
    if (!base)
        return false;
    if (m_validateCorrespondenceNumberView && !m_session->validateCorrespondenceNumberWithError(&error)) {
        return fail(QStringLiteral("correspondesNumber"), m_correspondenceNumber);
    }
    // Prefers the controller that is displaying this pane, and falls back to the one passed in.
    DXAssistantController* assistant = displayingAssistantController() ? displayingAssistantController() : controller;
    DXSubmissionController* submission =
        DXSubmissionController::submissionControllerForController(assistant, m_session);
    // When the assistant has a window, its frame and a snapshot of its contents are handed to the
    // submission before it begins.
    if (QDialog* window = assistant->assistantWindow()) {
        submission->setWindowFrame(window->frameGeometry());
        submission->setBackgroundImage(window->grab());
    }
    submission->beginSubmission();
    return true;
}
