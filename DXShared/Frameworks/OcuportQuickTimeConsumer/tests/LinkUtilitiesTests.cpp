// Link errors, hex text, gzip helpers, the moving average and the single-thread queue.
#include "Bundle.h"
#include "Compression.h"
#include "OCPAverageGenerator.h"
#include "OCPSingleThreadQueue.h"
#include "OCPTestSupport.h"
#include "OcuportError.h"
#include "OcuportHex.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace ocptest;

// Code 6 is left out of this table. Codes 7 and -3 show that any code without a text, negative
// ones included, falls back to the numbered "Unknown Error" text.
TEST(OcuportError, CodesHaveTheirTexts) {
    const QList<std::pair<int, QString>> cases{
        {0, "An unknown error occurred. Please disconnect and try to reconnect again."},
        {1, "Device is already capturing. Could not process your request."},
        {2, "A timeout occurred while capturing an image. The Wi-Fi transfer rates seem to be too low."},
        {3, "A timeout occurred. Please make sure your Wi-Fi is still up and both devices are connected to the same "
            "network."},
        {4, "The connection has been closed by the remote side."},
        {5, "Please check your network configuration and make sure all devices are connected to the same Wi-Fi."},
        {7, "Unknown Error with code 7."},
        {-3, "Unknown Error with code -3."},
    };
    for (const auto& [code, text] : cases) {
        const platform::Error e = OcuportError::ocuportErrorWithCode(code);
        EXPECT_EQ(e.domain(), "OcuportError");
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.localizedDescription(), text) << code;
    }
    // The texts come from the link's strings table.
    EXPECT_TRUE(QFile::exists(ocuscanBundle()->pathForResource("OCPShared", "strings")));
}

TEST(OcuportError, DictionaryFormRoundTripsAndRelocalises) {
    const QVariantMap two = OcuportError::ocuportErrorDictionaryRepresentationWithCode(2);
    EXPECT_EQ(two.value("errorDomain").toString(), "OcuportError");
    EXPECT_EQ(two.value("errorCode").toInt(), 2);

    // This dictionary arrives with a description already localised elsewhere. It also carries the
    // domain and code needed to look the text up again.
    const QVariantMap foreign{{"errorDomain", "OcuportError"},
                              {"errorCode", 2},
                              {"userInfo", QVariantMap{{"NSLocalizedDescription", "Zeit abgelaufen"}}}};
    // With true, the sent description is replaced by the local text for the code. With false, the
    // sent text is kept as it is.
    const platform::Error relocalised = OcuportError::ocuportErrorFromDictionaryRepresentation(foreign, true);
    EXPECT_EQ(relocalised.code(), 2);
    EXPECT_EQ(relocalised.localizedDescription(), OcuportError::ocuportErrorDescriptionWithCode(2));
    const platform::Error asSent = OcuportError::ocuportErrorFromDictionaryRepresentation(foreign, false);
    EXPECT_EQ(asSent.localizedDescription(), "Zeit abgelaufen");

    // A dictionary that lacks the domain or the code, or whose code is not a number, gives a null
    // error whichever flag is passed.
    EXPECT_TRUE(OcuportError::ocuportErrorFromDictionaryRepresentation({{"errorDomain", "x"}}, true).isNull());
    EXPECT_TRUE(OcuportError::ocuportErrorFromDictionaryRepresentation({{"errorCode", 1}}, false).isNull());
    EXPECT_TRUE(OcuportError::ocuportErrorFromDictionaryRepresentation({{"errorCode", "many"}}, true).isNull());
}

TEST(Hex, ConvertsBothWays) {
    // An odd-length string is read as if it had a leading zero: "abc" becomes the bytes 0a, bc.
    // Output is lowercase.
    EXPECT_EQ(OcuportHex::dataWithHexString("abc"), QByteArray::fromHex("0abc"));
    EXPECT_EQ(OcuportHex::hexString(QByteArray::fromHex("0abc")), "0abc");
    // Upper case is accepted, and a non-hex character counts as 0. So "FFx1" reads as the bytes
    // ff, 01.
    EXPECT_EQ(OcuportHex::dataWithHexString("FFx1"), QByteArray::fromHex("ff01"));
    EXPECT_EQ(OcuportHex::dataWithHexString(""), QByteArray());
    EXPECT_EQ(OcuportHex::hexString(QByteArray("\x00\xff", 2)), "00ff");
}

