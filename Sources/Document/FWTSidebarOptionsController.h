#pragma once
// The view tab: zoom, grid, frame overlay, blinking, onion skins, rotoscope and soundtrack,
// stacked in that order. It makes the feature panels and hands them to the window
// controller; the grid and overlay sections are its own (the grid's columns and rows and
// the overlay's aspect ratio are user defaults the compositor draws from).
#include "FWTSidebarPanelController.h"

#include "ActionChain.h"
#include "Observation.h"

#include <vector>

#include "FWTSidebarSection.h"
class QLabel;

class FWTSidebarOptionsController : public FWTSidebarPanelController, public platform::MenuItemValidator {
    Q_OBJECT
    Q_PROPERTY(QString overlayDescription READ overlayDescription)
    Q_PROPERTY(QString gridDescription READ gridDescription)
    Q_PROPERTY(bool gridContainerViewExpanded READ gridContainerViewExpanded WRITE setGridContainerViewExpanded)
    Q_PROPERTY(
        bool overlayContainerViewExpanded READ overlayContainerViewExpanded WRITE setOverlayContainerViewExpanded)
    Q_PROPERTY(bool zoomContainerViewExpanded READ zoomContainerViewExpanded WRITE setZoomContainerViewExpanded)

public:
    inline static const QString OverlayAspectWidthKey = QStringLiteral("Frame Overlay Aspect Width");
    inline static const QString OverlayAspectHeightKey = QStringLiteral("Frame Overlay Aspect Height");
    inline static const QString GridColumnsKey = QStringLiteral("Display Frame Overlay Grid Colums");
    inline static const QString GridRowsKey = QStringLiteral("Display Frame Overlay Grid Rows");

    FWTSidebarOptionsController();
    ~FWTSidebarOptionsController() override;

    static std::unique_ptr<FWTSidebarPanelController> make(FWTMovieDocumentWindowController* windowController,
                                                           DXDisclosureContainerView* containerView);

    void configureContentView() override;
    void bindValues() override;
    void unbindValues() override;
    void setNilValueForKey(const QString& key) override;

    QString overlayDescription() const;
    QString gridDescription() const;
    // Segment 0 adds one, segment 1 takes one away (never below 1).
    void updateGridColumns(int segment);
    void updateGridRows(int segment);

    bool gridContainerViewExpanded() const { return m_gridExpanded; }
    void setGridContainerViewExpanded(bool expanded);
    bool overlayContainerViewExpanded() const { return m_overlayExpanded; }
    void setOverlayContainerViewExpanded(bool expanded);
    bool zoomContainerViewExpanded() const { return m_zoomExpanded; }
    void setZoomContainerViewExpanded(bool expanded);

    // The onion-skin graphics-mode menu, chosen and validated by the onion panel.
    Q_INVOKABLE void graphicsModeAction(QObject* sender);
    bool validateMenuItem(platform::MenuItem* item) override;

    FWTSidebarSection* zoomOptionsView() const { return m_zoomOptionsView; }
    FWTSidebarSection* gridOptionsView() const { return m_gridOptionsView; }
    FWTSidebarSection* overlaysOptionsView() const { return m_overlaysOptionsView; }
    FWTSidebarSection* previewOptionsView() const { return m_previewOptionsView; }
    FWTSidebarSection* onionSkinningOptionsView() const { return m_onionSkinningOptionsView; }

private:
    void awakeFromNib();
    void buildGridAndOverlayControls();
    void updateCount(const QString& key, int segment);
    void announceDescriptions();

    QPointer<FWTSidebarSection> m_zoomOptionsView;
    QPointer<FWTSidebarSection> m_gridOptionsView;
    QPointer<FWTSidebarSection> m_overlaysOptionsView;
    QPointer<FWTSidebarSection> m_previewOptionsView;
    QPointer<FWTSidebarSection> m_onionSkinningOptionsView;
    QPointer<QLabel> m_gridLabel;
    QPointer<QLabel> m_overlayLabel;
    QMetaObject::Connection m_defaultsConnection;
    std::vector<platform::Observation> m_expandedStates;
    bool m_gridExpanded = false;
    bool m_overlayExpanded = false;
    bool m_zoomExpanded = false;
};
