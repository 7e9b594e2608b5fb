/*
 * Tests Error. The description is taken from the text given or, without one, names the domain and
 * the code. setError fills the out-pointer only when it is non-null and returns false in both
 * cases.
 */
#include "Error.h"

#include <gtest/gtest.h>

using platform::Error;

TEST(Error, DescriptionComesFromUserInfoOrNamesDomainAndCode) {
    const Error described = Error::withDescription("FWTMoviePresetErrorDomain", 1000000, "Width is missing.");
    EXPECT_EQ(described.localizedDescription(), "Width is missing.");

    const Error bare("FWTCaptureSourceError", 7);
    EXPECT_TRUE(bare.localizedDescription().contains("FWTCaptureSourceError"));
    EXPECT_TRUE(bare.localizedDescription().contains("7"));
    EXPECT_TRUE(bare.localizedFailureReason().isEmpty());
}

TEST(Error, SetErrorFillsOnlyWhenAskedAndReturnsFalse) {
    Error out;
    EXPECT_FALSE(platform::setError(&out, Error("D", 2)));
    EXPECT_EQ(out.code(), 2);
    EXPECT_FALSE(platform::setError(nullptr, Error("D", 3)));
}
