// The portal conversation against a fake portal on a private session bus: the requests and
// their handle tokens, the answers through Request objects, the monitor's stream and
// PipeWire connection, and the errors when there is no portal, the user refuses, or the
// portal leaves before answering. The picture of the shared monitor is cropped from a
// test's own frames here (no PipeWire daemon runs in the tests).
#include "EventLoopSpin.h"
#include "PortalScreenGrabber.h"
#include "PrivateSessionBus.h"
#include "ScreenCaptureLink.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace platform::capture;
using namespace platform::testing;

// Run normally, this test starts a child under dbus-run-session that runs only the
// PortalOnPrivateBus tests, and passes if they pass; inside that bus it skips itself, while the
// fixture's tests skip outside it. The child's output is shown on failure.
TEST(PortalOverDBus, InnerTestsPassInsideAPrivateSessionBus) {
    if (insidePrivateSessionBus())
        GTEST_SKIP() << "this is the outer test; the inner tests run here";
    ASSERT_FALSE(findTool(QStringLiteral("dbus-run-session")).isEmpty());
    const PrivateBusRun run = runInsidePrivateSessionBus(QStringLiteral("PortalOnPrivateBus.*"));
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

namespace {

// The fake is registered at this path with SubPath, so Close, which is sent to a session path
// below it, also reaches the fake.
const QString Desktop = QStringLiteral("/org/freedesktop/portal/desktop");

// What one call to the fake carried.
struct Call {
    QString member;
    QString interface;
    QString path;
    QString sender;
    QList<QVariant> arguments; // the options map last, as a QVariantMap
    // Empty when the call had no arguments; a last argument that is not a map also gives an empty
    // map.
    QVariantMap options() const { return arguments.isEmpty() ? QVariantMap() : arguments.last().toMap(); }
};

// The portal's side: answers each request with its predicted handle and then the Response
// the test chose for that method.
class FakePortal : public QDBusVirtualObject {
public:
    // Grant answers a request with Response code 0, Refuse with 1 and Fail with 2; Never sends no
    // Response at all.
    enum class Answer { Grant, Refuse, Fail, Never };
    QMap<QString, Answer> answers; // by method; Grant when absent
    // When false, the property Get fails with UnknownInterface, as if the portal lacked the screen
    // cast.
    bool offersScreenCast = true;
    // With Answer::Never, also releases the portal's name, so a waiting client sees the portal
    // leave.
    bool leaveWhenSilent = false;
    // Kept so the queued name release can use this connection after handleMessage has returned.
    QDBusConnection bus;

    explicit FakePortal(QDBusConnection connection) : bus(std::move(connection)) {}

    std::vector<Call> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList members() {
        QStringList names;
        for (const Call& call : calls())
            names << call.member;
        return names;
    }

    QString introspect(const QString&) const override { return {}; }

    // Records every call, then answers by member: Get, Close and OpenPipeWireRemote get a direct
    // reply, and everything else is treated as a portal request that gets a handle and, unless
    // told otherwise, a Response signal. Returning true marks the message as handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        Call call{message.member(), message.interface(), message.path(), message.service(), {}};
        for (const QVariant& argument : message.arguments()) {
            // Option maps arrive as QDBusArgument and are turned into QVariantMap so options() can
            // read them; plain values such as strings and object paths are kept as they are.
            if (argument.canConvert<QDBusArgument>())
                call.arguments << qdbus_cast<QVariantMap>(argument.value<QDBusArgument>());
            else
                call.arguments << argument;
        }
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        if (call.member == QLatin1String("Get")) {
            // The first argument of the property Get names the interface; only the screen-cast
            // interface is answered with a value.
            if (!offersScreenCast || call.arguments.value(0).toString() != QLatin1String(PortalScreenCast::Interface))
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                                         QStringLiteral("No such interface")));
            else
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(4u))));
            return true;
        }
        if (call.member == QLatin1String("Close")) {
            connection.send(message.createReply());
            return true;
        }
        if (call.member == QLatin1String("OpenPipeWireRemote")) {
            // The reply carries the read end of a fresh pipe. QDBusUnixFileDescriptor keeps its
            // own duplicate of the descriptor, so both ends can be closed right after sending. If
            // the pipe cannot be made, the message is left unhandled.
            int fds[2];
            if (pipe(fds) != 0)
                return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[0]))));
            ::close(fds[0]);
            ::close(fds[1]);
            return true;
        }
        // A request: its object's path comes from the caller's unique name and token.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle =
            QStringLiteral("%1/request/%2/%3")
                .arg(Desktop, sender, call.options().value(QStringLiteral("handle_token")).toString());
        // The reply with the handle goes out before the Response signal, so the client already
        // knows which Request object to listen on.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));

        const Answer answer = answers.value(call.member, Answer::Grant);
        if (answer == Answer::Never) {
            if (leaveWhenSilent) {
                // The release is queued on the application's event loop, so it happens only after
                // this call has returned and its reply has gone out.
                QMetaObject::invokeMethod(
                    qApp,
                    [bus = bus] {
                        QDBusConnection(bus).unregisterService(QString::fromLatin1(PortalScreenCast::Service));
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
        QVariantMap results;
        if (call.member == QLatin1String("CreateSession")) {
            // Built like the request handle but from session_handle_token; the client later passes
            // this path to the other calls and to Close.
            results.insert(
                QStringLiteral("session_handle"),
                QStringLiteral("%1/session/%2/%3")
                    .arg(Desktop, sender, call.options().value(QStringLiteral("session_handle_token")).toString()));
        } else if (call.member == QLatin1String("Start")) {
            // One stream: node 42 at position (1920, 0) with size 1280 by 1024, which the client
            // turns into the geometry QRect(1920, 0, 1280, 1024).
            PortalStreamEntry entry;
            entry.node = 42;
            entry.properties.insert(QStringLiteral("position"), QVariant::fromValue(PortalIntPair{1920, 0}));
            entry.properties.insert(QStringLiteral("size"), QVariant::fromValue(PortalIntPair{1280, 1024}));
            entry.properties.insert(QStringLiteral("source_type"), 1u);
            results.insert(QStringLiteral("streams"), QVariant::fromValue(PortalStreamList{entry}));
        }
        // Sent as a signal from the request's own path on the Request interface; a refused or
        // failed answer still carries the results map built above.
        QDBusMessage response = QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << uint(answer == Answer::Grant ? 0 : answer == Answer::Refuse ? 1 : 2) << results;
        connection.send(response);
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

class PortalOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!insidePrivateSessionBus())
            GTEST_SKIP() << "runs inside the private session bus of PortalOverDBus only";
        // The portal's structured types are registered before any of them is marshalled or read.
        registerPortalTypes();
        // Two named connections give the fake and the client different unique names on the same
        // bus, so the client's calls travel through the bus to the fake.
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        clientBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        ASSERT_TRUE(portalBus.isConnected() && clientBus.isConnected());
        portal = std::make_unique<FakePortal>(portalBus);
    }
    void TearDown() override {
        // portal is empty only when SetUp skipped before creating it, and then there is nothing to
        // undo.
        if (!portal)
            return;
        portalBus.unregisterObject(Desktop, QDBusConnection::UnregisterTree);
        portalBus.unregisterService(QString::fromLatin1(PortalScreenCast::Service));
        // Named connections stay registered until disconnected; without this the next test's
        // connectToBus with the same names would get back these connections.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    void offerPortal() {
        // The object is registered before the service name is taken, so a client that sees the
        // name finds the object there; tests that want no portal leave this call out.
        ASSERT_TRUE(portalBus.registerVirtualObject(Desktop, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(PortalScreenCast::Service)));
    }

    QDBusConnection portalBus{QString()};
    QDBusConnection clientBus{QString()};
    std::unique_ptr<FakePortal> portal;
};

} // namespace

