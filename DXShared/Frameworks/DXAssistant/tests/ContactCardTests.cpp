/*
 * Tests the maker's contact card and where it can go: its vCard text read back by an independent
 * reader and by the program's own parser, adding it to a contact store without duplicates, handing
 * it to the contacts program when a matching company already holds other addresses, refusing
 * broken cards, and the schemes the URL opener accepts. The fixture swaps the URL opener's handler
 * for one that records each URL and reports success, then clears it in TearDown, so no outside
 * program is launched and the tests can inspect what would have been opened.
 */
#include "DXAssistantURLOpener.h"
#include "DXContactStore.h"
#include "DXVCard.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The card read by python3-vobject, an independent vCard reader.
QJsonObject readWithVobject(const QByteArray& card) {
    // The Debian package installs the module for the system's interpreter, which another
    // python3 earlier on PATH may not see.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : platform::testing::findTool(QStringLiteral("python3"));
    // With no interpreter found, an empty object comes back, and the caller's ASSERT on it then
    // fails.
    if (python.isEmpty())
        return {};
    QProcess process;
    // The inline script prints the formatted name, the first org value, every email, the note,
    // whether a UID exists, and the family and given names, all as one JSON object.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, json, vobject\n"
                                          "c = vobject.readOne(sys.stdin.read())\n"
                                          "print(json.dumps({'fn': c.fn.value, 'org': c.org.value[0],"
                                          " 'emails': [e.value for e in c.contents.get('email', [])],"
                                          " 'note': c.note.value if hasattr(c, 'note') else '',"
                                          " 'uid': hasattr(c, 'uid'), 'n': [c.n.value.family, c.n.value.given]}))\n")});
    // The card goes in over stdin. Closing the write channel gives EOF, so readOne sees the whole
    // card.
    process.write(card);
    process.closeWriteChannel();
    // Waits up to 20 seconds. A timeout or non-zero exit is recorded as a test failure along with
    // the script's stderr.
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << "python3-vobject: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

class ContactCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        DXAssistantURLOpener::setHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { DXAssistantURLOpener::setHandlerForTesting({}); }

    QTemporaryDir folder;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ContactCardTest, MakersCardReadsBackWithAnIndependentReader) {
    const DXVCard card = DXVCard::draxoVCard();
    ASSERT_TRUE(card.hasPerson());
    EXPECT_TRUE(card.person().isCompany);
    EXPECT_TRUE(card.person().uid.isEmpty());
    EXPECT_EQ(card.searchPrefix(), QStringLiteral("Draxo Software"));
    DXContact tricky = card.person();
    // A semicolon, comma, newline and backslash all need escaping in vCard text. Both readers must
    // return the note unchanged.
    tricky.note = QStringLiteral("Framewright; stop-motion, time-lapse\nsecond line \\ end");
    const QJsonObject read = readWithVobject(tricky.vCardRepresentation());
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.value(QStringLiteral("org")).toString(), card.person().organization);
    EXPECT_EQ(read.value(QStringLiteral("note")).toString(), tricky.note);
    EXPECT_FALSE(read.value(QStringLiteral("uid")).toBool());
    EXPECT_EQ(read.value(QStringLiteral("emails")).toArray().size(), card.person().emails.size());
    EXPECT_EQ(DXContact::fromVCard(tricky.vCardRepresentation()), tricky);
}

TEST_F(ContactCardTest, AddsOnceAndNeverDuplicates) {
    DXContactStore store(folder.filePath(QStringLiteral("Contacts")));
    const DXVCard card = DXVCard::draxoVCard();
    // The second add finds the card already in the store, so the store keeps one person and no URL
    // is opened.
    EXPECT_EQ(card.addToAddressBook(store), DXVCard::Outcome::Added);
    EXPECT_EQ(card.addToAddressBook(store), DXVCard::Outcome::AlreadyPresent);
    EXPECT_EQ(store.people().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ContactCardTest, ExistingCompanyWithOtherAddressesGetsTheFileInAPrivateFolder) {
    DXContactStore store(folder.filePath(QStringLiteral("Contacts")));
    DXContact existing;
    // Differs in case and suffix from the card's "Draxo Software" prefix, yet still counts as the
    // same company.
    existing.organization = QStringLiteral("draxo software GmbH");
    existing.isCompany = true;
    existing.emails = {QStringLiteral("old@draxo.com")};
    ASSERT_TRUE(store.addPerson(existing));
    const DXVCard card = DXVCard::draxoVCard();
    // Because the existing entry holds other addresses, the store is left unchanged and each call
    // writes a .vcf file and opens it instead.
    EXPECT_EQ(card.addToAddressBook(store), DXVCard::Outcome::HandedToContactsProgram);
    EXPECT_EQ(card.addToAddressBook(store), DXVCard::Outcome::HandedToContactsProgram);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]); // a fresh folder each time, never a fixed name
    const QFileInfo file(opened[1].toLocalFile());
    EXPECT_TRUE(file.exists());
    // The file does not lie directly in the temp folder, and its folder gives no group read and no
    // other read or write.
    EXPECT_NE(file.absolutePath(), QDir::tempPath());
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(store.people().size(), 1);

    // A company card with the same search prefix but no addresses is not added or handed on.
    DXVCard noAddresses(
        DXContact{QStringLiteral("A"), QStringLiteral("B"), {}, QStringLiteral("Draxo Software"), {}, {}, {}, true});
    noAddresses.setSearchPrefix(QStringLiteral("Draxo Software"));
    EXPECT_EQ(noAddresses.addToAddressBook(store), DXVCard::Outcome::NoAddresses);
}

TEST(ContactCardReading, BrokenCardsAreRefused) {
    // A card without END, or text without BEGIN, gives no contact.
    EXPECT_FALSE(DXContact::fromVCard("BEGIN:VCARD\r\nFN:Half"));
    EXPECT_FALSE(DXContact::fromVCard("no card at all"));
    // Bare \n line endings are accepted. The continuation line's first space is dropped, so "Long"
    // and " Name" join into "Long Name". The item1. group and the type parameter do not hide the
    // email.
    const auto folded =
        DXContact::fromVCard("BEGIN:VCARD\nVERSION:3.0\nFN:Long\n  Name\nitem1.EMAIL;type=INTERNET:a@b.c\nEND:VCARD\n");
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->formattedName, QStringLiteral("Long Name"));
    EXPECT_EQ(folded->emails, QStringList{QStringLiteral("a@b.c")});
}

TEST(AssistantURLOpener, OnlyHttpsMailAndLocalFiles) {
    EXPECT_TRUE(DXAssistantURLOpener::isOpenable(QUrl(QStringLiteral("https://www.draxo.com/forum"))));
    EXPECT_TRUE(DXAssistantURLOpener::isOpenable(QUrl(QStringLiteral("mailto:a@b.c"))));
    EXPECT_TRUE(DXAssistantURLOpener::isOpenable(QUrl::fromLocalFile(QStringLiteral("/tmp/x.vcf"))));
    // Plain http, other schemes, script URLs, https without a host, and the empty URL are all
    // refused, and open() returns false for each.
    for (const char* refused : {"http://www.draxo.com/forum", "macappstore://x/y", "javascript:alert(1)", "ftp://x/y",
                                "https:///nohost", ""}) {
        EXPECT_FALSE(DXAssistantURLOpener::isOpenable(QUrl(QLatin1String(refused)))) << refused;
        EXPECT_FALSE(DXAssistantURLOpener::open(QUrl(QLatin1String(refused)))) << refused;
    }
}
