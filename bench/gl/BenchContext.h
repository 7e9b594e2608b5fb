#pragma once

#include "EglContext.h"

#include <benchmark/benchmark.h>

#include <memory>

// The one bare EGL context of the benchmark program.
inline std::unique_ptr<platform::gl::EglContext>& benchContextSlot() {
    static std::unique_ptr<platform::gl::EglContext> context = [] {
        QString why;
        auto made = platform::gl::EglContext::create(nullptr, &why);
        if (!made) {
            fprintf(stderr, "no EGL surfaceless context: %s\n", qPrintable(why));
        }
        return made;
    }();
    return context;
}

// The context, made current on first use.
inline platform::gl::EglContext* benchContext(benchmark::State& state) {
    std::unique_ptr<platform::gl::EglContext>& context = benchContextSlot();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no OpenGL context (EGL surfaceless)");
        return nullptr;
    }
    return context.get();
}
