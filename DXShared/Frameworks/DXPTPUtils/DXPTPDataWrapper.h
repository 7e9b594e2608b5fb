#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class DXPTPDeviceInfo;
class DXPTPResponse;

// The base of every parsed PTP dataset: it keeps the bytes it was read from and describes
// itself as multi-line text for logs. Datasets are made through wrapperWithData<T>(), which
// turns data that ends before its fields into no dataset and one console line.
class DXPTPDataWrapper {
public:
    DXPTPDataWrapper() = default;
    virtual ~DXPTPDataWrapper();

    const QByteArray& wrapperData() const { return m_wrapperData; }

    // Set by the owner so that descriptions use the camera maker's code names.
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    virtual void setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) { m_deviceInfo = std::move(deviceInfo); }

    virtual QString summaryString() const;
    QString description() const { return summaryString(); }

    // A new T parsed from `data`; none for null data or when a field lies beyond the end.
    template <typename T>
    static std::shared_ptr<T> wrapperWithData(const QByteArray& data) {
        if (data.isNull()) {
            return nullptr;
        }
        auto wrapper = std::make_shared<T>();
        if (!parseInto(*wrapper, data)) {
            return nullptr;
        }
        return wrapper;
    }
    // The same with the data phase a response brought.
    template <typename T>
    static std::shared_ptr<T> wrapperWithResponse(const DXPTPResponse* response) {
        return response ? wrapperWithData<T>(responseData(*response)) : nullptr;
    }

protected:
    // Reads the dataset's fields from wrapperData(); throws DXPTPRangeError when a field lies
    // beyond the end. The base class has no fields.
    virtual void parse() {}
    // Keeps `data` and parses it; false (with one console line) when a field lies beyond the end.
    static bool parseInto(DXPTPDataWrapper& wrapper, const QByteArray& data);

private:
    static QByteArray responseData(const DXPTPResponse& response);

    QByteArray m_wrapperData;
    std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
};
