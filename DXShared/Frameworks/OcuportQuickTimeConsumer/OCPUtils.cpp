/*
 * Builds outgoing packets as a header, a keyed-archive body and an optional payload, and takes
 * received packets apart again. Received bodies are read through an archive reader held to fixed
 * limits. Lengths from a header are checked against the bytes actually present, in 64-bit
 * arithmetic, before anything is sliced out. The date helpers write and read the TXT record's date
 * text.
 */
#include "OCPUtils.h"

#include "KeyedArchive.h"
#include "OCPConstants.h"
#include "OCPImageGenerator.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <limits>

namespace {

// Archives from the camera are small dictionaries; anything deeper or bigger is hostile.
platform::KeyedArchive::Limits networkArchiveLimits() {
    platform::KeyedArchive::Limits limits;
    limits.maxDepth = 16;
    limits.maxObjects = 10'000;
    limits.maxValues = 50'000;
    limits.maxBytes = 1 << 20;
    return limits;
}

// Callers check first that both lengths fit in 32 bits, since these casts would otherwise cut
// them.
QByteArray header(std::uint8_t packetType, qsizetype bodyLength, qsizetype payloadLength) {
    OCPPacketHeader h;
    h.version = OCPHeaderProtocolVersion;
    h.packetType = packetType;
    h.plistLength = std::uint32_t(bodyLength);
    h.payloadLength = std::uint32_t(payloadLength);
    return h.bytes();
}

// Pads to at least two digits: 7 gives "07", while 123 stays "123".
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The year a date's week belongs to, weeks starting on Sunday and week 1 being the one that
// holds 1 January.
int weekBasedYear(const QDate& d) {
    const QDate nextNewYear(d.year() + 1, 1, 1);
    // Qt counts Monday as 1 and Sunday as 7, so % 7 turns Sunday into 0 and steps back to the
    // Sunday on or before 1 January. For 2024-12-30: 1 January 2025 is a Wednesday (3), so that
    // week starts on 2024-12-29 and the date counts as 2025.
    const QDate firstSundayOfNextYearsWeek1 = nextNewYear.addDays(-(nextNewYear.dayOfWeek() % 7));
    return d >= firstSundayOfNextYearsWeek1 ? d.year() + 1 : d.year();
}

} // namespace

QByteArray OCPUtils::dataForSendingBody(const QVariantMap& body, std::uint8_t packetType) {
    return dataForSendingBody(body, QByteArray(), packetType);
}

QByteArray OCPUtils::dataForSendingBody(const QVariantMap& body, const QByteArray& payload, std::uint8_t packetType) {
    const QByteArray archive = platform::KeyedArchive::archivedData(body);
    constexpr qsizetype maxLength = std::numeric_limits<std::uint32_t>::max();
    // An empty archive means the body could not be archived.
    if (archive.isEmpty() || archive.size() > maxLength || payload.size() > maxLength) {
        return {};
    }
    QByteArray packet;
    packet.reserve(OCPPacketHeader::kSize + archive.size() + payload.size());
    packet += header(packetType, archive.size(), payload.size());
    packet += archive;
    packet += payload;
    return packet;
}

OCPPacketHeader OCPUtils::headerFromData(const QByteArray& data) { return OCPPacketHeader::fromBytes(data); }

QVariantMap OCPUtils::plistFromData(const QByteArray& data, const OCPPacketHeader& header) {
    // Signed 64-bit arithmetic means a packet shorter than the header gives a negative count
    // instead of wrapping around.
    const qint64 available = qint64(data.size()) - OCPPacketHeader::kSize;
    if (header.plistLength == 0 || available < qint64(header.plistLength)) {
        return {};
    }
    const QByteArray body = data.mid(OCPPacketHeader::kSize, qsizetype(header.plistLength));
    const auto root = platform::KeyedArchive::unarchive(body, nullptr, networkArchiveLimits());
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return root->toMap();
}

QByteArray OCPUtils::dataFromData(const QByteArray& data, const OCPPacketHeader& header) {
    // The header size plus a body length near the 32-bit maximum would overflow 32 bits; qint64
    // keeps the sum exact.
    const qint64 start = OCPPacketHeader::kSize + qint64(header.plistLength);
    if (qint64(data.size()) - start < qint64(header.payloadLength)) {
        return {};
    }
    return data.mid(qsizetype(start), qsizetype(header.payloadLength));
}

QVariantMap OCPUtils::descriptionFromReceivedData(const QByteArray& data) {
    return plistFromData(data, headerFromData(data));
}

QString OCPUtils::uniqueReferenceString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString OCPUtils::dateFormat() { return QStringLiteral("YYYY-MM-DD HH:MM:SS \u00B1HHMM"); }

QString OCPUtils::stringFromDate(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    const QString hour = twoDigits(t.hour());
    const QString month = twoDigits(d.month());
    // Traced for 2024-03-05 14:07:09.456 UTC: week-based year 2024, month 03, day of year 65, hour
    // 14, month 03 and hundredths 45, giving "2024-03-65 14:03:45 ±1403".
    return QStringLiteral("%1-%2-%3 %4:%5:%6 \u00B1%7%8")
        .arg(weekBasedYear(d), 4, 10, QLatin1Char('0'))
        .arg(month, twoDigits(d.dayOfYear()), hour, month, twoDigits(t.msec() / 10), hour, month);
}

QDateTime OCPUtils::dateFromString(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,3}) (\\d{1,2}):(\\d{1,2}):(\\d{1,3}) \u00B1(\\d{2})(\\d{2})\\s*$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    const int year = m.captured(1).toInt();
    const int dayOfYear = m.captured(3).toInt();
    const int hour = m.captured(4).toInt();
    const QString fraction = m.captured(6);
    const QDate newYear(year, 1, 1);
    // The month, minute and offset fields are matched but not used. An invalid year, a day outside
    // the year or an hour above 23 gives an invalid date.
    if (!newYear.isValid() || dayOfYear < 1 || dayOfYear > newYear.daysInYear() || hour > 23) {
        return {};
    }
    // The fraction is scaled to milliseconds by its digit count: "45" gives 450, "5" gives 500,
    // and "123" stays 123. So the traced text above reads back as 2024-03-05 14:00:00.450 UTC.
    int msec = fraction.toInt();
    for (qsizetype digits = fraction.size(); digits < 3; ++digits) {
        msec *= 10;
    }
    return QDateTime(newYear.addDays(dayOfYear - 1), QTime(hour, 0, 0, msec), Qt::UTC);
}

imaging::Bitmap OCPUtils::newImageFromImageBuffer(const OCPPixelBuffer& buffer) {
    OCPImageGenerator generator;
    return generator.newImageFromFlatPixelBuffer(buffer, 0);
}

QString OCPUtils::documentDirectory() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString OCPUtils::temporaryDirectory() { return QDir::tempPath(); }
