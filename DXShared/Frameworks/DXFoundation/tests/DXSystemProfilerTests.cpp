/*
 * Tests the system profiler against a miniature system tree and checks its outputs with outside
 * tools. The fixture writes os-release, proc and DMI files under a temporary root and points the
 * profiler there with setSystemRootForTesting. TearDown clears that root again, so each fixture
 * test reads only those files. The XML output is loaded by Python's plistlib and round-tripped
 * through plistutil. The text output, a version string driven by a registered Gestalt selector,
 * the system-information helpers and reading another application's preferences are checked
 * directly.
 */
#include "DXSystemInformation.h"
#include "DXSystemProfiler.h"
#include "QtPrinters.h"

#include "Gestalt.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    // Creates missing parent folders first. The ASSERT inside this void helper only leaves the
    // helper, so the calling test goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A small system whose names need escaping in XML.
class ProfilerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const QString r = root.path();
        // Angle brackets, ampersands and quotes in these values must come out escaped in the XML
        // and plain in the text report.
        writeFile(r + "/etc/os-release", "PRETTY_NAME=\"Test <Linux> & Friends 1\"\n");
        writeFile(r + "/proc/sys/kernel/osrelease", "6.1.0-test\n");
        writeFile(r + "/proc/cpuinfo",
                  "processor\t: 0\nmodel name\t: CPU \"Quoted\" \xc3\xbc\ncore id\t: 0\nphysical id\t: 0\n");
        writeFile(r + "/proc/meminfo", "MemTotal: 2097152 kB\n");
        writeFile(r + "/sys/class/dmi/id/product_name", "Workbench <5> & Co\n");
        writeFile(r + "/sys/class/dmi/id/product_serial", "SERIAL-123\n");
        DXSystemProfiler::setSystemRootForTesting(r);
    }
    // An empty root makes the profiler read the real system again, so tests outside the fixture
    // are unaffected.
    void TearDown() override { DXSystemProfiler::setSystemRootForTesting(QString()); }

    // Runs a checker on the profile file; the checker prints what it read.
    QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        // Twenty-second limit; standard error is printed when the exit code is non-zero.
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(ProfilerFixture, XmlParsesWithPlistutilAndPythonPlistlib) {
    const QByteArray xml = DXSystemProfiler::createSystemProfileDataAsXML(true);
    ASSERT_TRUE(xml.startsWith("<?xml")) << xml.left(80).toStdString();
    // Written to the artifacts folder, so the file stays for inspection after the run.
    const QString file = platform::testing::artifactsDir("DXFoundation") + "/system-profile.plist";
    writeFile(file, xml);

    const QString python = platform::testing::findTool("python3");
    ASSERT_FALSE(python.isEmpty());
    const QString script =
        "import plistlib, sys\n"
        "reports = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "print(len(reports))\n"
        "for r in reports: print(r['_dataType'], len(r['_items']))\n"
        "hw = reports[0]['_items'][0]\n"
        "print(hw['machine_name']); print(hw['cpu_type']); print(hw['number_processors']); print(hw['serial_number'])\n"
        "print(reports[1]['_items'][0]['os_version'])\n";
    // The script prints the report count, then each report's type with its item count, then chosen
    // hardware and software fields. In this fixture only the hardware and software reports have
    // items.
    const QString out = run(python, {"-c", script, file});
    EXPECT_EQ(out,
              QString::fromUtf8("7\nSPHardwareDataType 1\nSPSoftwareDataType 1\nSPDisplaysDataType 0\n"
                                "SPSerialATADataType 0\nSPPCIDataType 0\nSPFireWireDataType 0\nSPUSBDataType 0\n"
                                "Workbench <5> & Co\nCPU \"Quoted\" ü\n1\nSERIAL-123\nTest <Linux> & Friends 1\n"));

    const QString plistutil = platform::testing::findTool("plistutil");
    ASSERT_FALSE(plistutil.isEmpty());
    const QString binary = root.path() + "/profile.bplist";
    // Converting to binary and back shows that plistutil accepts the file and that the escaped
    // text survives both conversions.
    run(plistutil, {"-i", file, "-o", binary, "-f", "bin"});
    const QString back = run(plistutil, {"-i", binary, "-o", "-", "-f", "xml"});
    EXPECT_TRUE(back.contains("<string>Workbench &lt;5&gt; &amp; Co</string>")) << back.left(400).toStdString();
    EXPECT_TRUE(back.contains("<key>_dataType</key>"));
}

