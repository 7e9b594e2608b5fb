/*
 * Tests the feedback session: which form fields are sent, the comment check for each feedback
 * type, which system data is collected depending on the log and profile flags, removing
 * identifying data from the system profile, and reading the journal through a replaceable program.
 * The static hooks, the crash report text provider and the journal program, are reset to empty
 * before each test returns, so later tests see the defaults.
 */
#include "DXFeedbackJournal.h"
#include "DXFeedbackSession.h"
#include "DXPrivateSystemProfile.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

// Only the type and the set text fields go out, under lower-case form names. The zip path and the
// two flags are left out.
TEST(FeedbackSessionForm, SendsOnlySetTextFieldsUnderTheirFormNames) {
    DXFeedbackSession session;
    session.setFeedbackType(DXFeedbackSessionTypeFeatureRequest);
    session.setString(QStringLiteral("firstName"), QStringLiteral("Anna"));
    session.setString(QStringLiteral("correspondenceNumber"), QStringLiteral("DX-1234"));
    session.setString(QStringLiteral("zipfilepath"), QStringLiteral("/tmp/x.zip"));
    session.setSendLogs(true);
    session.setAddDraxo(true);
    const QVariantMap form = session.generateFormDataDictionary();
    EXPECT_EQ(form, (QVariantMap{{QStringLiteral("feedbacktype"), DXFeedbackSessionTypeFeatureRequest},
                                 {QStringLiteral("firstname"), QStringLiteral("Anna")},
                                 {QStringLiteral("correspondencenumber"), QStringLiteral("DX-1234")}}));
}

