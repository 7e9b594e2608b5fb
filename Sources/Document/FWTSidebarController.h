#pragma once
// The sidebar of the document window: the right-hand side of the main split, with three
// buttons over a tab view of three panels, recording (0), view (1) and compositing (2).
// Pressing the button of the shown panel collapses or expands the sidebar; pressing another
// shows that panel (expanding the sidebar when needed). It makes the three panel
// controllers and hands them to the window controller.
#include "FWTViewController.h"

#include "DXDisclosureContainerView.h"
#include "FWTSidebarTabView.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QString>

#include <memory>

class FWTSidebarController : public FWTViewController {
    Q_OBJECT
    Q_PROPERTY(int panel READ panel WRITE setPanel)
    Q_PROPERTY(QString recordingPanelString READ recordingPanelString)
    Q_PROPERTY(QString optionsPanelString READ optionsPanelString)
    Q_PROPERTY(QString compositingPanelString READ compositingPanelString)

public:
    static constexpr int RecordingPanel = 0;
    static constexpr int OptionsPanel = 1;
    static constexpr int CompositingPanel = 2;
    // The divider stays between the split's width minus these (the sidebar's widest and
    // narrowest width).
    static constexpr int MaximumSidebarWidth = 512;
    static constexpr int MinimumSidebarWidth = 301;
    inline static const QString SplitViewAutosaveName = QStringLiteral("FWTMainSplitViewPosition");

    // Builds the sidebar into `mainSplitView` (whose first widget is the preview side),
    // then makes the three panels and hands them to the window controller.
    FWTSidebarController(FWTMovieDocumentWindowController* windowController, QSplitter* mainSplitView);
    ~FWTSidebarController() override;

    int panel() const;
    void setPanel(int panel);
    void showSidebarPanelAtIndex(int index);
    void revealOptionsPanel();
    void toggleSidebar();
    void collapseSidebar();
    void expandSidebar();
    bool isSidebarCollapsed() const;

    // The menu title of a panel: its "Hide" text while it is shown and the sidebar is
    // expanded, else its "Show" text; empty (and a log line) for another index.
    QString menuStringForPanelIndex(int index) const;
    QString recordingPanelString() const { return menuStringForPanelIndex(RecordingPanel); }
    QString optionsPanelString() const { return menuStringForPanelIndex(OptionsPanel); }
    QString compositingPanelString() const { return menuStringForPanelIndex(CompositingPanel); }
    static QString trackingKeyForPanel(int index);

    // The divider's allowed range for a split of that width.
    static int minimumDividerPosition(int splitWidth) { return splitWidth - MaximumSidebarWidth; }
    static int maximumDividerPosition(int splitWidth) { return splitWidth - MinimumSidebarWidth; }

    QSplitter* mainSplitView() const { return m_mainSplitView; }
    QWidget* sidebarSubview() const { return m_sidebarSubview; }
    FWTSidebarTabView* tabView() const { return m_tabView; }
    QAbstractButton* button(int index) const;
    DXDisclosureContainerView* containerView(int index) const;
    QScrollArea* scrollView(int index) const;

    void bindValues() override;
    void unbindValues() override;

private:
    void synchronizeButtons();
    void updateStrings();
    void sidebarVisibilityChanged();
    void saveSplitPosition() const;
    void restoreSplitPosition();

    QPointer<QSplitter> m_mainSplitView;
    QPointer<QWidget> m_sidebarSubview;
    QPointer<FWTSidebarTabView> m_tabView;
    QPointer<QAbstractButton> m_buttons[3];
    QPointer<QScrollArea> m_scrollViews[3];
    QPointer<DXDisclosureContainerView> m_containers[3];
    std::unique_ptr<QObject> m_visibilityWatcher;
    bool m_observingSidebar = false;
};
