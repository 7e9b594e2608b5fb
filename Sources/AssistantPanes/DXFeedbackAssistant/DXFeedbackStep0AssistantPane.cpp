/*
 * Implements the feedback assistant's question pane. It reads the feedback types from the
 * FeedbackAssistant plist in the main bundle and lists those marked inPopUp in a pop-up. When a
 * type is chosen, it stacks only the views that the type's views_feedback list names. makePaneView
 * builds every view once, hidden, and keeps them in m_views by key. The answers are bound to
 * session keys (answer2 to answer8, sendSystemProfile, sendLogs) through m_binder.
 * willShowAssistantPane sets the session on the binder before refreshing it. selectionChanged then
 * sets up the chosen type's views, texts and defaults. Two buttons open a window-modal sheet with
 * the system profile or the crash log.
 */
#include "DXFeedbackAssistantPanes.h"

#include "Application.h"
#include "Bundle.h"
#include "DXAssistantController.h"
#include "DXLog.h"
#include "DXPlistLocalizer.h"
#include "DXPrivateSystemProfile.h"
#include "DXSystemProfiler.h"
#include "Error.h"
#include "InfoPlist.h"
#include "PropertyList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace dxfeedback {

// Scans the whole list. With last set, every later match overwrites found, so the final match
// wins. Without it, the loop stops at the first match.
QVariantMap entryForType(const QVariantList& configuration, const QString& type, bool last) {
    QVariantMap found;
    for (const QVariant& item : configuration) {
        const QVariantMap entry = item.toMap();
        if (entry.value(DXFeedbackAssistantConfigurationID).toString() == type) {
            found = entry;
            if (!last)
                break;
        }
    }
    return found;
}

// The session string under typeDefaultsApplied records which type the defaults were last copied
// for. For example, with IssueReport chosen the defaults are copied and the key holds IssueReport.
// If the user then clears sendLogs and the pane is shown again, nothing is overwritten. Switching
// to FeatureRequest and back to IssueReport copies the defaults again, because by then the key
// holds FeatureRequest.
void applyTypeDefaults(DXFeedbackSession& session, const QVariantMap& entry) {
    static const QString appliedKey = QStringLiteral("typeDefaultsApplied");
    const QString type = session.feedbackType();
    // An empty entry returns early and leaves the marker untouched, so the defaults are still
    // copied once a real entry is found.
    if (entry.isEmpty() || session.stringForKey(appliedKey) == type)
        return;
    session.setIdentifyUser(entry.value(DXFeedbackAssistantConfigurationIdentifyUser).toBool());
    session.setSendLogs(entry.value(DXFeedbackAssistantConfigurationSendLogs).toBool());
    // A missing contactTypes map or a missing useAddressBook value turns into false.
    session.setUseAddressBook(entry.value(DXFeedbackAssistantConfigurationContactTypes)
                                  .toMap()
                                  .value(DXFeedbackAssistantConfigurationUseAddressBook)
                                  .toBool());
    session.setString(appliedKey, type);
}

} // namespace dxfeedback

namespace {

// The answer box has a fixed height of 64 pixels, and Tab moves the focus on instead of inserting
// a tab character.
QPlainTextEdit* answerView(const QString& name) {
    auto* view = new QPlainTextEdit;
    view->setObjectName(name);
    view->setTabChangesFocus(true);
    view->setFixedHeight(64);
    return view;
}

// Places the control under a bold, word-wrapped question label. titleOut hands the label back so
// the caller can change its text later.
QWidget* questionView(const QString& name, const QString& question, QWidget* control, QLabel** titleOut = nullptr) {
    auto* view = new QWidget;
    view->setObjectName(name);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* title = new QLabel(question);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(control);
    if (titleOut)
        *titleOut = title;
    return view;
}

} // namespace

QString DXFeedbackStep0AssistantPane::tr_(const QString& text) const {
    // The English text serves as both the key and the fallback in the DXFeedbackAssistant table.
    // Without a bundle, the text is returned unchanged.
    return bundle() ? bundle()->localizedString(text, text, QStringLiteral("DXFeedbackAssistant")) : text;
}

