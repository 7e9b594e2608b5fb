/*
 * The properties declared here are the keys that the bindings, the document state table and
 * setNilValueForKey use by name. The property names must therefore match SkinCountKey,
 * OnionSkinningKey and GraphicsModeKey in the implementation. The menu tags split into ranges:
 * OffTag and the five tags after it are the skin counts 0…5. BlendModeTag and
 * FirstModeTag…LastModeTag are graphics modes. The Observation members hold live bindings and
 * observations, and clearing or cancelling one ends it. The capture track is held through a
 * QPointer, so a track deleted elsewhere reads as null.
 */
#pragma once
// The onion-skin panel: switches the capture track's onion skins on and off, sets their
// number and graphics mode, follows the track both ways and keeps the settings in the
// document state. The window forwards the onion-skin menu items to it.
#include "FWTCompositorParts.h"
#include "FWTViewPanel.h"

#include "Observation.h"

#include <QPointer>

#include <vector>

#include "FWTCaptureTrack.h"

class FWTOnionSkinsController : public FWTOnionSkinsControllerInterface, public FWTViewPanel {
    Q_OBJECT
    Q_PROPERTY(int skinCount READ skinCount WRITE setSkinCount)
    Q_PROPERTY(bool isOnionSkinning READ isOnionSkinning WRITE setIsOnionSkinning)
    Q_PROPERTY(int onionSkinningGraphicsMode READ onionSkinningGraphicsMode WRITE setOnionSkinningGraphicsMode)
    Q_PROPERTY(bool hasStopMotionMovieFrames READ hasStopMotionMovieFrames WRITE setHasStopMotionMovieFrames)
    Q_CLASSINFO("dependentKeys:isOnionSkinning", "skinCount")

public:
    // The count items are OffTag + n for n skins, from 1 to 5.
    static constexpr int OffTag = 5031;
    static constexpr int BlendModeTag = 5037;
    static constexpr int FirstModeTag = 5371;
    static constexpr int LastModeTag = 5373;

    FWTOnionSkinsController();
    ~FWTOnionSkinsController() override;

    int skinCount() const { return m_skinCount; }
    void setSkinCount(int count) override;
    bool isOnionSkinning() const { return m_isOnionSkinning; }
    void setIsOnionSkinning(bool on);
    int onionSkinningGraphicsMode() const override { return m_graphicsMode; }
    void setOnionSkinningGraphicsMode(int mode) override;
    bool hasStopMotionMovieFrames() const { return m_hasStopMotionMovieFrames; }
    // Uses setKeyValue so the switch's enabled binding sees the change.
    void setHasStopMotionMovieFrames(bool has) {
        setKeyValue(QStringLiteral("hasStopMotionMovieFrames"), m_hasStopMotionMovieFrames, has);
    }
    FWTCaptureTrack* theCaptureTrack() const { return m_captureTrack; }
    void setTheCaptureTrack(FWTCaptureTrack* track);

    // The graphics mode a mode item stands for (tags 5371…5373 and 5037).
    static int getGraphicsModeForMenuItem(int tag);

    bool validateMenuItem(platform::MenuItem* item) override;
    KeyTable documentStateKeysDict() const override;
    void setNilValueForKey(const QString& key) override;
    void bindValues() override;
    void unbindValues() override;

public slots:
    void doMenuOnionSkinning(platform::MenuItem* item) override;
    void doMenuOnionSkinningGraphicsMode(platform::MenuItem* item) override;

protected:
    FWTMovieDocumentWindowController* panelWindowController() const override { return windowController(); }

private:
    void buildControls(QWidget* content);

    int m_skinCount = 1;
    bool m_isOnionSkinning = false;
    int m_graphicsMode = 260;
    bool m_hasStopMotionMovieFrames = false;
    // Set only while setSkinCount writes to the track, so the track's reply through its binding is
    // ignored.
    bool m_writingSkinCount = false;
    QPointer<FWTCaptureTrack> m_captureTrack;
    // Copies the movie's frame flag into the panel.
    platform::Observation m_framesBinding;
    // Follows which capture track the movie holds.
    platform::Observation m_trackObservation;
    // One binding per onion-skin key from the current track, replaced whenever the track changes.
    std::vector<platform::Observation> m_trackBindings;
    // The sidebar controls' bindings. While this is non-empty, bindValues does not build the
    // controls again.
    std::vector<platform::Observation> m_controlBindings;
};