TEST_F(PortalOnPrivateBus, TheConversationSharesOneMonitor) {
    offerPortal();
    QString error;
    auto cast = std::make_unique<PortalScreenCast>(clientBus);
    const std::optional<PortalStream> stream = cast->start(&error);
    ASSERT_TRUE(stream) << error.toStdString();
    EXPECT_EQ(stream->node, 42u);
    EXPECT_EQ(stream->geometry, QRect(1920, 0, 1280, 1024));
    EXPECT_TRUE(stream->pipeWireRemote.isValid());

    EXPECT_EQ(portal->members(),
              (QStringList{QStringLiteral("Get"), QStringLiteral("CreateSession"), QStringLiteral("SelectSources"),
                           QStringLiteral("Start"), QStringLiteral("OpenPipeWireRemote")}));
    const std::vector<Call> calls = portal->calls();
    // Every request carries its own token; the session is the one the portal made.
    QStringList tokens;
    // Get and OpenPipeWireRemote are not requests and carry no token; each of the other three must
    // carry a different, non-empty one.
    for (const Call& call : calls) {
        const QString token = call.options().value(QStringLiteral("handle_token")).toString();
        if (call.member != QLatin1String("Get") && call.member != QLatin1String("OpenPipeWireRemote")) {
            EXPECT_FALSE(token.isEmpty()) << call.member.toStdString();
            EXPECT_FALSE(tokens.contains(token));
            tokens << token;
        }
    }
    EXPECT_FALSE(calls[1].options().value(QStringLiteral("session_handle_token")).toString().isEmpty());
    const QString session = cast->sessionHandle();
    EXPECT_TRUE(session.startsWith(Desktop + QStringLiteral("/session/")));
    // From SelectSources on, every call's first argument is the session object path the portal
    // returned.
    for (std::size_t i = 2; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].arguments.value(0).value<QDBusObjectPath>().path(), session)
            << calls[i].member.toStdString();
    EXPECT_EQ(calls[2].options().value(QStringLiteral("types")).toUInt(), 1u); // monitors
    EXPECT_FALSE(calls[2].options().value(QStringLiteral("multiple")).toBool());

    // Letting go of the cast closes the session at the portal.
    cast.reset();
    // Close may arrive after reset returns, so events are run until the fake has recorded it.
    spinUntil([&] { return portal->members().contains(QStringLiteral("Close")); });
    const std::vector<Call> after = portal->calls();
    ASSERT_EQ(after.back().member, QStringLiteral("Close"));
    EXPECT_EQ(after.back().path, session);
}

