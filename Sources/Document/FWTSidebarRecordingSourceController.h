#pragma once
// The capture source section of the recording tab: a pop-up of every source's devices and,
// below it, the options view of the selected source. Its view is the section handed over at
// creation. Stores "View Expanded" per document.
#include "FWTViewController.h"

#include "Observation.h"

#include <QPushButton>

class FWTSidebarRecordingSourceController : public FWTViewController {
    Q_OBJECT
public:
    // The options area's height when the source has no options view.
    static constexpr int EmptyOptionsHeight = 10;

    FWTSidebarRecordingSourceController();
    ~FWTSidebarRecordingSourceController() override;

    KeyTable documentStateKeysDict() const override;
    void setup() override;
    void bindValues() override;
    void unbindValues() override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;

    // The device menu of the window's capture-source controller, with the selected device
    // chosen; unchanged while there is no menu or it is empty.
    void updateSourcePopupButton();
    // Puts the selected source's options view into the options area (10 points empty
    // without one) and resizes the section to match (animated when asked).
    void updateSourceOptionsView(bool animate = true);

    QPushButton* sourcePopupButton() const { return m_sourcePopupButton; }
    QWidget* optionsPlaceholderView() const { return m_optionsPlaceholderView; }

private:
    void makeOutlets();

    platform::Observation m_expanded;
    QPointer<QPushButton> m_sourcePopupButton;
    QPointer<QWidget> m_optionsPlaceholderView;
};
