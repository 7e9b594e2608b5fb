#pragma once
// The blinking panel: switches the compositor's alternation of live picture and stored frame
// on and off, sets its speed and whether the live phase is marked, and keeps these in the
// document state. The window forwards the blinking menu items to it.
#include "FWTCompositorParts.h"
#include "FWTViewPanel.h"

#include "Observation.h"

class FWTBlinkingController : public FWTBlinkingControllerInterface, public FWTViewPanel {
    Q_OBJECT
    Q_PROPERTY(bool isBlinking READ isBlinking WRITE setIsBlinking)
    Q_PROPERTY(float blinkingValue READ blinkingValue WRITE setBlinkingValue)
    Q_PROPERTY(bool markPreviewWhenBlinking READ markPreviewWhenBlinking WRITE setMarkPreviewWhenBlinking)
    Q_PROPERTY(bool hasStopMotionMovieFrames READ hasStopMotionMovieFrames WRITE setHasStopMotionMovieFrames)

public:
    static constexpr int OffTag = 5050;
    static constexpr int MarkTag = 5057;

    FWTBlinkingController();

    // The time each phase lasts for a speed value: (6 − √(3v)) / 5 s, 0 (stop) for v ≤ 0.
    static double phaseInterval(float value);

    bool isBlinking() const { return m_isBlinking; }
    void setIsBlinking(bool on);
    float blinkingValue() const { return m_blinkingValue; }
    void setBlinkingValue(float value) override;
    bool markPreviewWhenBlinking() const { return m_markPreviewWhenBlinking; }
    void setMarkPreviewWhenBlinking(bool mark) override;
    bool hasStopMotionMovieFrames() const { return m_hasStopMotionMovieFrames; }
    void setHasStopMotionMovieFrames(bool has) {
        setKeyValue(QStringLiteral("hasStopMotionMovieFrames"), m_hasStopMotionMovieFrames, has);
    }

    bool validateMenuItem(platform::MenuItem* item) override;
    KeyTable documentStateKeysDict() const override;
    // A new window never starts blinking: after the user defaults' values, blinking is off at
    // speed 1 until the document's own state says otherwise.
    using FWTBlinkingControllerInterface::restoreFromDict;
    void restoreFromDict(const platform::UserDefaults& source) override;
    void setNilValueForKey(const QString& key) override;
    void bindValues() override;
    void unbindValues() override;

public slots:
    void toggleMarkPreviewWhenBlinking(QObject* sender = nullptr);
    void blinkingMenuItemSelected(platform::MenuItem* item) override;
    void doMenuBlinkingMark(platform::MenuItem* item) override;

protected:
    FWTMovieDocumentWindowController* panelWindowController() const override { return windowController(); }
    void viewDidLoad() override;

private:
    void buildControls(QWidget* content);

    bool m_isBlinking = false;
    float m_blinkingValue = 1.0f;
    bool m_markPreviewWhenBlinking = false;
    bool m_hasStopMotionMovieFrames = false;
    platform::Observation m_framesBinding;
    std::vector<platform::Observation> m_controlBindings;
};