TEST_F(PortalOnPrivateBus, TheGrabberCropsTheSharedMonitor) {
    offerPortal();
    QString error;
    auto cast = std::make_unique<PortalScreenCast>(clientBus);
    const std::optional<PortalStream> stream = cast->start(&error);
    ASSERT_TRUE(stream) << error.toStdString();

    // The monitor's picture: each pixel holds its x and y (low bytes).
    struct Frames : MonitorFrameSource {
        // Per pixel: blue is the low byte of x, green the low byte of y, red the high byte of x,
        // and the fourth byte stays 0 as BGRx padding.
        std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(1280) * 1024 * 4);
        Frames() {
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1280; ++x) {
                    std::uint8_t* p = pixels.data() + (std::size_t(y) * 1280 + std::size_t(x)) * 4;
                    p[0] = std::uint8_t(x);
                    p[1] = std::uint8_t(y);
                    p[2] = std::uint8_t(x >> 8);
                }
        }
        bool readLatest(const std::function<void(const MonitorFrame&)>& reader, QString*) override {
            reader({pixels.data(), 1280, 1024, 1280 * 4, MonitorPixelFormat::BGRx});
            return true;
        }
    };
    // The grabber maps desktop coordinates onto the monitor through the stream's geometry, here an
    // offset of 1920 in x.
    PortalScreenGrabber grabber(std::move(cast), stream->geometry, std::make_unique<Frames>());
    EXPECT_EQ(grabber.desktopBounds(), QRect(1920, 0, 1280, 1024));
    const imaging::Bitmap bitmap = grabber.grab(QRect(1920 + 300, 40, 640, 480), &error);
    ASSERT_FALSE(bitmap.isNull()) << error.toStdString();
    ASSERT_EQ(bitmap.width(), 640);
    ASSERT_EQ(bitmap.height(), 480);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = bitmap.scanLine(y) + 4 * x;
            // Bitmap (x, y) must equal monitor pixel (300 + x, 40 + y): at x = 0 that is blue 44,
            // the low byte of 300, and red 1, its high byte. Alpha must be 255 although the
            // monitor's padding byte is 0.
            if (p[0] != std::uint8_t(300 + x) || p[1] != std::uint8_t(40 + y) || p[2] != std::uint8_t((300 + x) >> 8)
                || p[3] != 255)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    // The primary monitor, left of the shared one, is not in the picture.
    EXPECT_TRUE(grabber.grab(QRect(30, 40, 640, 480), &error).isNull());
}