void DXFeedbackStep0AssistantPane::loadAssistantConfiguration() {
    const platform::Bundle* main = platform::Bundle::mainBundle();
    // The plist is read from the main bundle, not from the plug-in's bundle.
    QFile file(main->pathForResource(QStringLiteral("FeedbackAssistant"), QStringLiteral("plist")));
    QVariantList list;
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto plist = platform::PropertyList::fromData(file.readAll()))
            list = plist->toList();
    }
    // A missing file, a parse failure or a non-list plist all leave list empty. The failure is
    // logged, and the empty list is still stored in the session.
    if (list.isEmpty())
        DXLog(QStringLiteral("No feedback types in %@"), file.fileName());
    m_session->setAssistantConfiguration(
        DXPlistLocalizer::localizePlist(list, QStringLiteral("FeedbackAssistantPlist"), main).toList());
}

QString DXFeedbackStep0AssistantPane::paneName() const { return tr_(QStringLiteral("Your Feedback")); }

QString DXFeedbackStep0AssistantPane::paneTitle() const {
    // paneTitle can be asked for before any session exists, in which case the general title is
    // used.
    const bool crash = m_session && m_session->feedbackType() == DXFeedbackSessionTypeCrashReport;
    // %@ is replaced only after translation, so translated strings must keep the placeholder.
    return tr_(crash ? QStringLiteral("Crash Report for %@") : QStringLiteral("Your Feedback to %@"))
        .replace(QStringLiteral("%@"), InfoPlist::fullProductName());
}

QWidget* DXFeedbackStep0AssistantPane::customButtonView() {
    // Called so that the view is built, and with it m_buttonView, which is created in
    // makePaneView.
    paneView();
    return m_buttonView;
}

