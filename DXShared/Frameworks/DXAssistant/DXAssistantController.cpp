/*
 * Runs a multi-step assistant in one application-modal dialog: pane plug-ins are loaded from
 * folders at construction, the assistants come from the main bundle's Assistants.plist, and the
 * selected assistant's "Order" list maps each step index to a pane ID and so to a pane. m_allPanes
 * owns every pane, m_assistantPanes maps IDs to the panes in use, and displayAssistantPane swaps a
 * pane's view and buttons into the window. Back and Continue let the pane veto at once, then step
 * on a later event-loop turn. The dialog runs until it ends with ClosedResult or AbortedResult;
 * close requests pass through windowShouldClose.
 */
#include "DXAssistantController.h"

#include "Bundle.h"
#include "DXAssistantBundle.h"
#include "DXGradientView.h"
#include "DXLog.h"
#include "DXPlistLocalizer.h"
#include "DXSubmissionController.h"
#include "PropertyList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPluginLoader>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The step row has six fixed cells; steps past the sixth get no cell, and cells past the order's
// length stay empty.
constexpr int kStepCells = 6;

// An untranslated key is shown as itself, so the English key doubles as the default text.
QString text(const QString& key) { return DXAssistantLocalizedString(key, key); }

// The window tells its controller about close requests (title bar, Escape).
class AssistantWindow : public QDialog {
public:
    explicit AssistantWindow(DXAssistantController* controller) : m_controller(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // A close request passes when reject() is already ending the dialog or when the controller
        // agrees; otherwise the window stays open.
        if (m_closing || m_controller->windowShouldClose())
            event->accept();
        else
            event->ignore();
    }
    void reject() override {
        // Escape ends the dialog only when the controller agrees; m_closing is set around done()
        // so that a close event raised meanwhile is accepted without a second windowShouldClose
        // call, whose side effects (hiding the pane, dropping the session) should run once.
        if (m_controller->windowShouldClose()) {
            m_closing = true;
            QDialog::done(DXAssistantController::ClosedResult);
            m_closing = false;
        }
    }

private:
    DXAssistantController* m_controller;
    bool m_closing = false;
};

} // namespace

DXAssistantController::DXAssistantController() : DXAssistantController(platform::Bundle::mainBundle()) {}

DXAssistantController::DXAssistantController(const platform::Bundle* mainBundle, QObject* parent)
    : QObject(parent), m_mainBundle(mainBundle), m_terminate([] { QCoreApplication::quit(); }) {
    // The window must exist first, because updateButtons writes to its buttons.
    buildWindow();
    loadAssistentPanes();
    loadAssistants();
    // With no pane shown yet only the titles are set: Back is disabled at step 0 and Continue
    // keeps its default enabled state.
    updateButtons();
}

DXAssistantController::~DXAssistantController() {
    // Submissions still sending finish their worker before they go.
    m_submissionControllers.clear();
    // Pane views and button views are taken out of the window before it goes, so it does not
    // delete widgets the panes own; an unloaded pane is not asked for its view.
    for (auto& pane : m_allPanes) {
        if (QWidget* view = pane->isPaneLoaded() ? pane->paneView() : nullptr)
            view->setParent(nullptr);
        if (QWidget* buttons = pane->customButtonView())
            buttons->setParent(nullptr);
    }
}

QPixmap DXAssistantController::dot(bool active, bool enabled) {
    // The four step dots: the current step, a finished (checked) step and a later one.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(14, 14) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange(233, 80, 0);
    // An active but disabled step gets a paler orange; updateWindow always passes active together
    // with enabled.
    if (active) {
        painter.setPen(QPen(orange.darker(130), 1));
        painter.setBrush(enabled ? orange : orange.lighter(160));
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    } else if (enabled) {
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.setBrush(QColor(250, 250, 250));
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        painter.setPen(QPen(orange.darker(120), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(4.2, 7.3), QPointF(6.3, 9.4), QPointF(10, 4.8)}));
    } else {
        // A later step gets a smaller grey circle, 9 instead of 11 across.
        painter.setPen(QPen(QColor(160, 160, 160), 1));
        painter.setBrush(QColor(225, 225, 225));
        painter.drawEllipse(QRectF(2.5, 2.5, 9, 9));
    }
    return pixmap;
}

