/*
 * Builds a throwaway tree shaped like /etc, /proc, /sys and /usr/share/misc, so SystemFacts and
 * SystemProfile can be checked against known content. write, link and makeDir take paths relative
 * to the temporary root and create missing parent folders first. populate uses them to lay down
 * one complete fixture, and edidWithName makes the binary block that the fixture's connected
 * display output carries.
 */
#include "FakeSystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// QTemporaryDir replaces the XXXXXX with random characters and removes the whole tree when the
// object is destroyed.
FakeSystemRoot::FakeSystemRoot() : m_dir(QDir::tempPath() + "/fw-sysroot-XXXXXX") {}

void FakeSystemRoot::write(const QString& relative, const QByteArray& content) const {
    const QString path = root() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A file that cannot be opened is skipped silently, so a broken fixture shows up as a failing
    // expectation rather than here.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void FakeSystemRoot::link(const QString& relative, const QString& target) const {
    const QString path = root() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The first argument is the link's target; a relative target is resolved from the link's own
    // folder and need not exist.
    QFile::link(target, path);
}

void FakeSystemRoot::makeDir(const QString& relative) const { QDir().mkpath(root() + "/" + relative); }

QByteArray FakeSystemRoot::edidWithName(const QByteArray& name) {
    // Exactly 128 bytes: the tests show that a 127-byte block is refused.
    QByteArray edid(128, '\0');
    const char header[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0};
    edid.replace(0, 8, QByteArray(header, 8));
    // Second descriptor (offset 72): monitor name, padded with a line feed and blanks.
    QByteArray text = name.left(13);
    // Worked example: "Studio 27" is 9 bytes, gets a line feed to 10, then 3 blanks to 13. A name
    // of 13 or more bytes is cut to 13 and gets no line feed.
    if (text.size() < 13)
        text += '\n';
    while (text.size() < 13)
        text += ' ';
    // Five leading bytes plus the 13 text bytes make 18, the length of the span replaced at offset
    // 72.
    QByteArray descriptor(5, '\0');
    descriptor[3] = '\xfc';
    edid.replace(72, 18, descriptor + text);
    return edid;
}