// Every view is built here once and hidden. Only the type pop-up is stacked at first.
std::unique_ptr<QWidget> DXFeedbackStep0AssistantPane::makePaneView() {
    auto view = std::make_unique<QWidget>();
    view->setObjectName(QStringLiteral("DXFeedbackStep0AssistantPane"));
    view->resize(560, 420);
    auto* layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = std::make_unique<fwtpanes::StackedViews>(view.get());
    layout->addWidget(m_stack->scrollArea());

    // The type pop-up.
    m_typePopUp = new QComboBox;
    m_typePopUp->setObjectName(QStringLiteral("feedbackTypePopUp"));
    // activated fires only on a choice made by the user, not on setCurrentIndex. Setting the index
    // in willShowAssistantPane therefore does not call back into here. The placeholder row carries
    // no data, so choosing it leaves the type unchanged.
    connect(m_typePopUp, &QComboBox::activated, this, [this](int index) {
        if (!m_session)
            return;
        const QVariantMap entry = m_typePopUp->itemData(index).toMap();
        if (entry.isEmpty())
            return;
        m_session->setFeedbackType(entry.value(DXFeedbackAssistantConfigurationID).toString());
        selectionChanged();
    });
    auto* typeView = new QWidget;
    typeView->setObjectName(QStringLiteral("feedbackType"));
    auto* typeLayout = new QHBoxLayout(typeView);
    typeLayout->setContentsMargins(0, 4, 0, 4);
    typeLayout->addWidget(new QLabel(tr_(QStringLiteral("Kind of feedback:"))));
    typeLayout->addWidget(m_typePopUp, 1);
    m_views.insert(QStringLiteral("feedbackType"), typeView);

    auto* ruler = new QFrame;
    ruler->setObjectName(QStringLiteral("horizontalRuler"));
    ruler->setFrameShape(QFrame::HLine);
    ruler->setFrameShadow(QFrame::Sunken);
    m_views.insert(QStringLiteral("horizontalRuler"), ruler);
    // The same ruler widget is stored under both names, so a type entry may use either key.
    m_views.insert(QStringLiteral("dividerLine"), ruler);

    struct Text {
        const char* key;
        const char* session;
        const char* question;
    };
    // Each row gives the view key (also the key of its control), the session key the binder writes
    // the text to, and the English question.
    const Text texts[] = {
        {"comment", "answer2", "Comment:"},
        {"actionPerformed", "answer3", "What did you do when the problem occurred?"},
        {"whatHappend", "answer4", "What happened?"},
        {"expectedToHappen", "answer5", "What did you expect to happen?"},
    };
    for (const Text& text : texts) {
        QPlainTextEdit* edit = answerView(QString::fromLatin1(text.key) + QStringLiteral("TextView"));
        m_binder.bind(edit, QString::fromLatin1(text.session));
        QLabel* title = nullptr;
        m_views.insert(
            QString::fromLatin1(text.key),
            questionView(QString::fromLatin1(text.key), tr_(QString::fromLatin1(text.question)), edit, &title));
        m_controls.insert(QString::fromLatin1(text.key), edit);
        // The comment title label is kept, because selectionChanged changes its text for each
        // type.
        if (qstrcmp(text.key, "comment") == 0)
            m_commentTitle = title;
    }

    // Camera type and model.
    auto* camera = new QWidget;
    auto* cameraLayout = new QVBoxLayout(camera);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    auto* cameraRow = new QWidget;
    cameraRow->setObjectName(QStringLiteral("cameraTypeMatrix"));
    auto* cameraRowLayout = new QHBoxLayout(cameraRow);
    cameraRowLayout->setContentsMargins(0, 0, 0, 0);
    auto* cameraGroup = new QButtonGroup(cameraRow);
    // Each radio button shows a translated label but carries the untranslated English label in its
    // value property.
    for (const char* type : {"Webcam", "Video camera", "Still camera", "None"}) {
        auto* button = new QRadioButton(tr_(QString::fromLatin1(type)));
        button->setProperty("value", QString::fromLatin1(type));
        cameraGroup->addButton(button);
        cameraRowLayout->addWidget(button);
    }
    // The whole button group is bound to answer6, not the single buttons.
    m_binder.bind(cameraGroup, QStringLiteral("answer6"));
    auto* model = new QLineEdit;
    model->setObjectName(QStringLiteral("cameraModelTextView"));
    model->setPlaceholderText(tr_(QStringLiteral("Make and model")));
    m_binder.bind(model, QStringLiteral("answer7"));
    cameraLayout->addWidget(cameraRow);
    cameraLayout->addWidget(model);
    m_views.insert(QStringLiteral("whatCamera"),
                   questionView(QStringLiteral("whatCamera"), tr_(QStringLiteral("Which camera do you use?")), camera));
    // The cameraType error is shown at the row of radio buttons, and the cameraModel error at the
    // text field.
    m_controls.insert(QStringLiteral("cameraType"), cameraRow);
    m_controls.insert(QStringLiteral("cameraModel"), model);

    // Importance of a feature.
    auto* importance = new QWidget;
    importance->setObjectName(QStringLiteral("featureImportanceMatrix"));
    auto* importanceLayout = new QHBoxLayout(importance);
    importanceLayout->setContentsMargins(0, 0, 0, 0);
    auto* importanceGroup = new QButtonGroup(importance);
    for (const char* level : {"Nice to have", "Important", "Essential"}) {
        auto* button = new QRadioButton(tr_(QString::fromLatin1(level)));
        button->setProperty("value", QString::fromLatin1(level));
        importanceGroup->addButton(button);
        importanceLayout->addWidget(button);
    }
    m_binder.bind(importanceGroup, QStringLiteral("answer8"));
    m_views.insert(QStringLiteral("howImportant"),
                   questionView(QStringLiteral("howImportant"),
                                tr_(QStringLiteral("How important is this feature to you?")), importance));
    m_controls.insert(QStringLiteral("howImportant"), importance);

    // The choices of what goes with the report.
    auto* profile = new QCheckBox(tr_(QStringLiteral("Send system profile")));
    profile->setObjectName(QStringLiteral("sendSystemProfileCheckBox"));
    m_binder.bind(profile, QStringLiteral("sendSystemProfile"));
    auto* profileView = new QWidget;
    profileView->setObjectName(QStringLiteral("systemProfile"));
    (new QVBoxLayout(profileView))->addWidget(profile);
    m_views.insert(QStringLiteral("systemProfile"), profileView);

    auto* logs = new QCheckBox(tr_(QStringLiteral("Send log files")));
    logs->setObjectName(QStringLiteral("sendLogsCheckBox"));
    m_binder.bind(logs, QStringLiteral("sendLogs"));
    m_sendFilesDescription = new QLabel;
    m_sendFilesDescription->setWordWrap(true);
    auto* logsView = new QWidget;
    logsView->setObjectName(QStringLiteral("sendFiles"));
    auto* logsLayout = new QVBoxLayout(logsView);
    logsLayout->addWidget(logs);
    logsLayout->addWidget(m_sendFilesDescription);
    m_views.insert(QStringLiteral("sendFiles"), logsView);

    auto* followUp = new QLabel(
        tr_(QStringLiteral("Please tell us the correspondence number of your earlier request on the next page.")));
    followUp->setObjectName(QStringLiteral("followUpDescription"));
    followUp->setWordWrap(true);
    m_views.insert(QStringLiteral("followUpDescription"), followUp);

    m_crashIntro = new QLabel;
    m_crashIntro->setObjectName(QStringLiteral("crashReportDescription"));
    m_crashIntro->setWordWrap(true);
    m_views.insert(QStringLiteral("crashReportDescription"), m_crashIntro);

    // Every view starts hidden, including the shared ruler.
    for (QWidget* v : m_views)
        v->hide();

    // The custom buttons under the pane.
    m_buttonView = new QWidget(view.get());
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    m_buttonView->hide();
    auto* buttons = new QHBoxLayout(m_buttonView);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_firstButton = new QPushButton(tr_(QStringLiteral("Show System Profile")));
    m_firstButton->setObjectName(QStringLiteral("firstButton"));
    m_secondButton = new QPushButton(tr_(QStringLiteral("Show Crash Report")));
    m_secondButton->setObjectName(QStringLiteral("secondButton"));
    buttons->addWidget(m_firstButton);
    buttons->addWidget(m_secondButton);
    connect(m_firstButton, &QPushButton::clicked, this, &DXFeedbackStep0AssistantPane::showSystemConfigurationInfo);
    connect(m_secondButton, &QPushButton::clicked, this, &DXFeedbackStep0AssistantPane::showCrashLogInfo);
    m_firstButton->hide();
    m_secondButton->hide();
    // The error note goes away when the questions scroll.
    connect(m_stack->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { dismissErrorPopover(); });

    // This must come after the buttons exist, because buildInitialViewArray uses m_buttonView
    // without checking it.
    buildInitialViewArray();
    m_stack->restack(m_viewOrder);
    return view;
}

