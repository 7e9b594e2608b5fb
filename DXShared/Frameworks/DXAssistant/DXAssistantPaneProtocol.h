#pragma once

// What the assistant window asks of a pane, and how a pane plug-in hands over its panes.
//
// A pane plug-in is a folder "<Name>.assistantPane" in the application's resources holding
// one Qt plugin module (its metadata carries the Info keys: NSPrincipalClass,
// CFBundleIdentifier, CFBundleName, optionally DXAssistantPaneConfiguration) and a
// Resources/ folder with its strings, images and pane configuration list. The window reads
// the metadata before it loads any code; the plugin object must implement
// DXAssistantPaneProviderInterface.

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <memory>
#include <vector>

class QWidget;
class DXAssistantController;
class DXAssistantPane;

namespace platform {
class Bundle;
}

#define DXAssistantPaneProviderInterface_iid "com.draxo.AssistantPaneProvider/1"

class DXAssistantPaneProtocol {
public:
    virtual ~DXAssistantPaneProtocol() = default;

    virtual void awakeFromAssistant() = 0;
    virtual QString paneID() const = 0;
    virtual QString viewNibName() const = 0;
    virtual QWidget* paneView() = 0;
    virtual QWidget* customButtonView() = 0;
    virtual QString paneName() const = 0;
    virtual QString paneTitle() const = 0;
    virtual QString sessionClassName() const = 0;
    virtual bool allowsHorizontalResizing() const = 0;
    virtual bool allowsVerticalResizing() const = 0;
    virtual bool allowsClosingAssistantWindow() const = 0;
    virtual QString closeAssistantTitle() const = 0;
    virtual QString closeAssistantMessage() const = 0;
    virtual QString closeAssistantContinueButton() const = 0;
    virtual QString closeAssistantCloseButton() const = 0;
    virtual bool closingAssistantTerminatesApplication() const = 0;
    virtual bool isActive() const = 0;
    virtual DXAssistantController* displayingAssistantController() const = 0;

    virtual bool shouldEnableNextStepButton(DXAssistantController* controller) = 0;
    virtual bool shouldEnablePreviousStepButton(DXAssistantController* controller) = 0;
    virtual bool shouldPerformNextStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual bool shouldPerformPreviousStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual void willPerformNextStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual void didPerformNextStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual void willPerformPreviousStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual void didPerformPreviousStep(DXAssistantController* controller, QObject* sender) = 0;
    virtual void willShowAssistantPane(DXAssistantController* controller) = 0;
    virtual void didShowAssistantPane(DXAssistantController* controller) = 0;
    virtual void willHideAssistantPane(DXAssistantController* controller) = 0;
    virtual void didHideAssistantPane(DXAssistantController* controller) = 0;
};

// Implemented by the plugin object of every pane plug-in.
class DXAssistantPaneProviderInterface {
public:
    virtual ~DXAssistantPaneProviderInterface() = default;
    // The plug-in's panes, in order; `bundle` is the plug-in's own (strings, images, lists).
    virtual std::vector<std::unique_ptr<DXAssistantPane>> assistantPanes(const platform::Bundle* bundle) = 0;
};

Q_DECLARE_INTERFACE(DXAssistantPaneProviderInterface, DXAssistantPaneProviderInterface_iid)
