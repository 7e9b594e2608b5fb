/*
 * Checks e-mail address validation against a table of addresses, each with the expected error
 * code, title and a fragment of the failure reason. Both validation calls must agree on every
 * address, and the error must stay null for valid ones. An unknown code must give the generic
 * error. A last test feeds the trimmed addresses to grep -E with a whole-address pattern and
 * expects the same verdict as isValidEmailAddress.
 */
#include "Email.h"
#include "QtPrinters.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct Case {
    const char* address;
    int code; // 0: valid
    const char* title;
    const char* messagePart;
};

// Surrounding blanks and a newline are trimmed before checking. The titles group the codes: 11xx
// for the mailbox, 12xx for the domain, 13xx for the top-level domain, and 1001 to 1003 for a
// missing @ or top-level domain.
const Case kCases[] = {
    {"someone@example.com", 0, "", ""},
    {"  someone@example.com \n", 0, "", ""},
    {"first.last+tag@sub.example.co", 0, "", ""},
    {"o'hara@example.museum", 0, "", ""},
    {"  someone@example.comcomc ", 1306, "Top level domain name is more than six characters long.", "at least seven"},
    {"someone.example.com", 1001, "No \"@\" character found.", "There is no @ character"},
    {"@example.com", 1101, "No mailbox name given.", "You did not enter a mailbox name."},
    {"someone@example", 1002, "No top level domain given.", "like .com or .de"},
    {"some.one@example", 1003, "No top level domain given.", "like .com or .de"},
    {"someone@example.", 1301, "No top level domain given.", "like .com or .de"},
    {"someone@.com", 1201, "No domain name given.", "doesn't contain a domain name"},
    {"some one@example.com", 1110, "Mailbox name contains whitespace.", "like \"space\""},
    {"jörg@example.com", 1111, "Mailbox name contains unallowed character.", "the unallowed character \"ö\""},
    {"a+b@example.com x", 1112, "Mailbox name contains unallowed character.", "contains an unallowed character."},
    {"som*one@exa mple.de", 1112, "Mailbox name contains unallowed character.", "contains an unallowed character."},
    {"someone@exa_mple.com", 1211, "Domain name contains unallowed character.", "the unallowed character \"_\""},
    {"someone@exa mple.com", 1210, "Domain name contains whitespace.", "like \"space\""},
    {"someone@example.c0m", 1302, "Top level domain contains numbers.", "number after the last dot"},
    {"someone@example.c", 1305, "Top level domain name is only one character long.", "only one character long"},
    {"someone@example.c m", 1310, "Top level domain name contains whitespace.", "like \"space\""},
    {"someone@example.c_m", 1311, "Top level domain name contains unallowed character.", "character \"_\""},
    {"someone@example.çm", 1311, "Top level domain name contains unallowed character.", "character \"ç\""},
    {"someone@example.c\xe2\x82\xacm", 1312, "Top level domain name contains unallowed character.",
     "an unallowed character."},
    {"someone@ex\xe2\x82\xac"
     "ample.com",
     1212, "Domain name contains unallowed character.", "an unallowed character."},
};

} // namespace

TEST(EmailTest, CodesTitlesAndMessages) {
    for (const Case& c : kCases) {
        const QString address = QString::fromUtf8(c.address);
        // Failures report the address under test.
        SCOPED_TRACE(c.address);
        platform::Error error;
        const bool valid = Email::isValidEmailAddressWithError(address, &error);
        EXPECT_EQ(Email::isValidEmailAddress(address), valid);
        if (c.code == 0) {
            EXPECT_TRUE(valid);
            EXPECT_TRUE(error.isNull());
            continue;
        }
        ASSERT_FALSE(valid);
        EXPECT_EQ(error.domain(), DXEmailValidationErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.title));
        EXPECT_TRUE(error.localizedFailureReason().contains(QString::fromUtf8(c.messagePart)))
            << error.localizedFailureReason().toStdString();
    }
    // A null error pointer is allowed, and a blank address fails.
    EXPECT_FALSE(Email::isValidEmailAddressWithError("   ", nullptr));
    EXPECT_FALSE(Email::isValidEmailAddress(QString()));
}

TEST(EmailTest, UnknownCodeGivesTheGenericError) {
    // The requested code is kept in the error even though its texts are the generic ones.
    const platform::Error error = Email::emailValidationError(1000);
    EXPECT_EQ(error.code(), 1000);
    EXPECT_EQ(error.localizedDescription(), "An unknown error occurred.");
    EXPECT_EQ(error.localizedFailureReason(),
              "The e-mail address you provided could not be validated because of an unknown error.\n\n"
              "Please retype the e-mail address completly and try again.");
}

TEST(EmailTest, WholeAddressPatternAgreesWithGrep) {
    // The same POSIX pattern run by grep -E in the C locale must agree with our matcher.
    const QString grep = platform::testing::findTool("grep");
    ASSERT_FALSE(grep.isEmpty());
    // The escaped parentheses match literal ones, which is why each address is wrapped in
    // parentheses below. The rest asks for a mailbox, an @, a domain of letters, digits, dots and
    // hyphens, and a final dot with two to six letters.
    const char* pattern = "^\\({1}[A-Za-z0-9.!#$%&'*+-/=?^_`{|}~]{1,}@[A-Za-z0-9.-]{1,}\\.{1}[A-Za-z]{2,6}\\){1}$";
    for (const Case& c : kCases) {
        const QString trimmed = QString::fromUtf8(c.address).trimmed();
        // grep reads lines, so an address with a line break inside could not be sent as one line.
        if (trimmed.contains('\n'))
            continue;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The C locale makes the bracket ranges byte-based, so non-ASCII letters never match.
        env.insert("LC_ALL", "C");
        process.setProcessEnvironment(env);
        process.start(grep, {"-E", "-c", "-e", pattern});
        process.write("(" + trimmed.toUtf8() + ")\n");
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(5000));
        // With -c grep prints the number of matching lines; the single line sent matched when it
        // prints 1.
        const bool grepSaysValid = process.readAllStandardOutput().trimmed() == "1";
        EXPECT_EQ(grepSaysValid, Email::isValidEmailAddress(trimmed)) << c.address;
    }
}
