#include "FWTCueVideoTrack.h"

#include "FWTMovieTexture.h"

#include "FWTMovieConstants.h"

FWTCueVideoTrack::FWTCueVideoTrack() : FWTVideoTrack(moviekit::MediaType::Video) {}

void FWTCueVideoTrack::setAlphaValue(float alpha) {
    if (alpha == m_alphaValue)
        return;
    willChange(QStringLiteral("alphaValue"));
    m_alphaValue = alpha;
    didChange(QStringLiteral("alphaValue"));
    if (FWTMovieTexture* texture = shadowDXTexture())
        texture->setAlphaValue(alpha);
    emit alphaValueChanged(alpha);
}

void FWTCueVideoTrack::shadowDXTextureCreated(FWTMovieTexture& texture) { texture.setAlphaValue(m_alphaValue); }

void FWTCueVideoTrack::setupWithUserDataDictionary(const QVariantMap& d, moviekit::Movie* movie) {
    // Reading the stored state must not rebuild shadows or tell anyone half-way; the caller
    // rebuilds them once every track is read. The flag is given back afterwards, so that
    // later edits still reach the shadows.
    const bool wasSending = sendingNotificationAndUpdateShadowTracksEnabeld();
    setSendingNotificationAndUpdateShadowTracksEnabeld(false);
    // An older file without the key blends at 0.
    setAlphaValue(d.value(FWTTrackVirtualBlendAlphaKey, 0.0f).toFloat());
    FWTVideoTrack::setupWithUserDataDictionary(d, movie);
    setSendingNotificationAndUpdateShadowTracksEnabeld(wasSending);
}

void FWTCueVideoTrack::addTrackUserDataToDictionary(QVariantMap& d, bool alowObjectIDs) {
    d.insert(FWTTrackVirtualBlendAlphaKey, m_alphaValue);
    FWTVideoTrack::addTrackUserDataToDictionary(d, alowObjectIDs);
}