void DXFeedbackStep0AssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    DXAssistantPane::willShowAssistantPane(controller);
    paneView();
    // When the controller already holds a feedback session, for example when going back from the
    // contact pane, the pane reuses it and rebuilds the views of its type. Otherwise it creates
    // one from sessionClassName, hands it to the controller and starts with only the pop-up. If
    // neither cast succeeds, m_session stays null and the pop-up is left empty.
    if (auto existing = std::dynamic_pointer_cast<DXFeedbackSession>(controller->session())) {
        m_session = existing;
        loadAssistantConfiguration();
        m_binder.setSession(m_session);
        selectionChanged();
    } else if (auto made = std::dynamic_pointer_cast<DXFeedbackSession>(
                   controller->createAssistantSessionFromClassName(sessionClassName()))) {
        m_session = made;
        controller->setSession(m_session);
        m_binder.setSession(m_session);
        buildInitialViewArray();
        loadAssistantConfiguration();
    }
    // The pop-up is rebuilt on each show. Its first row is Choose… with no data, followed by each
    // entry marked inPopUp, with the entry as the row's data.
    m_feedbackTypes.clear();
    m_typePopUp->clear();
    if (m_session) {
        m_typePopUp->addItem(tr_(QStringLiteral("Choose…")), QVariant());
        for (const QVariant& item : m_session->assistantConfiguration()) {
            const QVariantMap entry = item.toMap();
            if (!entry.value(DXFeedbackAssistantConfigurationInPopUp).toBool())
                continue;
            m_feedbackTypes << entry;
            m_typePopUp->addItem(entry.value(DXFeedbackAssistantConfigurationName).toString(), entry);
        }
    }

    // Crash mode: the application tells whether its last session crashed.
    bool crashMode = false;
    QObject* delegate = platform::Application::delegate();
    // The delegate's method is looked up by signature and its result is read as a QVariant. When
    // it is missing, crashMode stays false and a note is logged.
    if (delegate && delegate->metaObject()->indexOfMethod("showCrashReportFeedback()") >= 0) {
        QVariant answer;
        QMetaObject::invokeMethod(delegate, "showCrashReportFeedback", Q_RETURN_ARG(QVariant, answer));
        crashMode = answer.toBool();
    } else {
        DXLog(QStringLiteral("Developer, provide method 'showCrashReportFeedback' in Application Delegate!"));
    }
    // The crash type is forced either when the delegate reports a crash or when the session
    // already holds that type. selectionChanged then builds the crash views.
    if (m_session && (crashMode || m_session->feedbackType() == DXFeedbackSessionTypeCrashReport)) {
        // Support can tell from the log that the report was asked for after a crash.
        DXLog(QStringLiteral("%s - Asking for a crash report."), "-[DXFeedbackStep0AssistantPane willShow]");
        m_session->setFeedbackType(DXFeedbackSessionTypeCrashReport);
        selectionChanged();
    }
    if (m_session) {
        // The row is found by the display name of the type's entry among the pop-up entries. For
        // example, a crash type whose entry is not marked inPopUp, or an empty type, gives index
        // -1, which is clamped to 0, the Choose… row.
        const int index = m_typePopUp->findText(dxfeedback::entryForType(m_feedbackTypes, m_session->feedbackType())
                                                    .value(DXFeedbackAssistantConfigurationName)
                                                    .toString());
        m_typePopUp->setCurrentIndex(qMax(0, index));
    }
    // Refreshing last makes the controls show the values of the session that was just set.
    m_binder.refresh();
    updatePaneView();
}

