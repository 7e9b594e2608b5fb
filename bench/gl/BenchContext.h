#pragma once

#include "EglContext.h"

#include <benchmark/benchmark.h>

#include <memory>

// One bare EGL context for the whole benchmark program, made current on first use.
inline platform::gl::EglContext* benchContext(benchmark::State& state)
{
    static std::unique_ptr<platform::gl::EglContext> context = [] {
        QString why;
        auto made = platform::gl::EglContext::create(nullptr, &why);
        if (!made) {
            fprintf(stderr, "no EGL surfaceless context: %s\n", qPrintable(why));
        }
        return made;
    }();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no OpenGL context (EGL surfaceless)");
        return nullptr;
    }
    return context.get();
}
