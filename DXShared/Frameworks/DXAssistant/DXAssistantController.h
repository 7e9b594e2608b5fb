#pragma once

// The step-by-step assistant window. At creation it loads every pane plug-in of the
// application's resources and the application's list of assistants ("Assistants.plist": ID,
// Name, Order of pane IDs, localized with "AssistantsPlist"). One assistant at a time runs
// in an application-modal window: the current pane's view, a row of step dots with the
// panes' names, a title, Back and Continue and an optional pane button view. The controller
// owns the running assistant's session and keeps submissions alive while they run.

#include "DXAssistantPane.h"
#include "DXAssistantSession.h"

#include <QDialog>
#include <QGradientStops>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class DXGradientView;
class DXSubmissionController;

class DXAssistantControllerDelegate {
public:
    virtual ~DXAssistantControllerDelegate() = default;
    // The assistant that should run now for the pane at the current step: an identifier,
    // a null string to end the assistant, or nullopt when the delegate has no opinion.
    virtual std::optional<QString> updatedAssistantIDForAssistantPane(DXAssistantController* controller,
                                                                      const QString& paneID) = 0;
};

class DXAssistantController : public QObject {
    Q_OBJECT
public:
    static constexpr int ClosedResult = -998;
    static constexpr int AbortedResult = -999;

    // Loads the plug-ins and the assistants list of the main bundle's resources.
    DXAssistantController();
    // The same for another bundle (tests point it at a temporary resource folder).
    explicit DXAssistantController(const platform::Bundle* mainBundle, QObject* parent = nullptr);
    ~DXAssistantController() override;

    // --- panes and assistants ---
    // Where plug-ins are looked for: the main bundle's resources and, for the application's
    // own bundle, "AssistantPanes" beside the program.
    QStringList paneFolders() const;
    void loadAssistentPanes();
    void loadAssistantPaneWithPath(const QString& path);
    void loadAssistants();
    QStringList allAssistantIDs() const;
    bool loadAssistantWithID(const QString& identifier);
    void loadAssistantPaneOrder();
    QString assistantPaneIDForAssistantPaneAtIndex(int index) const;
    DXAssistantPane* paneWithID(const QString& paneID) const;
    // Every loaded pane in load order.
    QList<DXAssistantPane*> loadedPanes() const;
    // Why plug-ins were refused, one line each, in order.
    QStringList loadFailures() const { return m_loadFailures; }

    // --- showing ---
    void displayAssistantPane(DXAssistantPane* pane);
    void displayAssistantPaneWithName(const QString& name);
    void displayAssistantPaneWithID(const QString& paneID);
    void displayFirstAssistantPane();
    void displayNextAssistantPane();
    void displayPreviousAssistantPane();
    void displayAssistantPaneAtIndex(int index);
    void updateButtons();
    void updateWindow();
    bool updateAssistant();

    void nextStep(QObject* sender = nullptr);
    void previousStep(QObject* sender = nullptr);
    // Runs the assistant modally from that step; returns when it has ended.
    void showAssistantWithPaneAtIndex(int index);
    void showAssistant(QObject* sender = nullptr) {
        Q_UNUSED(sender)
        showAssistantWithPaneAtIndex(0);
    }
    void switchToAssistantWithID(const QString& identifier, bool nextStep = false);
    void closeAssistant();
    void abortAssistant();

    bool canCloseWindow() const;
    DXAssistantPane* firstAssistantPaneProbitingWindowClose() const;
    bool hasNextStep() const;
    bool hasPreviousStep() const;
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // Asked when the user closes the window: closes, or shows the refusal sheet.
    bool windowShouldClose();

