/*
 * Constructs the composition track as a video track of the composition media type.
 */
#include "FWTQuartzCompositionTrack.h"

#include "FWTMovieConstants.h"

FWTQuartzCompositionTrack::FWTQuartzCompositionTrack() : FWTVideoTrack(FWTMediaType::Composition) {}