TEST(FeedbackSessionChecks, CommentTextsByTypeAndTheCrashNagOnce) {
    struct Case {
        QString type;
        QString title;
    };
    // For these four types an empty comment is refused every time, each with its own title.
    const QList<Case> cases{{DXFeedbackSessionTypeIssueReport, QStringLiteral("You provided no comment.")},
                            {DXFeedbackSessionTypeGeneralComment, QStringLiteral("You provided no comment.")},
                            {DXFeedbackSessionTypeFeatureRequest, QStringLiteral("What feature are you looking for?")},
                            {DXFeedbackSessionTypeSupportFollowUp, QStringLiteral("Provide additional information.")}};
    for (const Case& c : cases) {
        DXFeedbackSession session;
        session.setFeedbackType(c.type);
        platform::Error error;
        EXPECT_FALSE(session.validateCommentFieldForFeedbackTypeWithError(&error));
        EXPECT_EQ(error.localizedDescription(), c.title);
        EXPECT_FALSE(session.validateCommentFieldForFeedbackTypeWithError(&error)); // refused every time
    }
    DXFeedbackSession crash;
    crash.setFeedbackType(DXFeedbackSessionTypeCrashReport);
    platform::Error error;
    // For crash reports the first check refuses and nags once; the second passes and marks the nag
    // as done.
    EXPECT_FALSE(crash.validateCommentFieldForFeedbackTypeWithError(&error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("What lead to the crash?"));
    EXPECT_TRUE(crash.validateCommentFieldForFeedbackTypeWithError(&error));
    EXPECT_TRUE(crash.alreadyNaggedForComment());
    // A whitespace-only answer3 counts as empty, which fails the action check with code 1001.
    crash.setString(QStringLiteral("answer3"), QStringLiteral("  "));
    EXPECT_FALSE(crash.validateActionPerformedWithError(&error));
    EXPECT_EQ(error.code(), 1001);
}

TEST(FeedbackSessionCollecting, FlagsDecideWhatIsCollectedAndShownItemsAreSent) {
    // Replaces the crash report text so the collected crashLog has a known value. It is cleared
    // again at the end of the test.
    DXFeedbackSession::setCrashReportTextProvider([] { return QStringLiteral("Crashed Thread: 0"); });
    DXFeedbackSession quiet;
    quiet.collectSystemInformation();
    QStringList labels;
    for (const auto& item : quiet.collectedItems())
        labels << item.first;
    EXPECT_EQ(labels.size(), 2) << labels.join(QLatin1Char('|')).toStdString(); // application and system version only
    quiet.prepareData();
    // With both flags off, none of the log or profile keys are set after prepareData.
    for (const char* key : {"systemProfiler", "quickTimeVersion", "dxLog", "consoleLog", "crashLog"}) {
        EXPECT_FALSE(quiet.objectForKey(QLatin1String(key)).isValid()) << key;
    }
    EXPECT_FALSE(quiet.stringForKey(QStringLiteral("osVersion")).isEmpty());

    DXFeedbackSession full;
    full.setSendLogs(true);
    full.setSendSystemProfile(true);
    // The returned map is what the user is shown. After prepareData each shown value must sit
    // under the same key, so what was shown is what is sent.
    const QVariantMap shown = full.collectSystemInformation();
    EXPECT_EQ(shown.value(QStringLiteral("crashLog")), QStringLiteral("Crashed Thread: 0"));
    EXPECT_FALSE(shown.value(QStringLiteral("systemProfiler")).toString().isEmpty());
    full.prepareData();
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        EXPECT_EQ(full.objectForKey(it.key()), it.value());
    DXFeedbackSession::setCrashReportTextProvider({});
}

TEST(FeedbackSessionPrivacy, ProfileLeavesOutWhatIdentifiesTheMachineOrUser) {
    // A fake hardware report with serial, UUID, host, user and MAC fields, plus a disk serial
    // nested one level down.
    const QVariantList reports{QVariantMap{
        {QStringLiteral("_dataType"), QStringLiteral("SPHardwareDataType")},
        {QStringLiteral("_items"),
         QVariantList{QVariantMap{
             {QStringLiteral("serial_number"), QStringLiteral("PF2ABC12")},
             {QStringLiteral("platform_UUID"), QStringLiteral("4C4C4544-0042")},
             {QStringLiteral("local_host_name"), QStringLiteral("annas-laptop")},
             {QStringLiteral("user_name"), QStringLiteral("Anna (anna)")},
             {QStringLiteral("mac_address"), QStringLiteral("00:11:22:33:44:55")},
             {QStringLiteral("disks"), QVariantList{QVariantMap{{QStringLiteral("serial_num"), QStringLiteral("S3Z")},
                                                                {QStringLiteral("size"), QStringLiteral("512 GB")}}}},
             {QStringLiteral("number_processors"), 8}}}}}};
    const QVariantMap item = DXPrivateSystemProfile::withoutPrivateData(reports)
                                 .first()
                                 .toMap()
                                 .value(QStringLiteral("_items"))
                                 .toList()
                                 .first()
                                 .toMap();
    // Only the non-identifying keys survive, and the disk entry keeps just its size. QVariantMap
    // keys come back sorted.
    EXPECT_EQ(item.keys(), (QStringList{QStringLiteral("disks"), QStringLiteral("number_processors")}));
    EXPECT_EQ(item.value(QStringLiteral("disks")).toList().first().toMap().keys(), QStringList{QStringLiteral("size")});

    // The real profile of this machine carries none of it either.
    const QString real = DXPrivateSystemProfile::text();
    const QString host = QSysInfo::machineHostName();
    // A host name of three characters or fewer is skipped, since it could match unrelated text in
    // the profile.
    if (host.size() > 3) {
        EXPECT_FALSE(real.contains(host)) << "host name " << host.toStdString();
    }
    EXPECT_FALSE(real.contains(QStringLiteral("Serial Number")));
    EXPECT_FALSE(real.contains(QStringLiteral("User Name")));
    EXPECT_FALSE(real.contains(QStringLiteral("Hardware UUID")));
}

TEST(FeedbackSessionJournal, ReadsOnlyThisProcessesLines) {
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("journalctl"));
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The fake journalctl echoes its own arguments, then prints a line whose é is the two UTF-8
    // bytes \303\251.
    script.write("#!/bin/sh\necho \"$@\"\nprintf 'caf\\303\\251 line\\n'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DXFeedbackJournal::setJournalProgram(fake);
    // The program is reset right after the call, before any check can return early.
    const QString lines = DXFeedbackJournal::ownLines(100);
    DXFeedbackJournal::setJournalProgram({});
    // The arguments must filter by this process's PID and ask for 100 lines.
    EXPECT_TRUE(lines.contains(QStringLiteral("_PID=%1").arg(QCoreApplication::applicationPid())))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("--lines=100")));
    // Each of the two bytes of é becomes one '?'.
    EXPECT_TRUE(lines.contains(QStringLiteral("caf?? line"))); // ASCII only

    // A program that cannot be run gives a null string, not just an empty one.
    DXFeedbackJournal::setJournalProgram(dir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(DXFeedbackJournal::ownLines(100).isNull());
    DXFeedbackJournal::setJournalProgram({});
}
