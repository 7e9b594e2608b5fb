#include "FWTVideoTrack.h"

void FWTVideoTrack::insertThumbnailsStarting(int, int)
{
    // Seam: the thumbnail index table lives with the thumbnail render thread.
}

void FWTVideoTrack::removeThumbnailsStarting(int, int)
{
    // Seam: the thumbnail index table lives with the thumbnail render thread.
}