void DXFeedbackStep0AssistantPane::didHideAssistantPane(DXAssistantController* controller) {
    // While the pane is hidden, it holds no session and its controls are bound to nothing.
    m_session.reset();
    m_binder.setSession(nullptr);
    DXAssistantPane::didHideAssistantPane(controller);
}

bool DXFeedbackStep0AssistantPane::shouldEnableNextStepButton(DXAssistantController*) {
    return m_session && !m_session->feedbackType().isEmpty();
}

void DXFeedbackStep0AssistantPane::selectionChanged() {
    if (!m_session)
        return;
    // Each row gives the type, whether the system profile is sent, the comment question, and
    // whether the logs description is set. Unlike the defaults in applyTypeDefaults,
    // sendSystemProfile is set again on every call for a known type.
    const QString type = m_session->feedbackType();
    const QString name = InfoPlist::localizedBundleName();
    const QString full = InfoPlist::fullProductName();
    struct Set {
        QString type;
        bool profile;
        const char* comment;
        bool logsText;
    };
    const Set sets[] = {
        {DXFeedbackSessionTypeIssueReport, true, "Other Comments:", true},
        {DXFeedbackSessionTypeFeatureRequest, false, "Feature Request:", false},
        {DXFeedbackSessionTypeGeneralComment, false, "Comment:", false},
        {DXFeedbackSessionTypeSupportFollowUp, true, "Additional Info:", true},
        {DXFeedbackSessionTypeCrashReport, true, "What is the last thing you tried to do before the crash occurred?",
         true},
    };
    // An empty or unknown type matches no row and falls back to showing only the pop-up.
    bool built = false;
    for (const Set& set : sets) {
        if (set.type != type)
            continue;
        m_session->setSendSystemProfile(set.profile);
        buildViewsForType(type);
        // The type's contact and logs defaults, once per chosen type.
        dxfeedback::applyTypeDefaults(*m_session, dxfeedback::entryForType(m_session->assistantConfiguration(), type));
        const bool crash = type == DXFeedbackSessionTypeCrashReport;
        m_commentTitle->setText(tr_(QString::fromLatin1(set.comment)));
        if (crash) {
            m_crashIntro->setText(
                tr_(QStringLiteral("%@ crashed the last time it was running. To investigate the issue and fix it for a "
                                   "future version of %@, you need to send us the crash information by completing this "
                                   "assistant."))
                    .replace(QStringLiteral("%@"), full));
        }
        if (set.logsText) {
            m_sendFilesDescription->setText(
                tr_(QStringLiteral("Sends more %@ related debug information, such as errors, with the report to the "
                                   "feedback server. "
                                   "You can see every item on the next page before it is sent."))
                    .replace(QStringLiteral("%@"), crash ? full : name));
        }
        built = true;
    }
    if (!built)
        buildInitialViewArray();
    // Updates the buttons so that the Next button follows the new type, through
    // shouldEnableNextStepButton.
    if (displayingAssistantController())
        displayingAssistantController()->updateButtons();
    m_binder.refresh();
    updatePaneView();
}

