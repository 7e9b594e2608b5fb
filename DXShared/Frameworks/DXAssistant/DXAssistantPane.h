#pragma once

// The base of every assistant pane: each operation of the pane interface with its default,
// the pane's configuration (identifier and view name may be set by the provider's list),
// the plug-in bundle it belongs to, and an error note pointing at a faulty control.
//
// Subclasses build their view in makePaneView(); it is made once, when first asked for.

#include "DXAssistantPaneProtocol.h"

#include <QPointer>
#include <QVariantMap>

#include <QLabel>

namespace platform {
class Error;
}

class DXAssistantPane : public QObject, public DXAssistantPaneProtocol {
    Q_OBJECT
public:
    // `config` holds DXAssistantPaneID / DXAssistantPaneNibName and the pane's own keys.
    explicit DXAssistantPane(const platform::Bundle* bundle, const QVariantMap& config = {}, QObject* parent = nullptr);
    ~DXAssistantPane() override;

    const platform::Bundle* bundle() const { return m_bundle; }
    QVariantMap paneConfig() const { return m_config; }
    QString assistantPaneID() const { return m_assistantPaneID; }
    void setAssistantPaneID(const QString& id) { m_assistantPaneID = id; }
    QString assistantPaneNibName() const { return m_assistantPaneNibName; }
    void setAssistantPaneNibName(const QString& name) { m_assistantPaneNibName = name; }
    DXAssistantController* assistantController() const { return m_assistantController; }
    void setAssistantController(DXAssistantController* controller) { m_assistantController = controller; }

    // The pane interface with its defaults.
    void awakeFromAssistant() override {}
    QString paneID() const override;
    QString viewNibName() const override;
    QWidget* paneView() override;
    QWidget* customButtonView() override { return nullptr; }
    QString paneName() const override;
    QString paneTitle() const override { return QStringLiteral("Customize Title!"); }
    QString sessionClassName() const override { return {}; }
    bool allowsHorizontalResizing() const override { return false; }
    bool allowsVerticalResizing() const override { return false; }
    bool allowsClosingAssistantWindow() const override { return true; }
    QString closeAssistantTitle() const override { return {}; }
    QString closeAssistantMessage() const override { return {}; }
    QString closeAssistantContinueButton() const override { return {}; }
    QString closeAssistantCloseButton() const override { return {}; }
    bool closingAssistantTerminatesApplication() const override { return false; }
    bool isActive() const override { return m_active; }
    DXAssistantController* displayingAssistantController() const override { return m_assistantController; }
    bool shouldEnableNextStepButton(DXAssistantController*) override { return true; }
    bool shouldEnablePreviousStepButton(DXAssistantController*) override { return true; }
    bool shouldPerformNextStep(DXAssistantController*, QObject*) override { return true; }
    bool shouldPerformPreviousStep(DXAssistantController*, QObject*) override { return true; }
    void willPerformNextStep(DXAssistantController*, QObject*) override {}
    void didPerformNextStep(DXAssistantController*, QObject*) override {}
    void willPerformPreviousStep(DXAssistantController*, QObject*) override {}
    void didPerformPreviousStep(DXAssistantController*, QObject*) override {}
    void willShowAssistantPane(DXAssistantController* controller) override;
    void didShowAssistantPane(DXAssistantController*) override {}
    void willHideAssistantPane(DXAssistantController* controller) override;
    void didHideAssistantPane(DXAssistantController* controller) override;

    bool loadPane();
    bool isPaneLoaded() const { return m_isPaneLoaded; }
    QString description() const;

    // Shows the error's failure reason in a note under `element`; the note goes away when
    // the element is edited, the window moves, resizes, closes or opens a sheet, or an
    // enclosing scroll area scrolls. One note at a time.
    void displayError(const platform::Error& error, QWidget* element);
    void dismissErrorPopover();
    QWidget* errorPopover() const { return m_errorPopover.data(); }

protected:
    // The pane's view; null (logged) when it cannot be made.
    virtual std::unique_ptr<QWidget> makePaneView();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const platform::Bundle* m_bundle = nullptr;
    QVariantMap m_config;
    QString m_assistantPaneID;
    QString m_assistantPaneNibName;
    DXAssistantController* m_assistantController = nullptr;
    std::unique_ptr<QWidget> m_paneView;
    bool m_isPaneLoaded = false;
    bool m_active = false;
    QPointer<QLabel> m_errorPopover;
    QList<QPointer<QObject>> m_watched;
};