void FakeSystemRoot::populate() const {
    // Quoted values and a comment line are included on purpose; the tests expect the quotes
    // removed and the comment not read as a key.
    write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                            "VERSION_ID=\"12\"\n# a comment\nVERSION=\"12 (bookworm)\"\nID=debian\n");
    write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    write("proc/sys/kernel/version", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)\n");
    write("proc/sys/kernel/hostname", "studio\n");
    write("proc/uptime", "93784.52 100000.00\n");
    QByteArray cpuinfo;
    // Eight processor entries share physical id 0 and use core ids 0 to 3 (i % 4), which the tests
    // expect to read as 8 logical, 4 cores and 1 package.
    for (int i = 0; i < 8; ++i) {
        cpuinfo += "processor\t: " + QByteArray::number(i)
                   + "\nvendor_id\t: GenuineIntel\n"
                     "model name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\ncpu MHz\t\t: 800.000\n"
                     "cache size\t: 8192 KB\nphysical id\t: 0\ncore id\t\t: "
                   + QByteArray::number(i % 4) + "\n\n";
    }
    write("proc/cpuinfo", cpuinfo);
    // The value is in kHz: 3900000 gives 3900 MHz, shown in the profile as "3.90 GHz".
    write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3900000\n");
    write("proc/meminfo", "MemTotal:       16310840 kB\nMemFree:         1000000 kB\n");
    write("sys/class/dmi/id/sys_vendor", "Draxo Test Systems\n");
    write("sys/class/dmi/id/product_name", "Workbench 5\n");
    write("sys/class/dmi/id/bios_version", "1.2.3\n");
    // A firmware placeholder; the tests expect it to read as an empty field.
    write("sys/class/dmi/id/board_name", "To Be Filled By O.E.M.\n");

    // Writes the attribute files of one PCI function; all four share the same subsystem ids and
    // revision.
    auto pci = [&](const QString& slot, const char* vendor, const char* device, const char* klass) {
        const QString base = "sys/bus/pci/devices/" + slot + "/";
        write(base + "vendor", QByteArray(vendor) + "\n");
        write(base + "device", QByteArray(device) + "\n");
        write(base + "class", QByteArray(klass) + "\n");
        write(base + "subsystem_vendor", "0x1043\n");
        write(base + "subsystem_device", "0x8534\n");
        write(base + "revision", "0x06\n");
    };
    // Written out of slot order; the tests index the devices as sorted by slot, so the SATA
    // controller at 00:1f.2 is third. This first device's id is absent from pci.ids, so its name
    // falls back to its ids.
    pci("0000:00:00.0", "0x8086", "0x0c00", "0x060000");
    pci("0000:00:02.0", "0x8086", "0x0412", "0x030000");
    pci("0000:01:00.0", "0x10de", "0x1c82", "0x030000");
    pci("0000:00:1f.2", "0x8086", "0x8c02", "0x010601");
    // Only the last part of this link matters: the tests expect the driver read as "i915".
    link("sys/bus/pci/devices/0000:00:02.0/driver", "../../../bus/pci/drivers/i915");

    // card0 has only a disconnected output, so it lists no displays; card1 reports 4294967296
    // bytes of memory, shown as "4 GB".
    write("sys/class/drm/card0/device/vendor", "0x8086\n");
    write("sys/class/drm/card0/device/device", "0x0412\n");
    write("sys/class/drm/card0/device/class", "0x030000\n");
    write("sys/class/drm/card0-VGA-1/status", "disconnected\n");
    write("sys/class/drm/card1/device/vendor", "0x10de\n");
    write("sys/class/drm/card1/device/device", "0x1c82\n");
    write("sys/class/drm/card1/device/class", "0x030000\n");
    write("sys/class/drm/card1/device/mem_info_vram_total", "4294967296\n");
    write("sys/class/drm/card1-HDMI-A-1/status", "connected\n");
    // Only the first mode line is used as the display's resolution, "2560 x 1440".
    write("sys/class/drm/card1-HDMI-A-1/modes", "2560x1440\n1920x1080\n");
    write("sys/class/drm/card1-HDMI-A-1/edid", edidWithName("Studio 27"));
    write("sys/class/drm/version", "drm 1.1.0 20060810\n");

    // The 1-1:1.0 entry is an interface of device 1-1 and must not be counted as a second device;
    // bcdDevice "0012" reads as version "0.12".
    write("sys/bus/usb/devices/1-1/idVendor", "046d\n");
    write("sys/bus/usb/devices/1-1/idProduct", "0825\n");
    write("sys/bus/usb/devices/1-1/product", "Webcam C270\n");
    write("sys/bus/usb/devices/1-1/bcdDevice", "0012\n");
    write("sys/bus/usb/devices/1-1/speed", "480\n");
    write("sys/bus/usb/devices/1-1/busnum", "1\n");
    write("sys/bus/usb/devices/1-1/devnum", "3\n");
    write("sys/bus/usb/devices/1-1:1.0/bInterfaceClass", "0e\n");

    // The disk's folder sits under the SATA controller's PCI path, and sda links to it with an
    // absolute target. loop0 has a size but no device link, so it is left out.
    makeDir("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0");
    write("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/model", "Samsung SSD 860\n");
    write("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/vendor", "ATA\n");
    link("sys/block/sda/device", root() + "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0");
    // Counted in 512-byte sectors: 976773168 × 512 = 500107862016 bytes, which sizeText writes as
    // "465.76 GB".
    write("sys/block/sda/size", "976773168\n");
    write("sys/block/sda/removable", "0\n");
    // A value of 0 is what the profile reports as "Solid State".
    write("sys/block/sda/queue/rotational", "0\n");
    write("sys/block/loop0/size", "0\n");

    // Vendor lines, tab-indented device lines, a double-tab subsystem line and "C" class lines
    // with subclasses. Class 06 has no subclass 00, so its base name "Bridge" is used.
    write("usr/share/misc/pci.ids",
          "# test database\n8086  Intel Corporation\n\t0412  Xeon E3-1200 v3/4th Gen Core Processor Integrated "
          "Graphics Controller\n"
          "\t8c02  8 Series/C220 Series Chipset Family 6-port SATA Controller 1 [AHCI mode]\n"
          "10de  NVIDIA Corporation\n\t1c82  GP107 [GeForce GTX 1050 Ti]\n\t\t1043 8534  subsystem line\n"
          "C 01  Mass storage controller\n\t06  SATA controller\n\t\t01  AHCI 1.0\n"
          "C 03  Display controller\n\t00  VGA compatible controller\nC 06  Bridge\n");
    write("usr/share/misc/usb.ids", "046d  Logitech, Inc.\n\t0825  Webcam C270\nC 00  (Defined at Interface level)\n");
}
