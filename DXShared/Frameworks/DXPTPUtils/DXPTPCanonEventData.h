#pragma once

#include "DXPTPDataWrapper.h"

#include <QMap>
#include <QVariant>

#include <cstdint>

// The values of one record type, keyed by the records' first argument (a property code for
// property events, an object handle for object events). Values are numbers (uint), text
// (QString), raw bytes (QByteArray), lists (QVariantList of numbers, or of lists of numbers)
// or null (std::nullptr_t) for a record without payload.
using DXPTPCanonEventObjectDict = QMap<uint32_t, QVariant>;

// Canon's event list, the data phase of its get-event operation: records of uint32 size
// (header included), uint32 type, an optional uint32 first argument and a payload. Records of
// one type merge into one dictionary; a type-0 record ends the list.
class DXPTPCanonEventData : public DXPTPDataWrapper {
public:
    static constexpr uint32_t kPropValueChanged = 0xC189;
    static constexpr uint32_t kAvailListChanged = 0xC18A;
    static constexpr uint32_t kObjectTransferRequest = 0xC186;

    // None when a record's size is impossible (below 12 but not 8) or runs past the data.
    static std::shared_ptr<DXPTPCanonEventData> eventListWithData(const QByteArray& data);

    const QMap<uint32_t, DXPTPCanonEventObjectDict>& eventDict() const { return m_eventDict; }

    QString summaryString() const override;

    // A value as the parser stores it for a record without payload.
    static QVariant nullValue() { return QVariant::fromValue(nullptr); }
    static bool isNullValue(const QVariant& value);

protected:
    void parse() override;

private:
    static QVariant propValueChanged(const QByteArray& payload);
    static QVariant availListChanged(const QByteArray& payload);

    QMap<uint32_t, DXPTPCanonEventObjectDict> m_eventDict;
};
