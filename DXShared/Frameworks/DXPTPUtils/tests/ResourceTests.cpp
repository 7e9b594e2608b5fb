/*
 * Checks the bundled resources: the PTP code-name property lists are read by an outside python3
 * process using plistlib, and the error texts are looked up by key in the localized strings table.
 * The script stops with a non-zero exit at its first failed assertion, and that output is attached
 * to the test failure.
 */
#include "Bundle.h"
#include "DXPTPResources.h"
#include "DXPTPSequenceErrors.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

// Every code of the operations, responses and events the library sends or reads has a name,
// and the lists are plain dictionaries of "0x" and four hex digits, as an independent reader
// (python's plistlib) sees them.
TEST(DXPTPResources, CodeListsAreWellFormedForAnIndependentReader) {
    // The test cannot run without python3, so a missing interpreter fails it at once instead of
    // letting it pass.
    const QString python = platform::testing::findTool("python3");
    ASSERT_FALSE(python.isEmpty());
    // The resource folder reaches the script as sys.argv[1], and each list is opened as folder +
    // "/" + name + ".plist".
    const QString folder = DXPTPResources::bundle()->resourcePath();
    // The script requires each of the five lists to have a 'PTP' section. In every section, each
    // key must be "0x" plus four hex digits and each value a non-empty string. The listed
    // operation and response codes must also appear under 'PTP'. Each assert carries a tuple
    // naming the list, section and key, so the failure shows the bad entry.
    const QString script = QStringLiteral(R"(
import plistlib, re, sys
names = ['PTP_OC', 'PTP_RC', 'PTP_EC', 'PTP_PC', 'PTP_FORMATS']
for name in names:
    with open(sys.argv[1] + '/' + name + '.plist', 'rb') as f:
        d = plistlib.load(f)
    assert 'PTP' in d, name
    for section, codes in d.items():
        for key, value in codes.items():
            assert re.fullmatch(r'0x[0-9A-Fa-f]{4}', key), (name, section, key)
            assert isinstance(value, str) and value, (name, section, key)
need = {'PTP_OC': ['0x1001','0x1002','0x1003','0x1004','0x1005','0x1006','0x1007','0x1008','0x1009','0x100A','0x100B','0x1015','0x1016'],
        'PTP_RC': ['0x2001','0x2009','0x200F','0x2013','0x2019']}
for name, codes in need.items():
    with open(sys.argv[1] + '/' + name + '.plist', 'rb') as f:
        d = plistlib.load(f)
    for code in codes:
        assert code in d['PTP'], (name, code)
print('ok')
)");
    QProcess process;
    process.start(python, {"-c", script, folder});
    // A script that does not finish within 30 seconds aborts the test.
    ASSERT_TRUE(process.waitForFinished(30000));
    // An AssertionError exits with code 1, and its tuple is printed to stderr, which this message
    // shows.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // "ok" is printed only after every assertion has passed, so a script cut short cannot satisfy
    // this check.
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), "ok");
}

// Each key must resolve to real text. Returning the key itself is the lookup's answer for a
// missing entry, as the "NoSuchKey" check shows.
TEST(DXPTPResources, ErrorTextsComeFromTheStringsTable) {
    const char* keys[] = {"DXPTPSequenceErrorTimeout",      "DXPTPSequenceErrorCameraNotReady",
                          "DXPTPSequenceErrorBatteryEmpty", "DXPTPSequenceErrorStoreNotAvailable",
                          "DXPTPSequenceErrorCancelled",    "DXPTPSequenceErrorParameterMissing",
                          "DXPTPSequenceErrorAutoFocus",    "DXPTPSequenceErrorHardware",
                          "DXPTPSequenceErrorChangeMode",   "DXPTPSequenceErrorInvalidStatus"};
    for (const char* key : keys) {
        const QString text = DXPTPResources::localizedString(QLatin1String(key));
        EXPECT_NE(text, QLatin1String(key));
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_EQ(DXPTPResources::localizedString("NoSuchKey"), "NoSuchKey");
    // These exact English texts tie the test to the current strings table content.
    EXPECT_EQ(DXPTPSequenceErrors::errorFromSequenceTimeout().localizedDescription(),
              "The camera did not answer in time.");
    // 0x2013 is expected to map to the card text, not to a generic one.
    EXPECT_EQ(DXPTPSequenceErrors::errorWithResponseCode(0x2013).localizedDescription(),
              "The camera's memory card is not available.");
}
