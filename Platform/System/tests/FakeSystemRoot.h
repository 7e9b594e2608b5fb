#pragma once

// A small file tree in the shape of /etc, /proc and /sys, written by the tests, so that the
// system facts can be checked without depending on the machine.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class FakeSystemRoot {
public:
    FakeSystemRoot();
    QString root() const { return m_dir.path(); }
    void write(const QString& relative, const QByteArray& content) const;
    void link(const QString& relative, const QString& target) const;
    void makeDir(const QString& relative) const;

    // A full fixture: Debian 12, 8 logical CPUs on 4 cores, 16 GiB, two graphics cards
    // (one display on the second), a USB camera, one SATA disk, the id databases.
    void populate() const;

    // A 128-byte EDID block with a monitor-name descriptor.
    static QByteArray edidWithName(const QByteArray& name);

private:
    QTemporaryDir m_dir;
};