void DXAssistantController::buildWindow() {
    m_window = std::make_unique<AssistantWindow>(this);
    m_window->setObjectName(QStringLiteral("DXAssistant"));
    m_window->setWindowModality(Qt::ApplicationModal);
    auto* outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new DXGradientView(m_window.get());
    // Both stops are fully transparent, so nothing is painted until setBackgroundGradient supplies
    // real colours.
    m_background->setGradient({{0.0, QColor(255, 255, 255, 0)}, {1.0, QColor(255, 255, 255, 0)}});
    outer->addWidget(m_background);
    auto* layout = new QVBoxLayout(m_background);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_logoButton = new QPushButton(m_background);
    m_logoButton->setFlat(true);
    // Hidden until setLogoImage receives a non-null image.
    m_logoButton->hide();
    m_assistantTitle = new QLabel(m_background);
    QFont titleFont = m_assistantTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_assistantTitle->setFont(titleFont);
    header->addWidget(m_logoButton);
    header->addWidget(m_assistantTitle, 1);
    layout->addLayout(header);

    m_stepLayout = new QHBoxLayout;
    m_stepLayout->setSpacing(18);
    // Each cell pairs an image label with a name label in m_stepCells for updateWindow to fill;
    // the trailing stretch keeps them packed left.
    for (int i = 0; i < kStepCells; ++i) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(5);
        auto* image = new QLabel(m_background);
        auto* name = new QLabel(m_background);
        cell->addWidget(image);
        cell->addWidget(name);
        m_stepLayout->addLayout(cell);
        m_stepCells.append(qMakePair(image, name));
    }
    m_stepLayout->addStretch(1);
    layout->addLayout(m_stepLayout);

    m_backgroundImage = new QLabel(m_background);
    m_backgroundImage->hide();
    m_contentBox = new QWidget(m_background);
    m_contentBox->setObjectName(QStringLiteral("contentBox"));
    m_contentLayout = new QVBoxLayout(m_contentBox);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    // A fixed 480×300 placeholder holds the content area until the first pane is displayed, which
    // deletes it.
    m_content = m_placeholder = new QWidget(m_contentBox);
    m_content->setFixedSize(480, 300);
    m_contentLayout->addWidget(m_content);
    layout->addWidget(m_contentBox, 1);

    auto* buttons = new QHBoxLayout;
    m_customButtonView = new QWidget(m_background);
    m_customButtonView->setLayout(new QHBoxLayout);
    m_customButtonView->layout()->setContentsMargins(0, 0, 0, 0);
    m_goBackButton = new QPushButton(text(QStringLiteral("Back")), m_background);
    m_continueButton = new QPushButton(text(QStringLiteral("Continue")), m_background);
    // Continue is the default button, so Return moves on.
    m_continueButton->setDefault(true);
    buttons->addWidget(m_customButtonView);
    buttons->addStretch(1);
    buttons->addWidget(m_goBackButton);
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);

    // Each button passes itself as the sender, which panes receive in their step calls.
    connect(m_goBackButton, &QPushButton::clicked, this, [this] { previousStep(m_goBackButton); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { nextStep(m_continueButton); });
}

void DXAssistantController::refuse(const QString& line) {
    // Every refused plug-in is kept in m_loadFailures and also printed as a warning.
    m_loadFailures << line;
    qWarning().noquote() << line;
}

QStringList DXAssistantController::paneFolders() const {
    QStringList folders;
    if (m_mainBundle && !m_mainBundle->resourcePath().isEmpty())
        folders << m_mainBundle->resourcePath();
    // The application's own plug-ins are built beside the program (the resource tree holds
    // only data); never the current folder or a folder named by the environment.
    if (m_mainBundle == platform::Bundle::mainBundle() && QCoreApplication::instance()) {
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/AssistantPanes");
    }
    return folders;
}

