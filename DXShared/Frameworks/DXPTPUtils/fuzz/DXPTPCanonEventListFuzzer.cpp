// Feeds arbitrary bytes to the Canon event-list parser and the event handler that keeps the
// camera's properties from it: a list may be refused, but parsing must end after one pass
// over the bytes and never read outside them.
#include "DXPTPCanonEventData.h"
#include "DXPTPCanonEventHandler.h"
#include "PtpTransport.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A Canon camera that is never sent anything: the handler only asks for the vendor id.
class SilentCanon : public platform::PtpTransport {
public:
    void sendCommand(const QByteArray&, const QByteArray&, Completion completion) override {
        completion(platform::PtpAnswer());
    }
    uint16_t usbVendorID() const override { return 1193; }
    QString name() const override { return QStringLiteral("fuzz"); }
};

class Collector : public DXPTPCanonEventHandlerDelegate {
public:
    void eventHandlerPropertyDidUpdate(DXPTPCanonEventHandler*,
                                       const std::shared_ptr<DXPTPCanonProperty>& property) override {
        (void)property->summaryString();
    }
    void eventHandlerDidOutputEventWithCode(DXPTPCanonEventHandler*, uint16_t,
                                            const DXPTPCanonEventObjectDict& dict) override {
        events += int(dict.size());
    }
    void eventHandlerDidNotProcessEventWithData(DXPTPCanonEventHandler*, const QByteArray&) override {}
    int events = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool installed = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)installed;
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    if (auto list = DXPTPCanonEventData::eventListWithData(data)) {
        (void)list->summaryString();
    }
    static SilentCanon camera;
    DXPTPCanonEventHandler handler(&camera, nullptr);
    Collector collector;
    handler.setDelegate(&collector);
    // Twice, so values meet the values they replace and permissions are worked out again.
    handler.processEventWithData(data);
    handler.processEventWithData(data);
    return 0;
}
