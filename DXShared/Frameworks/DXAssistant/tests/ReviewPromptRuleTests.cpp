/*
 * Tests the pure showing rules of DXAppStoreFeedbackController, the launch history DXLaunchCounter
 * keeps in user defaults, and the request and reply handling for the store link. The rule table
 * feeds RuleInput values straight to rulesAllowShowing with the fixed clock kNow, so each row
 * moves one condition across its boundary. The launch counter fixture injects a changeable clock
 * through a lambda and uses a defaults file in a temporary directory, so no real settings are
 * touched.
 */
#include "DXAppStoreFeedbackController.h"
#include "DXLaunchCounter.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

// Every age and close time in this file is measured from this one fixed UTC instant.
const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// Turns ages in seconds into dates before kNow, keeping the given order; {100, 3600} gives kNow
// minus 100 s, then kNow minus one hour.
QList<QDateTime> launchesSecondsAgo(std::initializer_list<qint64> ages) {
    QList<QDateTime> dates;
    for (qint64 age : ages)
        dates << kNow.addSecs(-age);
    return dates;
}

} // namespace

TEST(ReviewPromptRules, Table) {
    using Input = DXAppStoreFeedbackController::RuleInput;
    // Four launches within the last four days, newest first.
    const QList<QDateTime> recent = launchesSecondsAgo({100, 3600, 86400 * 2, 86400 * 4});
    struct Case {
        const char* name;
        Input input;
        bool shown;
    };
    // As the rows read, the input fields are: the suppressed flag, the launch dates, the last
    // close time (empty means never), the current version, the answered version, and now. The
    // boundaries shown are these. Three launches are not enough. The third-newest launch may be
    // 432000 s back but not 432001 s. A close must be strictly more than 86400 s old. The answered
    // version must be lower than the current one.
    const QList<Case> cases{
        {"four recent launches, never closed, new version", {false, recent, {}, 5, 0, kNow}, true},
        {"suppressed", {true, recent, {}, 5, 0, kNow}, false},
        {"three launches", {false, launchesSecondsAgo({100, 200, 300}), {}, 5, 0, kNow}, false},
        {"third-newest 432000 s back", {false, launchesSecondsAgo({1, 2, 432000, 500000}), {}, 5, 0, kNow}, true},
        {"third-newest 432001 s back", {false, launchesSecondsAgo({1, 2, 432001, 500000}), {}, 5, 0, kNow}, false},
        {"third-newest six days back",
         {false, launchesSecondsAgo({1, 2, 6 * 86400, 7 * 86400}), {}, 5, 0, kNow},
         false},
        {"closed 23 h ago", {false, recent, kNow.addSecs(-23 * 3600), 5, 0, kNow}, false},
        {"closed exactly 86400 s ago", {false, recent, kNow.addSecs(-86400), 5, 0, kNow}, false},
        {"closed 25 h ago", {false, recent, kNow.addSecs(-25 * 3600), 5, 0, kNow}, true},
        {"same version already answered", {false, recent, {}, 5, 5, kNow}, false},
        {"newer version than answered", {false, recent, {}, 6, 5, kNow}, true},
    };
    for (const Case& c : cases) {
        // Streaming the row name makes a failing row identifiable in the output.
        EXPECT_EQ(DXAppStoreFeedbackController::rulesAllowShowing(c.input), c.shown) << c.name;
    }
}

// Member order matters: dir must exist before defaults takes a path in it, and defaults and now
// must exist before counter captures them.
class LaunchCounterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{QStringLiteral("test.launches"), dir.filePath(QStringLiteral("d.plist"))};
    QDateTime now = kNow;
    DXLaunchCounter counter{defaults, [this] { return now; }};
};

TEST_F(LaunchCounterTest, RecordsRunsOfFiveMinutesNewestFirstAndKeepsTen) {
    // The counter was built while now was kNow, so this run lasts 299 s, one second short of the
    // later runs, and the test expects nothing to be recorded.
    now = kNow.addSecs(299);
    counter.applicationWillTerminate();
    EXPECT_TRUE(counter.launchDates().isEmpty());
    // Eleven runs, on days 0 to 10, each lasting exactly 300 s. The list keeps the ten newest,
    // newest first, so day 0 is dropped.
    for (int run = 0; run < 11; ++run) {
        counter.setLaunchDate(kNow.addDays(run));
        now = kNow.addDays(run).addSecs(300);
        counter.applicationWillTerminate();
    }
    const QList<QDateTime> dates = counter.launchDates();
    ASSERT_EQ(dates.size(), 10);
    EXPECT_EQ(dates.first(), kNow.addDays(10));
    EXPECT_EQ(dates.last(), kNow.addDays(1)); // the first run was pushed out
    // The reset must clear the stored key in defaults as well as the list it returns.
    counter.resetLaunchCount();
    EXPECT_TRUE(counter.launchDates().isEmpty());
    EXPECT_FALSE(defaults.objectForKey(DXLaunchDatesKey).isValid());
}

TEST(ReviewPromptStoreLink, QueryIsEncodedAndOnlyHttpsLinksAreTaken) {
    const QUrl url = DXAppStoreFeedbackController::appStoreRequestURL(
        QUrl(QStringLiteral("https://version.draxo.com/mas.php")), QStringLiteral("Frame wright & Co"), QString(), 3);
    // The app name holds a space and an ampersand, so it must come back whole as one of exactly
    // three query items and must not appear as a raw space.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 3);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("appName"), QUrl::FullyDecoded), QStringLiteral("Frame wright & Co"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("appVersion")), QStringLiteral("3"));
    EXPECT_FALSE(url.toEncoded().contains(' '));

    // Serialises a map as property-list bytes in the given format, to make the server's reply.
    auto reply = [](const QVariantMap& map, platform::PropertyList::Format format) {
        return platform::PropertyList::toData(map, format);
    };
    QString failure;
    // A binary list whose MASLink is an https URL yields that URL.
    EXPECT_EQ(DXAppStoreFeedbackController::appStoreURLFromReply(
                  reply({{QStringLiteral("MASLink"), QStringLiteral("https://store.example/app/1")}},
                        platform::PropertyList::Format::Binary),
                  &failure),
              QUrl(QStringLiteral("https://store.example/app/1")));
    // The same link over plain http is refused and yields an empty URL.
    EXPECT_TRUE(DXAppStoreFeedbackController::appStoreURLFromReply(
                    reply({{QStringLiteral("MASLink"), QStringLiteral("http://store.example/app/1")}},
                          platform::PropertyList::Format::Xml),
                    &failure)
                    .isEmpty());
    // An Error entry yields an empty URL, and its text is written into failure.
    EXPECT_TRUE(
        DXAppStoreFeedbackController::appStoreURLFromReply(
            reply({{QStringLiteral("Error"), QStringLiteral("unknown app")}}, platform::PropertyList::Format::Xml),
            &failure)
            .isEmpty());
    EXPECT_EQ(failure, QStringLiteral("unknown app"));
    // Bytes that are not a property list yield an empty URL.
    EXPECT_TRUE(DXAppStoreFeedbackController::appStoreURLFromReply("<html>", &failure).isEmpty());
}
