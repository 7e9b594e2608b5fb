// fakecamera: a remote camera app for trying the link by hand. It announces itself on the
// local network, accepts clients and streams test pictures until it is stopped.
#include "FakeCamera.h"
#include "NetServicePublisher.h"
#include "OCPConstants.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>

namespace {

// Maps a --type name to its OCP image data type; the match is exact and case-sensitive, so "JPEG"
// gives -1, which the option check in main refuses.
int pictureType(const QString& name) {
    if (name == "jpeg")
        return OCPImageDataTypeJPEG;
    if (name == "png")
        return OCPImageDataTypePNG;
    if (name == "h264")
        return OCPImageDataTypeH264;
    if (name == "yuv")
        return OCPImageDataTypeYUV420;
    return -1;
}

// Writes *out only for a known name and returns false otherwise, leaving *out untouched, so main
// can reject the option.
bool misbehaviour(const QString& name, FakeCameraOptions::Misbehaviour* out) {
    using M = FakeCameraOptions::Misbehaviour;
    // Static, so the table is built once, on the first call.
    static const QHash<QString, M> names{{"none", M::None},
                                         {"truncate", M::TruncatedPacket},
                                         {"huge", M::HugeLength},
                                         {"silence", M::Silence},
                                         {"close", M::CloseCleanly},
                                         {"garbage", M::GarbageBody},
                                         {"newer-version", M::NewerVersion}};
    if (!names.contains(name)) {
        return false;
    }
    *out = names.value(name);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("fakecamera");

    QCommandLineParser parser;
    parser.setApplicationDescription("A fake remote camera: announces \"_dxcam._tcp\" and streams test pictures.");
    parser.addHelpOption();
    // Each entry gives a default value, so parser.value() always returns text even when an option
    // is not given.
    parser.addOptions({
        {"name", "Camera name announced.", "name", "Fake camera"},
        {"identifier", "Device identifier announced.", "id", "FAKE-CAMERA-0001"},
        {"type", "Preview pictures: jpeg, png, h264 or yuv.", "type", "jpeg"},
        {"size", "Preview size, WIDTHxHEIGHT.", "size", "640x480"},
        {"frames", "Previews per connection (-1: no end).", "count", "-1"},
        {"port", "TCP port (0: any free one).", "port", "0"},
        {"deny", "Refuse every client."},
        {"misbehave", "truncate, huge, silence, close, garbage or newer-version.", "how", "none"},
        {"after", "Previews sent before misbehaving.", "count", "10"},
        {"no-publish", "Do not announce the camera (connect by address)."},
    });
    parser.process(app);

    FakeCameraOptions options;
    options.name = parser.value("name");
    options.deviceIdentifier = parser.value("identifier");
    options.previewType = pictureType(parser.value("type"));
    const QStringList size = parser.value("size").split('x');
    // "640x480" splits into two parts and gives QSize(640, 480); "640" or "640x480x2" gives an
    // invalid QSize, and a non-numeric part turns into 0; both count as empty and are refused
    // below.
    options.previewSize = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
    options.previewCount = parser.value("frames").toInt();
    options.authorization = parser.isSet("deny") ? 1 : OCPClientAuthorizationStatusAuthorized;
    options.misbehaveAfterPreviews = parser.value("after").toInt();
    // Each side must be even, so 641x480 is refused; a bad option exits with 2, while a failure to
    // listen exits with 1.
    if (options.previewType < 0 || options.previewSize.isEmpty() || options.previewSize.width() % 2
        || options.previewSize.height() % 2 || !misbehaviour(parser.value("misbehave"), &options.misbehaviour)) {
        std::fprintf(stderr, "fakecamera: bad option (see --help)\n");
        return 2;
    }

    FakeCamera camera(options);
    // A port text that is not a number converts to 0, the "any free port" case.
    if (!camera.listen(QHostAddress::AnyIPv4, quint16(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "fakecamera: cannot listen\n");
        return 1;
    }
    // Prints camera.port() rather than the --port value, so a client connecting by address can use
    // the printed number.
    QTextStream(stdout) << "fakecamera: listening on port " << camera.port() << Qt::endl;

    platform::NetServicePublisher publisher;
    if (!parser.isSet("no-publish")) {
        // Both handlers are connected before publish() is called, so no result signal is missed.
        QObject::connect(&publisher, &platform::NetServicePublisher::didPublish, [](const QString& name) {
            QTextStream(stdout) << "fakecamera: announced as \"" << name << "\"" << Qt::endl;
        });
        QObject::connect(&publisher, &platform::NetServicePublisher::didNotPublish, [](int code) {
            std::fprintf(stderr, "fakecamera: cannot announce the camera (error %d)\n", code);
        });
        // The TXT record is built from the options and the current UTC time.
        const auto txt =
            platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(options, QDateTime::currentDateTimeUtc()));
        // A failed announcement is not fatal: the camera keeps listening and can still be reached
        // by address.
        if (!publisher.publish(options.name, OCPBonjourServiceType, QString(), camera.port(), txt)) {
            std::fprintf(stderr, "fakecamera: service discovery is not available; use --no-publish\n");
        }
    }
    // The publisher and the camera live on the stack until the event loop ends.
    return app.exec();
}
