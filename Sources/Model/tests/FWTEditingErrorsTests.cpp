/*
 * Checks the error objects built for editing codes and general codes: each carries its domain and
 * code and a localized text, and unknown codes fall back to a generic text that quotes the code.
 * Among the tested editing codes, only 1011 gets a recovery suggestion, and its wording depends on
 * the exchange folder function installed through setExchangeFolderFunction, which the test
 * installs and then clears. The load counter shows that the strings are read once per process, so
 * later lookups and an explicit localizeFWTEditingError do not read them again.
 */
#include "FWTEditingErrors.h"
#include "FWTGeneralError.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace FWTEditingErrors;

namespace {

// Pairs a code with the exact English expected both as the description and as the failure reason.
struct EditingCase {
    int32_t code;
    const char* description;
};

// The English shown for each code (1005 shows the corrected text of its key).
const EditingCase kEditingCases[] = {
    {1000, "This file cannot be opened by Framewright."},
    {1001, "This file cannot be opened by Framewright because no video data could be found."},
    {1004, "Framewright cannot create a movie file with this name or at the location you specified."},
    {1005, "Cannot save the movie because the movie file cannot be found."},
    {1006, "The selected movie file does not contain usable media data for this import operation."},
    {1007, "No video data found on the pasteboard."},
    {1008, "Inserting images was aborted because of a problem with the recorded data."},
    {1009,
     "The Cut or Copy operation was not completed, because some image data could not be placed on the clipboard."},
    {1012, "A new track could not be created in your movie."},
    {1010, "An unknown error occurred. (Error code 1010)"},
    {1013, "An unknown error occurred. (Error code 1013)"},
    {1014, "An unknown error occurred. (Error code 1014)"},
    {4242, "An unknown error occurred. (Error code 4242)"},
    {-43, "An unknown error occurred. (Error code -43)"},
};

} // namespace

// Known and unknown codes alike, including the negative -43, must give the same text twice and no
// recovery suggestion key at all, not merely an empty one.
TEST(FWTEditingErrors, EveryCodeHasItsTextAsDescriptionAndReasonWithoutSuggestion) {
    for (const auto& c : kEditingCases) {
        // Labels any failure with its code, since the loop would otherwise hide which entry
        // failed.
        SCOPED_TRACE(c.code);
        const platform::Error e = editingErrorWithCode(c.code);
        EXPECT_EQ(e.domain(), "FWTEditingError");
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.localizedDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(e.localizedFailureReason(), QString::fromUtf8(c.description));
        EXPECT_FALSE(e.userInfo().contains(platform::LocalizedRecoverySuggestionErrorKey));
    }
}

// An ordinary folder is named in the suggestion, the system temporary folder turns it into restart
// advice, and with no function installed a folder in the caches folder is named.
TEST(FWTEditingErrors, TemporaryFilesSuggestionDependsOnTheExchangeFolder) {
    setExchangeFolderFunction([] { return QStringLiteral("/home/u/.cache/com.draxo.Framewright.temporaryImages"); });
    platform::Error e = editingErrorWithCode(1011);
    EXPECT_EQ(e.localizedDescription(), "Temporary files that were created during this session could not be deleted.");
    EXPECT_EQ(e.localizedRecoverySuggestion(),
              "To get rid of them, please go to /home/u/.cache/com.draxo.Framewright.temporaryImages and delete them "
              "manually.");

    // When the folder equals QDir::tempPath(), the advice changes to a restart instead of naming
    // the path.
    setExchangeFolderFunction([] { return QDir::tempPath(); });
    e = editingErrorWithCode(1011);
    EXPECT_EQ(e.localizedRecoverySuggestion(), "To get rid of them, restart your computer.");

    // Without an installed answer, the folder in the caches folder is named.
    setExchangeFolderFunction({});
    e = editingErrorWithCode(1011);
    EXPECT_TRUE(e.localizedRecoverySuggestion().contains("com.draxo.Framewright.temporaryImages"));
}

// The count is read after a lookup rather than assumed, so it holds whichever tests ran first; an
// explicit localize call and a generic code must leave it unchanged.
TEST(FWTEditingErrors, TextsAreReadOnce) {
    editingErrorWithCode(1000);
    const int loads = localizationLoadCountForTesting();
    EXPECT_EQ(loads, 1);
    localizeFWTEditingError();
    editingErrorWithCode(4242);
    EXPECT_EQ(localizationLoadCountForTesting(), loads);
}

// Unlike editing errors, general errors carry a suggestion for known and unknown codes alike: 1001
// asks for a relaunch, and an unknown code such as 7 asks the user to contact support.
TEST(FWTGeneralError, PlaybackAndOtherCodesDifferInBothTexts) {
    const platform::Error playback = FWTGeneralError::generalErrorWithCode(1001);
    const platform::Error other = FWTGeneralError::generalErrorWithCode(7);
    EXPECT_EQ(playback.domain(), "FWTGeneralError");
    EXPECT_EQ(playback.code(), 1001);
    EXPECT_EQ(playback.localizedDescription(), "The movie cannot be played back.");
    EXPECT_EQ(playback.localizedRecoverySuggestion(), "Please save your work, relaunch Framewright and try again.");
    EXPECT_EQ(other.code(), 7);
    EXPECT_EQ(other.localizedDescription(), "An unknown error occurred. (Error code 7)");
    EXPECT_EQ(other.localizedRecoverySuggestion(),
              "Please contact Draxo Software support and describe the process that led to this error.");
}
