#pragma once
// A cue-video movie (role 2) or a rotoscope movie (role 4): a video the animator works
// against. The compositor blends its shadow texture with alphaValue; its shadow movie shows
// one frame ahead so that movie frame n shows frame n of the cue; the timeline shows ten
// thumbnails per movie frame.
#include "FWTVideoTrack.h"

class FWTCueVideoTrack : public FWTVideoTrack {
    Q_OBJECT
    Q_PROPERTY(float alphaValue READ alphaValue WRITE setAlphaValue NOTIFY alphaValueChanged)

public:
    FWTCueVideoTrack();

    float alphaValue() const { return m_alphaValue; }
    // Stores a changed value and hands it on to the shadow texture, which the compositor
    // draws with it.
    void setAlphaValue(float alpha);

    void setupWithUserDataDictionary(const QVariantMap& dictionary, moviekit::Movie* movie) override;
    void addTrackUserDataToDictionary(QVariantMap& dictionary, bool alowObjectIDs) override;
    void postTrackImport() override { setShadowMovieIsOneFrameAhead(true); }
    void captureTrackEditedNotification() override { updateShadowTrack(); }
    int thumbnailsFramerateFactor() const override { return 10; }
    void shadowDXTextureCreated(FWTMovieTexture& texture) override;

signals:
    void alphaValueChanged(float alpha);

private:
    float m_alphaValue = 0.5f;
};
