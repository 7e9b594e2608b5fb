#pragma once
// Registers a source class that offers each document window one instance of itself.
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceRegistry.h"

template <class Source, class... Arguments>
void FWTRegisterSingleSource(FWTCaptureSourceRegistry& registry, const QString& className, Arguments... arguments) {
    registry.registerSourceClassWithName(className, [=](FWTCaptureSourceDelegate* delegate) {
        std::vector<std::unique_ptr<FWTCaptureSource>> sources;
        auto source = std::make_unique<Source>(arguments...);
        source->setCaptureDelegate(delegate);
        sources.push_back(std::move(source));
        return sources;
    });
}
