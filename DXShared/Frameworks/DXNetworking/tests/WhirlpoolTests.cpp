/*
 * Checks Whirlpool_Hash three ways: against the ISO test vectors, against its own digest of UTF-8
 * text, and its keyed hash against the openssl tool's HMAC-Whirlpool. Every hash is compared as
 * 128 upper-case hex characters, two per byte of the 64-byte digest. The openssl comparison is
 * skipped, not failed, when the tool cannot compute Whirlpool.
 */
#include "Whirlpool_Hash.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The test vectors of ISO/IEC 10118-3:2004 for Whirlpool.
struct Vector {
    // Raw message bytes. The vectors are ASCII, so the Latin-1 conversion below yields text whose
    // UTF-8 bytes are these same bytes.
    QByteArray message;
    const char* digest;
};

// The last vector, a million 'a' bytes, drives the hash through many blocks.
const Vector kIsoVectors[] = {
    {"", "19FA61D75522A4669B44E39C1D2E1726C530232130D407F89AFEE0964997F7A73E83BE698B288FEBCF88E3E03C4F0757EA8964E59B63D"
         "93708B138CC42A66EB3"},
    {"a", "8ACA2602792AEC6F11A67206531FB7D7F0DFF59413145E6973C45001D0087B42D11BC645413AEFF63A42391A39145A591A92200D5601"
          "95E53B478584FDAE231A"},
    {"abc", "4E2448A4C6F486BB16B6562C73B4020BF3043E3A731BCE721AE1B303D97E6D4C7181EEBDB6C57E277D0E34957114CBD6C797FC9D95"
            "D8B582D225292076D4EEF5"},
    {"message digest", "378C84A4126E2DC6E56DCC7458377AAC838D00032230F53CE1F5700C0FFB4D3B8421557659EF55C106B4B52AC5A4AAA"
                       "692ED920052838F3362E86DBD37A8903E"},
    {"abcdefghijklmnopqrstuvwxyz", "F1D754662636FFE92C82EBB9212A484A8D38631EAD4238F5442EE13B8054E41B08BF2A9251C30B6A0B8"
                                   "AAE86177AB4A6F68F673E7207865D5D9819A3DBA4EB3B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "DC37E008CF9EE69BF11F00ED9ABA26901DD7C28CDEC066CC6AF42E40F82F3A1E08EBA26629129D8FB7CB57211B9281A65517CC879D7B96214"
     "2C65F5A7AF01467"},
    {QByteArray("1234567890").repeated(8), "466EF18BABB0154D25B9D38A6414F5C08784372BCCB204D6549C4AFADB6014294D5BD8DF2A6"
                                           "C44E538CD047B2681A51A2C60481E88C5A20B2C2A80CF3A9A083B"},
    {"abcdbcdecdefdefgefghfghighijhijk", "2A987EA40F917061F5D6F0A0E4644F488A7A5A52DEEE656207C562F988E95C6916BDC8031BC5B"
                                         "E1B7B947639FE050B56939BAAA0ADFF9AE6745B7B181C3BE3FD"},
    {QByteArray(1000000, 'a'), "0C99005BEB57EFF50A7CF005560DDF5D29057FD86B20BFD62DECA0F1CCEA4AF51FC15490EDDC47AF32BB2B6"
                               "6C34FF9AD8C6008AD677F77126953B226E4ED8B01"},
};

} // namespace

TEST(Whirlpool, IsoTestVectors) {
    for (const Vector& v : kIsoVectors) {
        const QString hash = Whirlpool_Hash::whirlpoolHash(QString::fromLatin1(v.message));
        // A failure is labelled with at most the first 40 bytes of the message, so the
        // million-byte vector does not flood the log.
        EXPECT_EQ(hash, QString::fromLatin1(v.digest)) << v.message.left(40).constData();
        EXPECT_EQ(hash.size(), 128);
    }
}

// whirlpoolHash must equal the upper-case hex of the digest of the string's UTF-8 bytes. The
// non-ASCII letters make UTF-8 differ from Latin-1 here, so a Latin-1 encoding would fail this
// test.
TEST(Whirlpool, TextIsHashedAsUtf8) {
    EXPECT_EQ(Whirlpool_Hash::whirlpoolHash(QStringLiteral("Grüße")),
              QString::fromLatin1(Whirlpool_Hash::whirlpoolDigest(QStringLiteral("Grüße").toUtf8()).toHex().toUpper()));
}

TEST(Whirlpool, KeyedHashMatchesTheOpensslTool) {
    const QByteArray key = "com.draxo.Framewright";
    const QByteArray message = "0123456789abcdef0123456789abcdef";
    const QString ours = Whirlpool_Hash::keyedWhirlpoolHash(key, message);
    ASSERT_EQ(ours.size(), 128);
    // Changing the key, or dropping it altogether, must change the result.
    EXPECT_NE(ours, Whirlpool_Hash::keyedWhirlpoolHash("another.program", message)) << "the key matters";
    EXPECT_NE(ours, Whirlpool_Hash::whirlpoolHash(QString::fromLatin1(message)));

    const QString openssl = platform::testing::findTool(QStringLiteral("openssl"));
    ASSERT_FALSE(openssl.isEmpty());
    QProcess process;
    // Whirlpool lives in OpenSSL's legacy provider. Naming any provider replaces the default set,
    // so the default provider is named too. The message is fed in on standard input.
    process.start(openssl, {QStringLiteral("dgst"), QStringLiteral("-provider"), QStringLiteral("legacy"),
                            QStringLiteral("-provider"), QStringLiteral("default"), QStringLiteral("-whirlpool"),
                            QStringLiteral("-hmac"), QString::fromLatin1(key)});
    process.write(message);
    process.closeWriteChannel();
    // A missing algorithm, a non-zero exit or twenty seconds without finishing skips the test and
    // reports openssl's error text.
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        GTEST_SKIP() << "openssl has no Whirlpool here: " << process.readAllStandardError().constData();
    }
    const QByteArray output = process.readAllStandardOutput().trimmed();
    // The digest is the last space-separated word of openssl's output, upper-cased to match ours.
    EXPECT_EQ(ours, QString::fromLatin1(output.mid(output.lastIndexOf(' ') + 1).toUpper()));
}
