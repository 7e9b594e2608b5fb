/*
 * Runs one service-discovery test against a private avahi-daemon. The test process first acts as
 * parent: it checks for unshare and the daemons, picks namespace options that work, and re-runs
 * only the current test under unshare with a marker variable set, judging the child by its gtest
 * output. In the child the marker selects the inside path, which brings loopback up, mounts a
 * private /run, writes configs into a temporary folder and starts dbus-daemon and then
 * avahi-daemon on that private bus. Each path starts as Unavailable with a message, and the role
 * changes only once its steps have all succeeded.
 */
#include "AvahiSandbox.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform::testing {

namespace {

// Set in the child's environment by runChild(); its presence alone tells the re-run test that it
// is inside the namespaces.
constexpr char kInsideVar[] = "FW_AVAHI_SANDBOX";
// Tells the child that it runs in a user namespace where only root is mapped, so setUpInside()
// must replace the user list.
constexpr char kUserNamespaceVar[] = "FW_AVAHI_SANDBOX_USERNS";

AvahiSandbox::Role roleFromEnvironment() {
    return qEnvironmentVariableIsSet(kInsideVar) ? AvahiSandbox::Role::Inside : AvahiSandbox::Role::Parent;
}

bool runQuietly(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Counts only a normal exit with code 0 within 10 seconds; a crash, a timeout or a program
    // that cannot start all give false.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// unshare's options that work here: plain namespaces for root, a user namespace otherwise.
QStringList usableUnshareOptions(const QString& unshare, bool* userNamespace) {
    const QStringList plain{"--net", "--mount"};
    const QStringList withUser{"--map-root-user", "--net", "--mount"};
    // Each choice is tried by running true under it, so the returned options are known to work
    // here; root tries plain namespaces first, and anyone else, or root when that fails, falls
    // back to mapping itself to root in a new user namespace.
    if (geteuid() == 0 && runQuietly(unshare, plain + QStringList{"true"})) {
        *userNamespace = false;
        return plain;
    }
    if (runQuietly(unshare, withUser + QStringList{"true"})) {
        *userNamespace = true;
        return withUser;
    }
    return {};
}

bool bringLoopbackUp(QString* why) {
    // In a fresh network namespace the loopback interface starts down, and avahi is limited to it,
    // so nothing can be discovered until it is up.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = QStringLiteral("no socket for interface control");
        return false;
    }
    ifreq req{};
    // req is zero-initialised and at most IFNAMSIZ-1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that setting them keeps those already there; the set is
    // attempted only when the read worked.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    // mDNS works by multicast, so that flag is added alongside UP.
    req.ifr_flags |= IFF_UP | IFF_MULTICAST;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    ::close(fd);
    if (!ok) {
        *why = QStringLiteral("cannot bring the loopback interface up: %1").arg(strerror(errno));
    }
    return ok;
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

} // namespace

AvahiSandbox::~AvahiSandbox() {
    // avahi-daemon is stopped before dbus-daemon, the bus it is connected to; either pointer is
    // null when setup stopped early or in a parent object, and each daemon gets 3 seconds after
    // terminate() before it is killed.
    for (auto* p : {m_avahi.get(), m_dbus.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }
}

AvahiSandbox AvahiSandbox::enter() {
    // The same call runs in both processes; the marker variable alone decides which path is taken.
    if (roleFromEnvironment() == Role::Inside) {
        return setUpInside();
    }
    return runChild();
}

AvahiSandbox AvahiSandbox::runChild() {
    AvahiSandbox result;
    result.m_role = Role::Unavailable;
    const QString unshare = findTool("unshare");
    // All three tools are checked in the parent, so a machine without them yields Unavailable and
    // the macro skips the test instead of failing it.
    if (unshare.isEmpty() || findTool("avahi-daemon").isEmpty() || findTool("dbus-daemon").isEmpty()) {
        result.m_message = QStringLiteral("needs unshare, avahi-daemon and dbus-daemon");
        return result;
    }
    bool userNamespace = false;
    const QStringList options = usableUnshareOptions(unshare, &userNamespace);
    if (options.isEmpty()) {
        result.m_message = QStringLiteral("network and mount namespaces are not permitted on this machine");
        return result;
    }

    // The filter names the running test as Suite.Test, so the child runs this one test and no
    // other.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInsideVar, "1");
    env.insert("AVAHI_COMPAT_NOWARN", "1");
    if (userNamespace) {
        env.insert(kUserNamespaceVar, "1");
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is the same test binary, found through the /proc/self/exe link, started under
    // unshare with the chosen namespace options.
    child.start(unshare, options + QStringList{QFile::symLinkTarget("/proc/self/exe"), filter});
    // The child gets 60 seconds; on a timeout it is killed and whatever it printed is still
    // reported.
    const bool finished = child.waitForFinished(60000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A skipped child is reported as Unavailable, so the parent skips too, carrying the child's
    // output as the reason.
    if (output.contains(QStringLiteral("[  SKIPPED ]"))) {
        result.m_message = QStringLiteral("sandbox could not be set up:\n") + output;
        return result;
    }
    result.m_role = Role::Parent;
    // Exit code 0 alone is not enough: the output must also show one test passed, so a filter that
    // matched nothing does not count as a pass.
    result.m_passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                      && output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    result.m_message = finished ? output : QStringLiteral("sandboxed test timed out:\n") + output;
    return result;
}

AvahiSandbox AvahiSandbox::setUpInside() {
    AvahiSandbox s;
    // Each early return below leaves the role Unavailable with m_message naming the failed step;
    // daemons already started are stopped by the destructor.
    s.m_role = Role::Unavailable;
    QString why;
    if (!bringLoopbackUp(&why)) {
        s.m_message = why;
        return s;
    }
    // A private /run hides any daemon of the host and gives avahi its runtime folder.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 || ::mkdir("/run/avahi-daemon", 0755) != 0) {
        s.m_message = QStringLiteral("cannot mount a private /run: %1").arg(strerror(errno));
        return s;
    }
    const QString dir = temporaryHome() + QStringLiteral("/avahi-sandbox");
    QDir().mkpath(dir);
    if (qEnvironmentVariableIsSet(kUserNamespaceVar)) {
        // Only root is mapped in the user namespace; avahi insists that its runtime folder
        // belongs to its own user, so that user is made root inside the sandbox.
        const QString passwd = dir + "/passwd";
        const QString group = dir + "/group";
        // Every account, avahi and messagebus included, gets uid and gid 0; the bind mounts below
        // lay these files over /etc/passwd and /etc/group in this mount namespace.
        writeFile(passwd, "root:x:0:0:root:/root:/bin/sh\navahi:x:0:0::/:/bin/false\n"
                          "messagebus:x:0:0::/:/bin/false\n");
        writeFile(group, "root:x:0:\navahi:x:0:\nmessagebus:x:0:\n");
        if (::mount(passwd.toLocal8Bit().constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(group.toLocal8Bit().constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) {
            s.m_message = QStringLiteral("cannot replace the user list: %1").arg(strerror(errno));
            return s;
        }
    }

    const QString busPath = dir + "/system_bus_socket";
    const QString busConfig = dir + "/dbus.conf";
    // The bus listens on a socket in the temporary folder, and its default policy lets any user
    // own any name and send to or receive from anyone.
    writeFile(busConfig,
              QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                             "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                  .arg(busPath)
                  .toUtf8());
    const QString avahiConfig = dir + "/avahi-daemon.conf";
    // avahi works over IPv4 on loopback alone, publishes no host or workstation records, skips
    // wide-area lookups and allows a burst of 1000 packets per 1-second interval.
    writeFile(avahiConfig, "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
                           "ratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
                           "[wide-area]\nenable-wide-area=no\n"
                           "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    const QString busAddress = QStringLiteral("unix:path=") + busPath;
    // Clients in this process that use the D-Bus system bus now reach the private bus, and both
    // daemons started below inherit the setting, so avahi-daemon registers there too.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toLocal8Bit());
    qputenv("AVAHI_COMPAT_NOWARN", "1");

    s.m_dbus = std::make_unique<QProcess>();
    s.m_dbus->setProcessChannelMode(QProcess::MergedChannels);
    s.m_dbus->start(findTool("dbus-daemon"), {"--config-file=" + busConfig, "--nofork", "--nopidfile"});
    // One 10-second deadline covers both daemons: avahi-daemon gets whatever time dbus-daemon
    // left.
    QDeadlineTimer deadline(10000);
    // The bus is ready once its socket file exists; polling in 20 ms steps also stops early if
    // dbus-daemon exits.
    while (!QFile::exists(busPath) && !deadline.hasExpired() && s.m_dbus->state() != QProcess::NotRunning) {
        s.m_dbus->waitForReadyRead(20);
    }
    if (!QFile::exists(busPath)) {
        s.m_message = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(s.m_dbus->readAll());
        return s;
    }

    s.m_avahi = std::make_unique<QProcess>();
    s.m_avahi->setProcessChannelMode(QProcess::MergedChannels);
    s.m_avahi->start(findTool("avahi-daemon"),
                     {"--no-drop-root", "--no-chroot", "--no-rlimits", "--no-proc-title", "-f", avahiConfig});
    QByteArray log;
    // Output is accumulated because the startup line may arrive split across reads; the loop ends
    // on that line, the deadline or the daemon's exit.
    while (!log.contains("Server startup complete") && !deadline.hasExpired()
           && s.m_avahi->state() != QProcess::NotRunning) {
        s.m_avahi->waitForReadyRead(50);
        log += s.m_avahi->readAll();
    }
    if (!log.contains("Server startup complete")) {
        s.m_message = QStringLiteral("avahi-daemon did not start: ") + QString::fromLocal8Bit(log);
        return s;
    }
    // Only now is the test body allowed to run against the sandbox.
    s.m_role = Role::Inside;
    return s;
}

} // namespace platform::testing
