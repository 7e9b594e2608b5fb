#pragma once

#include "Bitmap.h"
#include "Image.h"
#include "Rect.h"

namespace imaging {

class WorkerPool;

// Renders image recipes on the processor: the reference evaluator, and the one the capture
// path uses. Internally the picture is premultiplied RGBA in floats; pointwise steps are fused
// and run row by row, steps that read neighbourhoods (resampling, blurs) or feed several
// consumers are computed once into a pooled buffer. Rows are split into bands that run on the
// worker pool. Stateless between calls and safe to use from several threads at once.
class CpuEvaluator {
public:
    explicit CpuEvaluator(WorkerPool* pool = nullptr); // nullptr: the shared pool

    // The region (whole pixels of the y-up plane) as a new bitmap; its row 0 is the region's
    // top row. Pixels outside the image are transparent black. Null for a null image or an
    // empty region.
    Bitmap render(const Image& image, const IntRect& region, PixelLayout layout) const;
    // The image's extent (rounded out to whole pixels); null when it is infinite.
    Bitmap render(const Image& image, PixelLayout layout) const;
    // Into an existing bitmap of the region's size and any layout; false when sizes differ.
    bool render(const Image& image, const IntRect& region, Bitmap& target) const;

private:
    WorkerPool* m_pool;
};

} // namespace imaging
