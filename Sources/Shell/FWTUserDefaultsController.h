#pragma once

#include "Error.h"

#include <QString>

// Names in the image-exchange folder. The preview renderer names its movies with these
// prefixes, and the launch clean-up removes what starts with them: one constant for both.
inline const QString FWTExchangeFolderName = QStringLiteral("com.draxo.Framewright.temporaryImages");
inline const QString FWTPreviewMovieFilePrefix = QStringLiteral(".fwtPreview");
inline const QString FWTRenderMovieFilePrefix = QStringLiteral(".fwtPrevRender");

// The application's factory defaults and its temporary image-exchange folder (class
// operations only).
class FWTUserDefaultsController {
public:
    FWTUserDefaultsController() = delete;

    // Registers the resource "FactoryDefaults.plist" in the user defaults' registration
    // domain (values the user set stay in force). A missing or unreadable resource is logged
    // and registers nothing. Returns whether something was registered.
    static bool registerPreferenceDefaults();

    // The exchange folder in the user's caches folder, made when missing. Empty, with the
    // error, when it cannot be made (a file in its place, no permission): callers test for
    // an empty path before they write into it.
    static QString exchangeFolder(platform::Error* error = nullptr);

    // Whether a preview or render movie's name carries the process id of a running process.
    static bool isLiveProcessFile(const QString& name);

    // Removes old preview and render movies from the exchange folder, except those of
    // processes still running (another instance's live files); other entries stay.
    // Returns how many entries were removed.
    static int cleanupExchangeFolder();
};
