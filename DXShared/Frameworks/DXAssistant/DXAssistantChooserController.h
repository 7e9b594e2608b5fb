#pragma once

// Decides, by asking its delegate, whether and which assistant to show at launch, at quit
// and from three menu commands, and shows it modally through its own assistant window.

#include "DXAssistantController.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class DXAssistantChooserController;

class DXAssistantChooserDelegate : public DXAssistantControllerDelegate {
public:
    // Each question: nullopt when the delegate has no answer (not implemented); otherwise
    // whether to show, with the identifier stored through `identifier` when given.
    virtual std::optional<bool> shouldShowAssistantAtLaunchTime(DXAssistantChooserController*, QString*) {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldShowAssistantAtTerminateTime(DXAssistantChooserController*, QString*) {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldShowFeedbackAssistant(DXAssistantChooserController*, QString*) {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldShowGettingStartedMovieAssistant(DXAssistantChooserController*, QString*) {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldShowAppStoreGetInTouchAssistant(DXAssistantChooserController*, QString*) {
        return std::nullopt;
    }
    virtual void willShowAssistantController(DXAssistantChooserController*, DXAssistantController*) {}
    virtual void didShowAssistantController(DXAssistantChooserController*, DXAssistantController*) {}
    std::optional<QString> updatedAssistantIDForAssistantPane(DXAssistantController*, const QString&) override {
        return std::nullopt;
    }
};

class DXAssistantChooserController : public QObject, public DXAssistantControllerDelegate {
    Q_OBJECT
public:
    static DXAssistantChooserController& sharedController();
    // A chooser over assistants made by `makeController` (tests use their own resources).
    explicit DXAssistantChooserController(std::function<std::unique_ptr<DXAssistantController>()> makeController = {},
                                          QObject* parent = nullptr);
    ~DXAssistantChooserController() override;

    DXAssistantController* assistantController() const { return m_assistantController.get(); }
    DXAssistantChooserDelegate* delegate() const { return m_delegate; }
    void setDelegate(DXAssistantChooserDelegate* delegate) { m_delegate = delegate; }
    std::function<void()> completionBlock() const { return m_completionBlock; }
    void setCompletionBlock(std::function<void()> block) { m_completionBlock = std::move(block); }
    QVariantMap sessionInitData() const { return m_sessionInitData; }
    void setSessionInitData(const QVariantMap& data) { m_sessionInitData = data; }

    bool willShowAssistantAtLaunchTime();
    void applicationDidFinishLaunching();
    bool willShowAssistantAtTerminateTime();
    // True: terminate now; false: an assistant was shown instead.
    bool applicationShouldTerminate();
    bool canShowFeedbackAssistant();
    void showFeedbackAssistant();
    bool canShowGettingStartedMovieAssistant();
    void showGettingStartedMovieAsistant();
    bool canShowAppStoreGetInTouchAssistant();
    void showAppStoreGetInTouchAssistant();
    bool showAssistantWithIdentifier(const QString& identifier);

    std::optional<QString> updatedAssistantIDForAssistantPane(DXAssistantController* controller,
                                                              const QString& paneID) override;

private:
    using Question = std::optional<bool> (DXAssistantChooserDelegate::*)(DXAssistantChooserController*, QString*);
    bool can(Question question);
    void show(Question question);
    void showAssistantModally();

    std::function<std::unique_ptr<DXAssistantController>()> m_makeController;
    std::unique_ptr<DXAssistantController> m_assistantController;
    DXAssistantChooserDelegate* m_delegate = nullptr;
    std::function<void()> m_completionBlock;
    QVariantMap m_sessionInitData;
};
