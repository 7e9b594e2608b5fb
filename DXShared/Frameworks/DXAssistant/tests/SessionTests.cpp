/*
 * Unit tests for DXAssistantSession and DXFeedbackSession that need no network and no window. They
 * check how the key-value record announces changes and how a server's reply text maps to an error
 * domain and code. They also check the name and e-mail validators with their codes and messages,
 * and which buttons each visual-update stage offers. The stage test listens on the default
 * notification center, filtered to one session object, so posts from a second session must not
 * reach it.
 */
#include "DXAssistantSession.h"
#include "DXFeedbackSession.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

// Setting an equal value a second time is silent, but every removal announces, even of an absent
// key: 1 + 2 gives 3.
TEST(AssistantSessionRecord, EqualValueIsSilentRemovalAlwaysAnnounces) {
    DXAssistantSession session;
    QStringList announced;
    QObject::connect(&session, &platform::Object::keyChanged, [&](const QString& key) { announced << key; });
    session.setObject(QStringLiteral("Anna"), QStringLiteral("firstName"));
    session.setObject(QStringLiteral("Anna"), QStringLiteral("firstName"));
    EXPECT_EQ(announced, QStringList{QStringLiteral("firstName")});
    session.removeObjectForKey(QStringLiteral("firstName"));
    session.removeObjectForKey(QStringLiteral("firstName"));
    EXPECT_EQ(announced.size(), 3);
    EXPECT_FALSE(session.objectForKey(QStringLiteral("firstName")).isValid());

    // Key-value coding lands in the record; nil removes.
    EXPECT_TRUE(platform::setValueForKey(&session, QStringLiteral("feedbackType"), DXFeedbackSessionTypeIssueReport));
    EXPECT_EQ(session.stringForKey(QStringLiteral("feedbackType")), DXFeedbackSessionTypeIssueReport);
    session.setValue(QStringLiteral("feedbackType"), QVariant());
    EXPECT_EQ(session.count(), 0);
}