// Resets the pane to only the type pop-up and hides both sheet buttons and their bar.
void DXFeedbackStep0AssistantPane::buildInitialViewArray() {
    if (m_firstButton) {
        m_firstButton->hide();
        m_secondButton->hide();
    }
    m_buttonView->setVisible(false);
    m_viewOrder = {m_views.value(QStringLiteral("feedbackType"))};
}

// The camera flag is cleared first, so it holds only when the new type's list includes whatCamera.
void DXFeedbackStep0AssistantPane::buildViewsForType(const QString& type) {
    m_validateCameraView = false;
    const QVariantMap entry = dxfeedback::entryForType(m_session->assistantConfiguration(), type);
    m_firstButton->hide();
    m_secondButton->hide();
    m_buttonView->setVisible(false);
    // Without a views list the function returns early, and m_viewOrder keeps the order it had
    // before.
    if (!entry.contains(DXFeedbackAssistantConfigurationViews)) {
        DXLog(QStringLiteral("No views for feedbackType %@."), type);
        return;
    }
    QList<QWidget*> order;
    for (const QVariant& item : entry.value(DXFeedbackAssistantConfigurationViews).toList()) {
        const QString key = item.toString();
        if (key == QLatin1String("whatCamera"))
            m_validateCameraView = true;
        QWidget* view = m_views.value(key);
        // Keys that have no built view are logged and left out of the order. The flags and buttons
        // above still follow the key.
        if (!view) {
            DXLog(QStringLiteral("No view for key %@."), key);
            continue;
        }
        order << view;
        if (key == QLatin1String("systemProfile"))
            m_firstButton->show();
        if (key == QLatin1String("crashReportDescription"))
            m_secondButton->show();
    }
    // isHidden is used rather than isVisible: the buttons sit in a bar that is itself hidden here,
    // so isVisible would always be false.
    m_buttonView->setVisible(!m_firstButton->isHidden() || !m_secondButton->isHidden());
    m_viewOrder = order;
}

void DXFeedbackStep0AssistantPane::updatePaneView() {
    // Restacking moves the questions, so any error note is dismissed first.
    dismissErrorPopover();
    if (m_stack)
        m_stack->restack(m_viewOrder);
}

bool DXFeedbackStep0AssistantPane::shouldPerformNextStep(DXAssistantController* controller, QObject* sender) {
    // The base result is taken first but returned only when every check of the type passes.
    const bool base = DXAssistantPane::shouldPerformNextStep(controller, sender);
    if (!m_session)
        return false;
    using Check = bool (DXFeedbackSession::*)(platform::Error*) const;
    struct Step {
        Check check;
        const char* view;
        const char* control;
    };
    QList<Step> steps;
    const QString type = m_session->feedbackType();
    platform::Error error;
    // Scrolls the failing question into view and shows the error at its control. The control is
    // looked up in m_controls, not in m_views.
    auto fail = [&](const QString& view, const QString& control) {
        m_stack->scrollTo(m_views.value(view));
        displayError(error, m_controls.value(control));
        return false;
    };
    // An issue report checks its three questions in order, then the camera type and model when the
    // type shows whatCamera. The first failure stops the checks. Every other type, the crash
    // report included, checks the comment field, and a feature request also checks the importance.
    if (type == DXFeedbackSessionTypeIssueReport) {
        steps << Step{&DXFeedbackSession::validateActionPerformedWithError, "actionPerformed", "actionPerformed"}
              << Step{&DXFeedbackSession::validateWhatHappendWithError, "whatHappend", "whatHappend"}
              << Step{&DXFeedbackSession::validateWhatExpectedWithError, "expectedToHappen", "expectedToHappen"};
        if (m_validateCameraView) {
            steps << Step{&DXFeedbackSession::validateCameraTypeWithError, "whatCamera", "cameraType"}
                  << Step{&DXFeedbackSession::validateCameraModelWithError, "whatCamera", "cameraModel"};
        }
        for (const Step& step : steps) {
            // Calls the session's validator through the stored pointer to member.
            if (!(m_session.get()->*step.check)(&error))
                return fail(QString::fromLatin1(step.view), QString::fromLatin1(step.control));
        }
    } else {
        if (!m_session->validateCommentFieldForFeedbackTypeWithError(&error))
            return fail(QStringLiteral("comment"), QStringLiteral("comment"));
        if (type == DXFeedbackSessionTypeFeatureRequest && !m_session->validateFeatureImportanceWithError(&error)) {
            return fail(QStringLiteral("howImportant"), QStringLiteral("howImportant"));
        }
    }
    return base;
}

