#pragma once

// The system profile as it may leave the machine: the profiler's reports without anything
// that identifies the computer or its user (serial numbers, hardware UUIDs, network
// addresses, host and user names).

#include <QString>
#include <QVariantList>

namespace DXPrivateSystemProfile {

// Keys dropped at any depth.
bool isPrivateKey(const QString& key);
QVariantList withoutPrivateData(const QVariantList& reports);
// The profile's text form without private data; "No data provided by system profiler."
// when there is none.
QString text();

} // namespace DXPrivateSystemProfile