TEST(Compression, RoundTripsAndIsReadByZlib) {
    QByteArray data;
    // Every seventh byte is random and the rest are 'a'. That keeps the data compressible, but not
    // a single run.
    for (int i = 0; i < 50000; ++i) {
        data.append(char(i % 7 == 0 ? QRandomGenerator::global()->bounded(256) : 'a'));
    }
    const QByteArray packed = Compression::RLEDeflate(data);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(packed.left(2), QByteArray::fromHex("1f8b")); // a gzip stream
    EXPECT_EQ(Compression::RLEInflate(packed), data);
    // qCompress puts a 4-byte length in front of a zlib stream, and mid(4) strips it. RLEInflate
    // takes zlib as well as gzip.
    EXPECT_EQ(Compression::RLEInflate(qCompress(data).mid(4)), data); // a zlib stream

    // python's zlib, an independent reader, takes the stream too.
    const QString python =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : platform::testing::findTool("python3");
    // Without a python3 on the machine, the outside check is skipped and the test still passes.
    if (!python.isEmpty()) {
        QProcess p;
        p.start(python, {"-c", "import sys,gzip; sys.stdout.buffer.write(gzip.decompress(sys.stdin.buffer.read()))"});
        p.write(packed);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.readAllStandardOutput(), data);
    }
}

TEST(Compression, RefusesBrokenStreamsAndBombs) {
    EXPECT_EQ(Compression::RLEDeflate({}), QByteArray());
    EXPECT_EQ(Compression::RLEInflate({}), QByteArray());
    const QByteArray packed = Compression::RLEDeflate(QByteArray(100000, 'z'));
    // A truncated stream gives a null result, not the bytes decoded so far.
    EXPECT_TRUE(Compression::RLEInflate(packed.left(packed.size() / 2)).isNull()) << "stream without end";
    EXPECT_TRUE(Compression::RLEInflate("x").isNull()) << "one byte of nothing";
    QByteArray corrupt = packed;
    // XOR-ing one byte inside the compressed stream corrupts it, and inflating it must fail.
    corrupt[12] = char(corrupt[12] ^ 0x55);
    EXPECT_TRUE(Compression::RLEInflate(corrupt).isNull());
    // 100000 bytes out of a few hundred: refused past the output limit.
    EXPECT_TRUE(Compression::RLEInflate(packed, 50000).isNull());
    EXPECT_EQ(Compression::RLEInflate(packed, 100000).size(), 100000);
}

TEST(OCPAverageGenerator, AveragesTheLastValues) {
    // The window holds 3 values, so adding 4 replaces 1. averageWithoutPeak is the sum minus the
    // largest value, divided by count-1: (9-4)/2 = 2.5. With a single value, that gives 0.
    OCPAverageGenerator a(3);
    EXPECT_EQ(a.average(), 0.0f);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) {
        a.addValue(v);
    }
    EXPECT_FLOAT_EQ(a.average(), 3.0f); // 4, 2, 3
    EXPECT_FLOAT_EQ(a.averageWithoutPeak(), 2.5f);
    a.reset();
    EXPECT_EQ(a.average(), 0.0f);
    a.addValue(6.0f);
    EXPECT_FLOAT_EQ(a.average(), 6.0f);
    EXPECT_EQ(a.averageWithoutPeak(), 0.0f);

    OCPAverageGenerator negative(4);
    negative.addValue(-2.0f);
    negative.addValue(-4.0f);
    // The peak starts at 0, so two negative values keep 0 as the peak: (-6 - 0)/1 = -6.
    EXPECT_FLOAT_EQ(negative.averageWithoutPeak(), -6.0f); // the peak starts at 0
    EXPECT_FLOAT_EQ(OCPAverageGenerator().average(), 0.0f);
}

TEST(OCPSingleThreadQueue, RunsWorkOnItsOwnNamedThreadUntilStopped) {
    // The thread's object name should end with ":" plus this name. Only that ending is checked.
    OCPSingleThreadQueue queue("OpenGLImageGenerator");
    QThread* first = queue.thread();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, QThread::currentThread());
    QList<QThread*> seen;
    QString name;
    for (int i = 0; i < 3; ++i) {
        // performAndWait returns after the block has run. So seen and name can be read here
        // without a lock.
        queue.performAndWait([&] {
            seen.append(QThread::currentThread());
            name = QThread::currentThread()->objectName();
        });
    }
    EXPECT_EQ(seen, QList<QThread*>(3, first));
    EXPECT_TRUE(name.endsWith(":OpenGLImageGenerator")) << name.toStdString();
    EXPECT_FALSE(queue.threadWantsToTerminate());
    // stop() sets the terminate flag and drops the thread. start() then creates a new one.
    queue.stop();
    EXPECT_TRUE(queue.threadWantsToTerminate());
    EXPECT_EQ(queue.thread(), nullptr);
    queue.start();
    EXPECT_NE(queue.thread(), nullptr);
}