void DXAssistantController::loadAssistentPanes() {
    for (const QString& folder : paneFolders()) {
        const QDir dir(folder);
        // Folders are read in name order, so on a clash of principal class the first by name wins,
        // and on a clash of pane ID the last one loaded takes the ID.
        for (const QString& name :
             dir.entryList({QStringLiteral("*.assistantPane")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            loadAssistantPaneWithPath(dir.filePath(name));
        }
    }
}

void DXAssistantController::loadAssistantPaneWithPath(const QString& path) {
    const QDir folder(path);
    // Only the first .so by name is used; a folder without one is refused like one with unreadable
    // metadata.
    const QStringList modules = folder.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    QPluginLoader loader(modules.isEmpty() ? QString() : folder.filePath(modules.first()));
    // The metadata is read from the file without running any of its code.
    const QJsonObject info =
        modules.isEmpty() ? QJsonObject() : loader.metaData().value(QStringLiteral("MetaData")).toObject();
    if (info.isEmpty()) {
        refuse(QStringLiteral("Could not initialize bundle: %1").arg(path));
        return;
    }
    const QString principal = info.value(QStringLiteral("NSPrincipalClass")).toString();
    if (principal.isEmpty()) {
        refuse(QStringLiteral("Could not obtain name of Principal Class for bundle: %1").arg(path));
        return;
    }
    // Checked before the plug-in's code is loaded; the name is recorded only after success, so a
    // refused plug-in does not block a later folder with the same principal class.
    if (m_principalClasses.contains(principal)) {
        refuse(QStringLiteral(
                   "Did not load bundle: %1 because its Principal Class was already used in another Assistant pane.")
                   .arg(path));
        return;
    }
    // The plug-in's code first runs here; a null result means loading failed, and errorString says
    // why.
    QObject* instance = loader.instance();
    auto* provider = qobject_cast<DXAssistantPaneProviderInterface*>(instance);
    if (!provider) {
        refuse(instance
                   ? QStringLiteral(
                         "Did not load bundle: %1 because its Principal Class is either not an NSObject subclass, or "
                         "does not conform to the AssistantPane Protocol.")
                         .arg(path)
                   : QStringLiteral("Could not initialize bundle: %1 (%2)").arg(path, loader.errorString()));
        return;
    }
    m_principalClasses << principal;
    const QVariantMap infoMap = info.toVariantMap();
    // The pane bundle is registered under the identifier from its metadata, with resources in its
    // own Resources subfolder, and is handed to the provider to build its panes.
    const platform::Bundle* bundle =
        platform::Bundle::registerBundle(infoMap.value(QStringLiteral("CFBundleIdentifier")).toString(),
                                         folder.filePath(QStringLiteral("Resources")), infoMap);
    // m_allPanes owns each pane while the ID map keeps a raw pointer; awakeFromAssistant runs
    // after both are set, so the pane is already findable by ID.
    for (auto& pane : provider->assistantPanes(bundle)) {
        DXAssistantPane* raw = pane.get();
        m_assistantPanes.insert(raw->paneID(), raw);
        m_allPanes.push_back(std::move(pane));
        raw->awakeFromAssistant();
    }
}

QList<DXAssistantPane*> DXAssistantController::loadedPanes() const {
    QList<DXAssistantPane*> panes;
    for (const auto& pane : m_allPanes) {
        // Only panes still holding their ID in the map count; one shadowed by a later pane with
        // the same ID stays alive but is left out. The list keeps loading order.
        if (m_assistantPanes.value(pane->paneID()) == pane.get())
            panes << pane.get();
    }
    return panes;
}

DXAssistantPane* DXAssistantController::paneWithID(const QString& paneID) const {
    return m_assistantPanes.value(paneID);
}

void DXAssistantController::loadAssistants() {
    // Without a bundle, or a readable and parsable Assistants.plist, the list stays as it was;
    // loadAssistantWithID tries again while it is empty.
    if (!m_mainBundle)
        return;
    QFile file(m_mainBundle->pathForResource(QStringLiteral("Assistants"), QStringLiteral("plist")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const auto plist = platform::PropertyList::fromData(file.readAll());
    if (!plist)
        return;
    // Texts are localized through the "AssistantsPlist" table, and selection restarts at the first
    // assistant and its first step.
    m_assistants = DXPlistLocalizer::localizeArray(plist->toList(), QStringLiteral("AssistantsPlist"), m_mainBundle);
    m_selectedAssistantIndex = 0;
    loadAssistantPaneOrder();
}

QStringList DXAssistantController::allAssistantIDs() const {
    QStringList ids;
    // An assistant without an ID adds an empty string, keeping positions aligned with
    // m_assistants.
    for (const QVariant& assistant : m_assistants)
        ids << assistant.toMap().value(QStringLiteral("ID")).toString();
    return ids;
}

void DXAssistantController::loadAssistantPaneOrder() {
    // An out-of-range index or missing "Order" gives an empty order, which hasNextStep and
    // hasPreviousStep treat as no steps.
    m_assistantPaneOrder = m_assistants.value(m_selectedAssistantIndex).toMap().value(QStringLiteral("Order")).toList();
    m_selectedAssistantPaneOrderIndex = 0;
}

bool DXAssistantController::loadAssistantWithID(const QString& identifier) {
    if (m_assistants.isEmpty())
        loadAssistants();
    if (identifier.isEmpty() || m_assistants.isEmpty()) {
        DXLog(QStringLiteral("Assistant with ID: %@ not found, loading aborted."), identifier);
        return false;
    }
    m_assistantID = identifier;
    // The first assistant with a matching ID wins and restarts at step 0, which
    // switchToAssistantWithID undoes when it keeps the step.
    for (int i = 0; i < m_assistants.size(); ++i) {
        if (m_assistants.at(i).toMap().value(QStringLiteral("ID")).toString() == identifier) {
            m_selectedAssistantIndex = i;
            loadAssistantPaneOrder();
            return true;
        }
    }
    DXLog(QStringLiteral("Assistant with ID: %@ not found, loading aborted."), identifier);
    return false;
}

QString DXAssistantController::assistantPaneIDForAssistantPaneAtIndex(int index) const {
    const QString id = index >= 0 && index < m_assistantPaneOrder.size()
                           ? m_assistantPaneOrder.at(index).toMap().value(QStringLiteral("ID")).toString()
                           : QString();
    if (id.isEmpty() && sDomainLevel[127] > 0) {
        // A negative index such as -1 is logged as 4294967295 because of the unsigned cast.
        DXLog(QStringLiteral("No Assistant Pane ID found for assistant pane at index %u (pane order %@)"),
              static_cast<unsigned>(index), m_assistantPaneOrder);
    }
    return id;
}

void DXAssistantController::resizeWindowForAssistantPane(DXAssistantPane* pane) {
    QWidget* view = pane->paneView();
    // The content area takes the pane's size; the window grows or shrinks around it with its
    // top-left corner where it is.
    QSize size = view->size();
    // A view never explicitly resized has a size Qt picked, so its size hint is used instead.
    if (!view->testAttribute(Qt::WA_Resized))
        size = view->sizeHint();
    // setFixedSize pins both bounds; a resizable pane then gets them reopened in its allowed
    // directions, e.g. a 500×320 pane resizable only horizontally gets minimum 500×320 and maximum
    // QWIDGETSIZE_MAX×320.
    m_contentBox->setFixedSize(size);
    const bool resizable = pane->allowsHorizontalResizing() || pane->allowsVerticalResizing();
    m_window->setSizeGripEnabled(resizable);
    if (resizable) {
        m_contentBox->setMinimumSize(size);
        m_contentBox->setMaximumSize(pane->allowsHorizontalResizing() ? QWIDGETSIZE_MAX : size.width(),
                                     pane->allowsVerticalResizing() ? QWIDGETSIZE_MAX : size.height());
    }
    m_window->adjustSize();
}

void DXAssistantController::displayAssistantPane(DXAssistantPane* pane) {
    // A null pane, as from an unknown ID, is ignored.
    if (!pane)
        return;
    DXAssistantPane* previous = m_currentAssistantPane;
    QWidget* view = pane->paneView();
    // A pane without a view is logged and nothing changes: no notifications are sent and the
    // previous pane stays.
    if (!view) {
        DXLog(QStringLiteral("Pane %@ does not provide a view."), pane->description());
        return;
    }
    // Order: previous willHide, new willShow, views swapped, new pane made current, previous
    // didHide, then didShow; didHide therefore already sees the new pane as current.
    if (previous)
        previous->willHideAssistantPane(this);
    pane->willShowAssistantPane(this);
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        // The placeholder is the only content the controller owns, so it alone is deleted, on a
        // later event-loop turn.
        if (m_content == m_placeholder) {
            m_placeholder = nullptr;
            m_content->deleteLater();
        } else {
            m_content->setParent(nullptr); // a pane's view: the pane owns it
        }
    }
    resizeWindowForAssistantPane(pane);
    view->setParent(m_contentBox);
    m_contentLayout->addWidget(view);
    view->show();
    m_content = view;
    // Widgets in the custom button area belong to panes, so all are detached, not deleted, before
    // the new pane's buttons go in.
    for (QWidget* child : m_customButtonView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        m_customButtonView->layout()->removeWidget(child);
        child->hide();
        child->setParent(nullptr);
    }
    if (QWidget* buttons = pane->customButtonView()) {
        m_customButtonView->layout()->addWidget(buttons);
        buttons->show();
    }
    m_currentAssistantPane = pane;
    if (previous)
        previous->didHideAssistantPane(this);
    view->setFocus();
    pane->didShowAssistantPane(this);
    updateWindow();
}

void DXAssistantController::displayAssistantPaneWithName(const QString& name) {
    // The first loaded pane with that name wins; an unknown name does nothing.
    for (DXAssistantPane* pane : loadedPanes()) {
        if (pane->paneName() == name) {
            displayAssistantPane(pane);
            return;
        }
    }
}

void DXAssistantController::displayAssistantPaneWithID(const QString& paneID) {
    displayAssistantPane(m_assistantPanes.value(paneID));
}

void DXAssistantController::displayFirstAssistantPane() {
    m_selectedAssistantPaneOrderIndex = 0;
    displayAssistantPaneAtIndex(0);
}

void DXAssistantController::displayNextAssistantPane() {
    // The index moves before the lookup even when the new index has no pane ID; then no pane
    // changes and only the buttons are updated.
    displayAssistantPaneAtIndex(++m_selectedAssistantPaneOrderIndex);
}

void DXAssistantController::displayPreviousAssistantPane() {
    displayAssistantPaneAtIndex(--m_selectedAssistantPaneOrderIndex);
}

void DXAssistantController::displayAssistantPaneAtIndex(int index) {
    const QString id = assistantPaneIDForAssistantPaneAtIndex(index);
    if (!id.isEmpty())
        displayAssistantPaneWithID(id);
    updateButtons();
}

void DXAssistantController::updateWindow() {
    // The window title is the selected assistant's localized "Name".
    m_window->setWindowTitle(
        m_assistants.value(m_selectedAssistantIndex).toMap().value(QStringLiteral("Name")).toString());
    if (m_currentAssistantPane)
        m_assistantTitle->setText(m_currentAssistantPane->paneTitle());
    // With four panes at step 2: cells 0 and 1 get a check mark and bold names, cell 2 the orange
    // dot, cell 3 a grey dot and a plain disabled name, and cells 4 and 5 stay empty.
    const int s = m_selectedAssistantPaneOrderIndex;
    for (int i = 0; i < m_stepCells.size(); ++i) {
        auto [image, name] = m_stepCells.at(i);
        if (i >= m_assistantPaneOrder.size()) {
            image->clear();
            name->clear();
            image->setEnabled(false);
            name->setEnabled(false);
            continue;
        }
        // A step whose ID has no loaded pane still gets a dot but an empty name.
        DXAssistantPane* pane = m_assistantPanes.value(assistantPaneIDForAssistantPaneAtIndex(i));
        name->setText(pane ? pane->paneName() : QString());
        const bool enabled = i <= s;
        image->setPixmap(dot(i == s, enabled));
        image->setEnabled(enabled);
        name->setEnabled(enabled);
        QFont font = name->font();
        font.setBold(enabled);
        name->setFont(font);
        // Room for the bold form, so a name does not jump or get cut when its step is reached.
        font.setBold(true);
        name->setMinimumWidth(QFontMetrics(font).horizontalAdvance(name->text()) + 2);
    }
}

QStringList DXAssistantController::stepTitles() const {
    QStringList titles;
    // Only named cells are listed, and disabled steps are marked, e.g. "Welcome", "Send (later)".
    for (const auto& [image, name] : m_stepCells) {
        if (!name->text().isEmpty())
            titles << name->text() + (name->isEnabled() ? QString() : QStringLiteral(" (later)"));
    }
    return titles;
}

void DXAssistantController::updateButtons() {
    // On the last step, or with no order at all, Continue reads Finish; with three panes that is
    // step 2.
    m_continueButton->setText(hasNextStep() ? text(QStringLiteral("Continue")) : text(QStringLiteral("Finish")));
    m_goBackButton->setText(text(QStringLiteral("Back")));
    // Without a current pane Continue keeps its enabled state; Back needs both an earlier step and
    // the pane's consent.
    if (m_currentAssistantPane)
        m_continueButton->setEnabled(m_currentAssistantPane->shouldEnableNextStepButton(this));
    m_goBackButton->setEnabled(hasPreviousStep() && m_currentAssistantPane
                               && m_currentAssistantPane->shouldEnablePreviousStepButton(this));
}

bool DXAssistantController::hasNextStep() const {
    return !m_assistantPaneOrder.isEmpty() && m_selectedAssistantPaneOrderIndex < m_assistantPaneOrder.size() - 1;
}

bool DXAssistantController::hasPreviousStep() const {
    return !m_assistantPaneOrder.isEmpty() && m_selectedAssistantPaneOrderIndex != 0;
}

void DXAssistantController::nextStep(QObject* sender) {
    // A pane can refuse the step at once, while the sender is surely alive.
    if (m_currentAssistantPane && !m_currentAssistantPane->shouldPerformNextStep(this, sender))
        return;
    // The step itself happens on a later turn of the event loop.
    QPointer<QObject> guard(sender);
    // The QPointer gives the deferred call a null sender if the button was destroyed meanwhile,
    // and the timer's context drops the call if the controller is gone.
    QTimer::singleShot(0, this, [this, guard] { nextStepAsync(guard.data()); });
}

void DXAssistantController::nextStepAsync(QObject* sender) {
    if (m_currentAssistantPane)
        m_currentAssistantPane->willPerformNextStep(this, sender);
    // Continue on the last step ends the assistant with ClosedResult, after willPerformNextStep
    // has run.
    if (!hasNextStep()) {
        closeAssistant();
        return;
    }
    displayNextAssistantPane();
    // didPerformNextStep goes to the newly shown pane, not the one that got willPerformNextStep.
    if (m_currentAssistantPane)
        m_currentAssistantPane->didPerformNextStep(this, sender);
}

void DXAssistantController::previousStep(QObject* sender) {
    if (m_currentAssistantPane && !m_currentAssistantPane->shouldPerformPreviousStep(this, sender))
        return;
    QPointer<QObject> guard(sender);
    QTimer::singleShot(0, this, [this, guard] { previousStepAsync(guard.data()); });
}

void DXAssistantController::previousStepAsync(QObject* sender) {
    if (m_currentAssistantPane)
        m_currentAssistantPane->willPerformPreviousStep(this, sender);
    displayPreviousAssistantPane();
    if (m_currentAssistantPane)
        m_currentAssistantPane->didPerformPreviousStep(this, sender);
}

void DXAssistantController::switchToAssistantWithID(const QString& identifier, bool nextStep) {
    // loadAssistantWithID resets the step to 0, so it is saved and restored, one further with
    // nextStep: switching at step 2 with nextStep shows step 3 of the new assistant.
    const int step = m_selectedAssistantPaneOrderIndex;
    loadAssistantWithID(identifier);
    m_selectedAssistantPaneOrderIndex = nextStep ? step + 1 : step;
    displayAssistantPaneAtIndex(m_selectedAssistantPaneOrderIndex);
}

bool DXAssistantController::updateAssistant() {
    if (!m_delegate)
        return false;
    // nullopt leaves things as they are, a null string closes the assistant, the current ID
    // changes nothing, and any other ID switches assistants one step further; true means something
    // was done.
    const auto answer = m_delegate->updatedAssistantIDForAssistantPane(
        this, assistantPaneIDForAssistantPaneAtIndex(m_selectedAssistantPaneOrderIndex));
    if (!answer)
        return false;
    if (answer->isNull()) {
        closeAssistant();
        return true;
    }
    if (*answer == m_assistantID)
        return false;
    switchToAssistantWithID(*answer, true);
    return true;
}

void DXAssistantController::showAssistantWithPaneAtIndex(int index) {
    m_selectedAssistantPaneOrderIndex = index;
    displayAssistantPaneAtIndex(index);
    // The window is centred on its screen's available area before each run.
    if (QScreen* screen = m_window->screen()) {
        const QRect area = screen->availableGeometry();
        m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    setActive(true);
    int result = 0;
    // exec() is entered again until the dialog ends with ClosedResult or AbortedResult; any other
    // result code reopens it at once.
    do {
        result = m_window->exec();
    } while (result != ClosedResult && result != AbortedResult);
    setActive(false);
}

void DXAssistantController::closeAssistant() {
    // Both endings drop the session and tell the current pane it was hidden, clearing it so no
    // later path repeats didHide; they differ only in the result code that ends the modal loop.
    m_session.reset();
    if (m_currentAssistantPane) {
        m_currentAssistantPane->didHideAssistantPane(this);
        m_currentAssistantPane = nullptr;
    }
    m_window->done(ClosedResult);
}

void DXAssistantController::abortAssistant() {
    m_session.reset();
    if (m_currentAssistantPane) {
        m_currentAssistantPane->didHideAssistantPane(this);
        m_currentAssistantPane = nullptr;
    }
    m_window->done(AbortedResult);
}

bool DXAssistantController::canCloseWindow() const { return firstAssistantPaneProbitingWindowClose() == nullptr; }

DXAssistantPane* DXAssistantController::firstAssistantPaneProbitingWindowClose() const {
    // Only panes from the current step on are asked: with order A, B, C at step 1, a refusing A
    // does not block closing but a refusing C does.
    for (int i = m_selectedAssistantPaneOrderIndex; i < m_assistantPaneOrder.size(); ++i) {
        DXAssistantPane* pane =
            m_assistantPanes.value(m_assistantPaneOrder.at(i).toMap().value(QStringLiteral("ID")).toString());
        if (pane && !pane->allowsClosingAssistantWindow())
            return pane;
    }
    return nullptr;
}

bool DXAssistantController::windowShouldClose() {
    if (canCloseWindow()) {
        if (m_currentAssistantPane) {
            m_currentAssistantPane->didHideAssistantPane(this);
            m_currentAssistantPane = nullptr;
        }
        m_session.reset();
        // The result is set first so that, when the accepted close event hides the dialog, exec
        // returns ClosedResult and the loop in showAssistantWithPaneAtIndex stops; the queued
        // done() runs once the current event handler has returned.
        m_window->setResult(ClosedResult);
        QTimer::singleShot(0, m_window.get(), [window = m_window.get()] { window->done(ClosedResult); });
        return true;
    }
    // On refusal the sheet explains why and the close request is ignored.
    showCantCloseSheet();
    return false;
}

void DXAssistantController::showCantCloseSheet() {
    // Built once, as a window-modal child of the assistant window, with localized default texts.
    if (!m_cantCloseSheet) {
        auto* sheet = new QDialog(m_window.get());
        sheet->setObjectName(QStringLiteral("cantCloseSheet"));
        sheet->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(sheet);
        m_closeAssistantTitle = new QLabel(sheet);
        QFont font = m_closeAssistantTitle->font();
        font.setBold(true);
        m_closeAssistantTitle->setFont(font);
        m_closeAssistantMessage = new QLabel(sheet);
        m_closeAssistantMessage->setWordWrap(true);
        m_closeAssistantMessage->setMinimumWidth(360);
        auto* buttons = new QHBoxLayout;
        m_closeAssistantCloseButton = new QPushButton(sheet);
        m_closeAssistantContinueButton = new QPushButton(sheet);
        m_closeAssistantContinueButton->setDefault(true);
        buttons->addStretch(1);
        buttons->addWidget(m_closeAssistantCloseButton);
        buttons->addWidget(m_closeAssistantContinueButton);
        layout->addWidget(m_closeAssistantTitle);
        layout->addWidget(m_closeAssistantMessage);
        layout->addLayout(buttons);
        m_closeAssistantTitle->setText(text(QStringLiteral("Assistant needs to be completed.")));
        m_closeAssistantMessage->setText(
            text(QStringLiteral("Click Continue to carry on with the assistant or click Quit to terminate this "
                                "application. The assistant will then "
                                "open the next time you start this application.")));
        m_closeAssistantCloseButton->setText(text(QStringLiteral("Quit")));
        m_closeAssistantContinueButton->setText(text(QStringLiteral("Continue")));
        connect(m_closeAssistantCloseButton, &QPushButton::clicked, this,
                &DXAssistantController::quitAssistantAndCloseSheet);
        connect(m_closeAssistantContinueButton, &QPushButton::clicked, this,
                &DXAssistantController::continueAssistantAndCloseSheet);
        m_cantCloseSheet = sheet;
    }
    // The first refusing pane may replace each text; a null string keeps the current text, an
    // empty non-null one blanks it.
    if (DXAssistantPane* pane = firstAssistantPaneProbitingWindowClose()) {
        if (!pane->closeAssistantTitle().isNull())
            m_closeAssistantTitle->setText(pane->closeAssistantTitle());
        if (!pane->closeAssistantMessage().isNull())
            m_closeAssistantMessage->setText(pane->closeAssistantMessage());
        if (!pane->closeAssistantContinueButton().isNull())
            m_closeAssistantContinueButton->setText(pane->closeAssistantContinueButton());
        if (!pane->closeAssistantCloseButton().isNull())
            m_closeAssistantCloseButton->setText(pane->closeAssistantCloseButton());
    }
    // open() returns at once; the sheet's buttons do the rest.
    m_cantCloseSheet->open();
}

void DXAssistantController::continueAssistantAndCloseSheet() {
    // The assistant stays on the same step.
    if (m_cantCloseSheet)
        m_cantCloseSheet->done(ClosedResult);
}

void DXAssistantController::quitAssistantAndCloseSheet() {
    if (m_cantCloseSheet)
        m_cantCloseSheet->done(ClosedResult);
    DXAssistantPane* pane = firstAssistantPaneProbitingWindowClose();
    // Quit acts only when the first refusing pane says closing terminates the application;
    // otherwise the click just closes the sheet. Acting, it ends the dialog, marks the controller
    // inactive and runs m_terminate.
    if (pane && pane->closingAssistantTerminatesApplication()) {
        m_window->done(ClosedResult);
        setActive(false);
        if (m_terminate)
            m_terminate();
    }
}

void DXAssistantController::setBackgroundGradient(const QGradientStops& stops) { m_background->setGradient(stops); }

void DXAssistantController::setBackgroundImage(const QPixmap& image) {
    m_backgroundImage->setPixmap(image);
    // A null pixmap hides the image.
    m_backgroundImage->setVisible(!image.isNull());
}

void DXAssistantController::setLogoImage(const QPixmap& image) {
    m_logoButton->setIcon(QIcon(image));
    // The icon size is in logical pixels: a 128×128 image at ratio 2 gives a 64×64 icon.
    m_logoButton->setIconSize(image.deviceIndependentSize().toSize());
    m_logoButton->setVisible(!image.isNull());
}

void DXAssistantController::feedSession(std::shared_ptr<DXAssistantSession> session) {
    // A session offered while the assistant is active is ignored; the current one stays.
    if (m_active)
        return;
    m_session = std::move(session);
}

std::shared_ptr<DXAssistantSession>
DXAssistantController::createAssistantSessionFromClassName(const QString& className) {
    auto session = DXAssistantSession::createSession(className);
    // Init data goes to the first session created successfully and is then cleared; a failed
    // creation keeps it. The result may be null.
    if (session && !m_sessionInitData.isEmpty()) {
        session->setSessionData(m_sessionInitData);
        m_sessionInitData.clear();
    }
    return session;
}

void DXAssistantController::addSubmissionController(std::unique_ptr<DXSubmissionController> controller) {
    // The controller takes ownership; its destructor clears these before anything else.
    m_submissionControllers.insert(std::move(controller));
}

void DXAssistantController::removeSubmissionController(DXSubmissionController* controller) {
    // Found by pointer identity with a linear search; an unknown pointer is ignored.
    for (auto it = m_submissionControllers.begin(); it != m_submissionControllers.end(); ++it) {
        if (it->get() == controller) {
            // It may be inside one of its own calls: it goes once that call has returned.
            auto node = m_submissionControllers.extract(it);
            // extract() takes the node out without destroying it, and release() leaves deleteLater
            // as the only deleter.
            node.value().release()->deleteLater();
            return;
        }
    }
}