TEST_F(PortalOnPrivateBus, RefusalsAndFailuresStopTheConversationWithTheirReason) {
    offerPortal();
    // says is a piece of the expected error text; reached lists the calls the fake should have
    // seen when the conversation stopped.
    struct Case {
        const char* what;
        QString method;
        FakePortal::Answer answer;
        const char* says;
        QStringList reached;
    };
    const Case cases[] = {
        {"the user declines",
         QStringLiteral("Start"),
         FakePortal::Answer::Refuse,
         "refused",
         {QStringLiteral("Get"), QStringLiteral("CreateSession"), QStringLiteral("SelectSources"),
          QStringLiteral("Start")}},
        {"the portal fails the choice",
         QStringLiteral("SelectSources"),
         FakePortal::Answer::Fail,
         "SelectSources",
         {QStringLiteral("Get"), QStringLiteral("CreateSession"), QStringLiteral("SelectSources")}},
        {"no session is made",
         QStringLiteral("CreateSession"),
         FakePortal::Answer::Refuse,
         "refused",
         {QStringLiteral("Get"), QStringLiteral("CreateSession")}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fake, so answers and recorded calls start empty, and the desktop
        // object is registered again to point at it.
        portal = std::make_unique<FakePortal>(portalBus);
        portalBus.unregisterObject(Desktop, QDBusConnection::UnregisterTree);
        ASSERT_TRUE(portalBus.registerVirtualObject(Desktop, portal.get(), QDBusConnection::SubPath));
        portal->answers.insert(c.method, c.answer);
        QString error;
        auto cast = std::make_unique<PortalScreenCast>(clientBus);
        // A refusal at Start or CreateSession gives "refused"; a failed SelectSources gives an
        // error naming that method.
        EXPECT_FALSE(cast->start(&error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(portal->members(), c.reached) << c.what;
        // A session the portal made is closed again; without one there is nothing to close.
        const bool sessionMade = c.method != QLatin1String("CreateSession");
        cast.reset();
        if (sessionMade)
            spinUntil([&] { return portal->members().contains(QStringLiteral("Close")); });
        // One more round of events gives any Close that was sent the chance to arrive before its
        // absence is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(portal->members().contains(QStringLiteral("Close")), sessionMade) << c.what;
    }
}

TEST_F(PortalOnPrivateBus, ADesktopWithoutAPortalSaysSo) {
    // Nobody owns the portal's name on this bus.
    QString error;
    // No object is registered and nobody owns the portal's name, so start fails without any call
    // reaching a fake.
    PortalScreenCast nobody(clientBus);
    EXPECT_FALSE(nobody.start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("no screen-cast portal"))) << error.toStdString();

    // A portal without the screen cast (an older or partial desktop).
    portal->offersScreenCast = false;
    offerPortal();
    error.clear();
    PortalScreenCast partial(clientBus);
    EXPECT_FALSE(partial.start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("no screen-cast portal"))) << error.toStdString();
    EXPECT_EQ(portal->members(), QStringList{QStringLiteral("Get")});
}

TEST_F(PortalOnPrivateBus, APortalThatLeavesBeforeAnsweringEndsTheWait) {
    // The SelectSources request gets its handle but no Response; the fake then gives up the portal
    // name, and start has to notice that instead of waiting for a Response that never comes.
    portal->answers.insert(QStringLiteral("SelectSources"), FakePortal::Answer::Never);
    portal->leaveWhenSilent = true;
    offerPortal();
    QString error;
    PortalScreenCast cast(clientBus);
    EXPECT_FALSE(cast.start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("went away"))) << error.toStdString();
}

TEST_F(PortalOnPrivateBus, TheConversationRunsOnTheCaptureLinksOwnThread) {
    offerPortal();
    struct Blank : MonitorFrameSource {
        std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(1280) * 1024 * 4, 0x80);
        bool readLatest(const std::function<void(const MonitorFrame&)>& reader, QString*) override {
            reader({pixels.data(), 1280, 1024, 1280 * 4, MonitorPixelFormat::BGRx});
            return true;
        }
    };
    // The grabber is made where the link ticks, as the screen source's link does.
    ScreenCaptureLink link([bus = clientBus](QString* error) -> std::unique_ptr<ScreenGrabber> {
        // Runs on the link's own thread and does the whole portal conversation there, returning
        // nullptr when start fails so its error can be reported afterwards.
        auto cast = std::make_unique<PortalScreenCast>(bus);
        const std::optional<PortalStream> stream = cast->start(error);
        if (!stream)
            return nullptr;
        return std::make_unique<PortalScreenGrabber>(std::move(cast), stream->geometry, std::make_unique<Blank>());
    });
    std::atomic<bool> grabbed{false};
    std::atomic<bool> ticked{false};
    link.start(500, [&](ScreenGrabber* grabber) {
        // grabbed is set only when a grabber exists and a 16 by 16 grab at the shared monitor's
        // corner succeeds; ticked is set on every tick.
        if (grabber && !grabber->grab(QRect(1920, 0, 16, 16), nullptr).isNull())
            grabbed = true;
        ticked = true;
    });
    // The fake portal answers on this thread's events.
    EXPECT_TRUE(spinUntil([&] { return ticked.load(); }, std::chrono::seconds(20)));
    link.stop();
    EXPECT_TRUE(grabbed.load()) << link.grabberError().toStdString();
    // Reaching OpenPipeWireRemote shows the conversation ran to its end inside the factory.
    EXPECT_TRUE(portal->members().contains(QStringLiteral("OpenPipeWireRemote")));
}