TEST_F(ProfilerFixture, ArrayTextAndToolboxVersion) {
    const auto reports = DXSystemProfiler::generateSystemProfileArray();
    ASSERT_TRUE(reports.has_value());
    ASSERT_EQ(reports->size(), 7);
    EXPECT_EQ(reports->at(0).toMap().value("_dataType").toString(), "SPHardwareDataType");

    // With false the result is readable text rather than XML, so the model name appears unescaped.
    const QString text = DXSystemProfiler::generateSystemProfileAsXML(false);
    EXPECT_TRUE(text.startsWith("Hardware:\n\n    Hardware Overview:\n\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Model Name: Workbench <5> & Co\n"));

    using platform::Gestalt;
    // Without a registered selector the version is reported as missing. The selector is removed
    // again afterwards, so other tests start from the same state.
    EXPECT_EQ(DXSystemProfiler::quickTimeVersionString(), "QuickTime not found.");
    Gestalt::registerSelector(Gestalt::QuickTimeVersion, 0x07718000);
    EXPECT_EQ(DXSystemProfiler::quickTimeVersionString(), "7.7.1");
    Gestalt::unregisterSelector(Gestalt::QuickTimeVersion);
}

TEST(DXSystemInformationTest, CompatibilityVersionsAndRealTexts) {
    // These checks read the running system, not the fixture. Only the numeric version is fixed,
    // while the version text must name the real system.
    EXPECT_EQ(DXSystemVersionNumber(), 0x1095);
    EXPECT_TRUE(DXRunningOnLeopardOrHigher());
    EXPECT_TRUE(DXRunningOnLionOrHigher());
    EXPECT_TRUE(DXRunningOnMountainLionOrHigher());
    EXPECT_TRUE(DXRunningOnMavericksOrHigher());
    EXPECT_TRUE(DXSystemVersionString().contains(" (")) << DXSystemVersionString().toStdString();
    EXPECT_FALSE(DXSystemVersionString().startsWith("10.")) << "the text names the real system";
    EXPECT_FALSE(DXHomeDirectory().isEmpty());
    // Container homes lie under .var/app in the home directory, named by the identifier.
    EXPECT_EQ(DXApplicationContainerHomeDirectory("com.example.App"), DXHomeDirectory() + "/.var/app/com.example.App");
}

TEST(DXSystemInformationTest, OtherApplicationsPreferences) {
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // The file goes under XDG_CONFIG_HOME, named by the application identifier with a .plist
    // suffix, which is where the lookups below expect to find it.
    writeFile(config + "/com.example.Other.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
              "<key>Volume</key><integer>7</integer></dict></plist>\n");
    EXPECT_EQ(DXPreferencesCopyAppValue("Volume", "com.example.Other").toLongLong(), 7);
    EXPECT_FALSE(DXPreferencesCopyAppValue("Missing", "com.example.Other").isValid());
    EXPECT_FALSE(DXPreferencesCopyAppValue("Volume", "com.example.Absent").isValid());
    EXPECT_FALSE(DXPreferencesCopyAppValue("Volume", "../com.example.Other").isValid()) << "identifiers are no paths";
}

TEST(DXSystemProfilerTest, ThisMachinesProfileParsesWithPlistutil) {
    const QString file = platform::testing::artifactsDir("DXFoundation") + "/system-profile-this-machine.plist";
    writeFile(file, DXSystemProfiler::createSystemProfileDataAsXML(true));
    const QString plistutil = platform::testing::findTool("plistutil");
    ASSERT_FALSE(plistutil.isEmpty());
    QProcess process;
    process.start(plistutil, {"-i", file, "-o", "-", "-f", "bin"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Binary property lists begin with the bplist00 magic, so this shows the real machine's XML
    // converted.
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("bplist00"));
}
