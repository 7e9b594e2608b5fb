#pragma once
// The live picture's chroma key as the compositing panel sets it: the window's selected
// source's preview texture, or a fake in tests.
#include "Color.h"

#include <memory>
#include <optional>

class DXTexture;
class FWTMovieDocumentWindowController;

class FWTChromaKeyTexture {
public:
    virtual ~FWTChromaKeyTexture() = default;
    virtual std::optional<imaging::Color> calculateBestChromaKeyColor() const = 0;
    virtual void setChromaKeyColor(const imaging::Color& color) = 0;
    virtual void setChromaKeyingRange(int range) = 0;
    virtual void setChromaKeyingFeather(int feather) = 0;
    virtual void setDoChromaKeying(bool on) = 0;

    // The selected source's preview texture of the window, or null without one.
    static std::unique_ptr<FWTChromaKeyTexture> forWindow(FWTMovieDocumentWindowController* windowController);
    static std::unique_ptr<FWTChromaKeyTexture> forTexture(DXTexture* texture);
};