TEST(AssistantSessionReply, TokensDecideTheOutcome) {
    DXAssistantSession base;
    DXFeedbackSession feedback;
    struct Case {
        QString reply;
        QString domain; // empty: success
        qint64 baseCode;
        qint64 feedbackCode;
    };
    // Only the success token gives an empty domain, even inside HTML. DATABASE_ERROR gives 2001 in
    // the server-error domain for both classes. Any other text, including empty and null, gives
    // 9999 from the base session but 2000 from the feedback session.
    const QList<Case> cases{
        {QStringLiteral("<html>ok</html> FEEDBACK_SUCCESSFUL"), {}, 0, 0},
        {QStringLiteral("DATABASE_ERROR"), DXFeedbackFormServerErrorErrorDomain, 2001, 2001},
        {QStringLiteral(""), DXFeedbackFormBadResponseErrorDomain, 9999, 2000},
        {QStringLiteral("Service unavailable"), DXFeedbackFormBadResponseErrorDomain, 9999, 2000},
        // An undecodable reply reaches the reader as a null text: never a success.
        {QString(), DXFeedbackFormBadResponseErrorDomain, 9999, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        const platform::Error b = base.errorForFeedbackFormResult(c.reply);
        const platform::Error f = feedback.errorForFeedbackFormResult(c.reply);
        EXPECT_EQ(b.domain(), c.domain);
        EXPECT_EQ(b.code(), c.baseCode);
        EXPECT_EQ(f.code(), c.feedbackCode);
        if (!c.domain.isEmpty()) {
            // Every failure must carry a reason text that can be shown.
            EXPECT_FALSE(b.localizedFailureReason().isEmpty());
        }
    }
}

TEST(AssistantSessionChecks, NamesAndAddresses) {
    DXAssistantSession session;
    platform::Error error;
    EXPECT_TRUE(session.validateFirstName(QStringLiteral("Anna"), true, &error));
    // Whitespace only counts as blank and gives code 1001.
    EXPECT_FALSE(session.validateFirstName(QStringLiteral(" \t "), true, &error));
    EXPECT_EQ(error.code(), 1001);
    EXPECT_EQ(error.localizedFailureReason(),
              QStringLiteral("You need to enter your first name before you can continue."));
    // Turning personal alerts off switches the message to the impersonal wording.
    session.setPersonalAlerts(false);
    EXPECT_FALSE(session.validateFirstName(QString(), true, &error));
    EXPECT_EQ(error.localizedFailureReason(), QStringLiteral("Please provide a first name."));
    EXPECT_FALSE(session.validateLastName(QString(), true, &error));
    // A blank last name gives 1002, the same code a required but blank e-mail gives below.
    EXPECT_EQ(error.code(), 1002);

    // The second argument marks the field as required. Error is reset afterwards so that a stale
    // code cannot satisfy the next check.
    EXPECT_TRUE(session.validateEMailAddress(QString(), false, &error)); // optional and blank
    error = {};
    EXPECT_FALSE(session.validateEMailAddress(QString(), true, &error));
    EXPECT_EQ(error.code(), 1002);
    // A malformed address fails even when optional, with code 1003 and an underlying error
    // attached.
    EXPECT_FALSE(session.validateEMailAddress(QStringLiteral("anna@"), false, &error)); // optional but malformed
    EXPECT_EQ(error.code(), 1003);
    EXPECT_TRUE(error.userInfo().contains(platform::UnderlyingErrorKey));
    // A plus sign in the local part is accepted.
    EXPECT_TRUE(session.validateEMailAddress(QStringLiteral("anna+films@example.com"), true, &error));
}

TEST(AssistantSessionStages, ErrorsChooseTheirButtonsAndNameTheirSession) {
    DXAssistantSession session;
    DXAssistantSession other;
    QList<QVariantMap> seen;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        DXSessionVisualUpdateNeededNotification, &session, [&](const platform::Notification& n) {
            // Besides the filter, the lambda checks that every post names this session as its
            // object.
            EXPECT_EQ(n.object, &session);
            seen << n.userInfo;
        });
    const platform::Error offline = session.hostNotReachableErrorForURL(QUrl(QStringLiteral("https://127.0.0.1/form")));
    session.notifyVisualUpdateWithKey(DXSessionVisualUpdateErrorKey, offline);
    other.notifyVisualUpdateWithKey(DXSessionVisualUpdateSendingKey); // not ours: not seen
    // After this network check, the same offline error offers Send via Mail as its alternate
    // button and no other button, as seen[1] shows.
    session.checkNetworkConnection();
    session.notifyVisualUpdateWithKey(DXSessionVisualUpdateErrorKey, offline);
    session.notifyVisualUpdateWithKey(DXSessionVisualUpdateErrorKey,
                                      session.errorForFeedbackFormResult(QStringLiteral("x")));
    // An unknown stage posts nothing. With the other session's post ignored, exactly four posts
    // reach the observer.
    session.notifyVisualUpdateWithKey(QStringLiteral("unknown stage"));
    session.notifyVisualUpdateWithKey(DXSessionVisualUpdateSuccessKey);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].value(DXSubmissionWindowAlternateButtonActionKey), DXSubmissionButtonActionRetryKey);
    EXPECT_EQ(seen[0].value(DXSubmissionWindowOtherButtonActionKey), DXSubmissionButtonActionRunNetworkDiagnosisKey);
    EXPECT_EQ(seen[1].value(DXSubmissionWindowAlternateButtonActionKey), DXSubmissionButtonActionSendSessionViaMailKey);
    EXPECT_FALSE(seen[1].contains(DXSubmissionWindowOtherButtonTitleKey));
    EXPECT_EQ(seen[2].value(DXSubmissionWindowAlternateButtonActionKey), DXSubmissionButtonActionSendSessionViaMailKey);
    EXPECT_EQ(seen[3].value(DXSubmissionWindowTitleKey), QStringLiteral("Thank you!"));
    EXPECT_EQ(seen[3].value(DXSubmissionWindowDefaultButtonActionKey), DXSubmissionButtonActionCloseKey);
}