void DXFeedbackStep0AssistantPane::showMoreInfoSheet(const QString& title, const QString& description,
                                                     const QString& text) {
    // The sheet is built once and reused. It is window-modal to the pane's window. QPointer makes
    // it be built again if the dialog was destroyed.
    if (!m_sheet) {
        m_sheet = new QDialog(paneView()->window());
        m_sheet->setObjectName(QStringLiteral("moreInfoSheet"));
        m_sheet->setWindowModality(Qt::WindowModal);
        m_sheet->resize(520, 380);
        auto* layout = new QVBoxLayout(m_sheet);
        auto* titleLabel = new QLabel;
        titleLabel->setObjectName(QStringLiteral("sheetTitle"));
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        auto* descriptionLabel = new QLabel;
        descriptionLabel->setObjectName(QStringLiteral("sheetDescription"));
        descriptionLabel->setWordWrap(true);
        auto* content = new QPlainTextEdit;
        content->setObjectName(QStringLiteral("sheetContentTextView"));
        content->setReadOnly(true);
        auto* close = new QPushButton(tr_(QStringLiteral("Close")));
        connect(close, &QPushButton::clicked, this, &DXFeedbackStep0AssistantPane::closeMoreInfoSheet);
        layout->addWidget(titleLabel);
        layout->addWidget(descriptionLabel);
        layout->addWidget(content, 1);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
    // The labels and the text view are found again by object name each time the sheet is shown,
    // because the pane keeps no pointers to them.
    m_sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"))->setText(title);
    m_sheet->findChild<QLabel*>(QStringLiteral("sheetDescription"))->setText(description);
    m_sheet->findChild<QPlainTextEdit*>(QStringLiteral("sheetContentTextView"))->setPlainText(text);
    m_sheet->show();
}

void DXFeedbackStep0AssistantPane::showSystemConfigurationInfo() {
    // Worked out once per pane: it takes a while.
    if (m_systemProfileText.isEmpty()) {
        // The profile text is followed by the version string from DXSystemProfiler. An empty
        // profile result makes no difference, since the appended text keeps the cache non-empty.
        m_systemProfileText = DXPrivateSystemProfile::text() + QStringLiteral("\n\nMovie toolbox version: ")
                              + DXSystemProfiler::quickTimeVersionString() + QStringLiteral("\n\n");
    }
    showMoreInfoSheet(
        tr_(QStringLiteral("System Profile Information")),
        tr_(QStringLiteral(
            "The following information about this computer will be included in your feedback if you leave "
            "the checkbox enabled. It will help us track down the problem a lot faster.")),
        m_systemProfileText);
}

void DXFeedbackStep0AssistantPane::showCrashLogInfo() {
    // A throwaway session with sendLogs on is used only to collect the system information. Its
    // crashLog value is shown, or an empty text when there is none.
    DXFeedbackSession probe;
    probe.setSendLogs(true);
    showMoreInfoSheet(
        tr_(QStringLiteral("Crash Report")),
        tr_(QStringLiteral("The following crash information will be included in your feedback. We need it to see what "
                           "exactly happened when the application crashed.")),
        probe.collectSystemInformation().value(QStringLiteral("crashLog")).toString());
}

void DXFeedbackStep0AssistantPane::closeMoreInfoSheet() {
    // Closes the sheet only when it exists and is visible. A sheet that was never shown is left
    // alone.
    if (m_sheet && m_sheet->isVisible())
        m_sheet->close();
}