    // --- state ---
    QDialog* assistantWindow() const { return m_window.get(); }
    QVariantList assistantPaneOrder() const { return m_assistantPaneOrder; }
    QVariantList assistants() const { return m_assistants; }
    DXAssistantPane* currentAssistantPane() const { return m_currentAssistantPane; }
    QString assistantID() const { return m_assistantID; }
    int selectedAssistantPaneIndex() const { return m_selectedAssistantPaneOrderIndex; }
    DXAssistantControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(DXAssistantControllerDelegate* delegate) { m_delegate = delegate; }
    void setBackgroundGradient(const QGradientStops& stops);
    void setBackgroundImage(const QPixmap& image);
    void setLogoImage(const QPixmap& image);

    // --- session ---
    std::shared_ptr<DXAssistantSession> session() const { return m_session; }
    void setSession(std::shared_ptr<DXAssistantSession> session) { m_session = std::move(session); }
    // As setSession, but ignored while the assistant runs.
    void feedSession(std::shared_ptr<DXAssistantSession> session);
    // A new session of that class; takes sessionInitData once. Not installed.
    std::shared_ptr<DXAssistantSession> createAssistantSessionFromClassName(const QString& className);
    QVariantMap sessionInitData() const { return m_sessionInitData; }
    void setSessionInitData(const QVariantMap& data) { m_sessionInitData = data; }

    // --- submissions ---
    void addSubmissionController(std::unique_ptr<DXSubmissionController> controller);
    void removeSubmissionController(DXSubmissionController* controller);
    int submissionControllerCount() const { return static_cast<int>(m_submissionControllers.size()); }

    // Ends the application when the refusal sheet's Quit says so (tests replace it).
    void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }

    // The refusal sheet, while it is shown.
    QDialog* cantCloseSheet() const { return m_cantCloseSheet.data(); }
    void quitAssistantAndCloseSheet();
    void continueAssistantAndCloseSheet();

    QPushButton* goBackButton() const { return m_goBackButton; }
    QPushButton* continueButton() const { return m_continueButton; }
    QLabel* assistantTitle() const { return m_assistantTitle; }
    // The step names as shown, and which are enabled.
    QStringList stepTitles() const;

private:
    void buildWindow();
    void resizeWindowForAssistantPane(DXAssistantPane* pane);
    void nextStepAsync(QObject* sender);
    void previousStepAsync(QObject* sender);
    void showCantCloseSheet();
    void refuse(const QString& line);
    static QPixmap dot(bool active, bool enabled);

    const platform::Bundle* m_mainBundle = nullptr;
    DXAssistantControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<DXAssistantSession> m_session;
    std::vector<std::unique_ptr<DXAssistantPane>> m_allPanes; // owned, in load order
    QMap<QString, DXAssistantPane*> m_assistantPanes;         // by pane ID, the later wins
    QStringList m_principalClasses;
    QStringList m_loadFailures;
    DXAssistantPane* m_currentAssistantPane = nullptr;
    QVariantList m_assistants;
    int m_selectedAssistantIndex = 0;
    QVariantList m_assistantPaneOrder;
    int m_selectedAssistantPaneOrderIndex = 0;
    bool m_active = false;
    QString m_assistantID;
    QVariantMap m_sessionInitData;
    std::set<std::unique_ptr<DXSubmissionController>> m_submissionControllers;
    std::function<void()> m_terminate;

    std::unique_ptr<QDialog> m_window;
    DXGradientView* m_background = nullptr;
    QLabel* m_backgroundImage = nullptr;
    QPushButton* m_logoButton = nullptr;
    QLabel* m_assistantTitle = nullptr;
    QWidget* m_contentBox = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_placeholder = nullptr; // shown until the first pane
    QWidget* m_customButtonView = nullptr;
    QHBoxLayout* m_stepLayout = nullptr;
    QList<QPair<QLabel*, QLabel*>> m_stepCells;
    QPushButton* m_goBackButton = nullptr;
    QPushButton* m_continueButton = nullptr;
    QPointer<QDialog> m_cantCloseSheet;
    QLabel* m_closeAssistantTitle = nullptr;
    QLabel* m_closeAssistantMessage = nullptr;
    QPushButton* m_closeAssistantContinueButton = nullptr;
    QPushButton* m_closeAssistantCloseButton = nullptr;
};
