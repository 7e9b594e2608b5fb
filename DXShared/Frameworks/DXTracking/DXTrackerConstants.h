#pragma once

// The tracker's exported constants: limits, timings, error domain, the product token of its
// requests, the queue file's name and the keys of a saved task.

#include <QString>

#include <cstdint>

inline constexpr unsigned long kDXTrackerTaskMaxHitsPersSession = 500;
inline constexpr int64_t kDXTrackerMaxQueueTimeMiliseconds = 14400000; // 4 h
inline constexpr double kDXTrackerSaveThrotteling = 2.0;               // seconds
inline constexpr double kDXTrackerTaskTimeOut = 1.0;                   // seconds per send pass
inline constexpr unsigned long kDXTrackerTaskMaxHitsPersUserDay = 200000;
inline constexpr unsigned long kDXTrackerMaxCustomVariables = 50000;
inline constexpr unsigned long kDXTrackerMaxCustomVariableLength = 50001;

inline const QString kDXTrackerErrorDomain = QStringLiteral("kDXTrackerErrorDomain");
inline const QString kDXTrackerUserAgend = QStringLiteral("DXTracker/1.0b1");
inline const QString kDXTrackerPersistQueue = QStringLiteral("com.draxo.DXTracker.queue.plist");

inline const QString kDXTrackerTaskClass = QStringLiteral("DXTrackerTaskClass");
inline const QString kDXTrackerTaskData = QStringLiteral("DXTrackerTaskData");
inline const QString kDXTrackerTaskIssued = QStringLiteral("DXTrackerTaskIssued");
inline const QString kDXTrackerTaskAppViewScreenName = QStringLiteral("DXTrackerTaskAppViewScreenName");
inline const QString kDXTrackerTaskSessionType = QStringLiteral("DXTrackerTaskSessionType");
inline const QString kDXTrackerTaskEventCategory = QStringLiteral("DXTrackerTaskEventCategory");
inline const QString kDXTrackerTaskEventAction = QStringLiteral("DXTrackerTaskEventAction");
inline const QString kDXTrackerTaskEventLabel = QStringLiteral("DXTrackerTaskEventLabel");
inline const QString kDXTrackerTaskEventValue = QStringLiteral("DXTrackerTaskEventValue");

// Error codes of kDXTrackerErrorDomain.
inline constexpr int64_t kDXTrackerErrorNotStarted = 0xBADA55;
inline constexpr int64_t kDXTrackerErrorMissingParameter = 0xBADE7A9;
inline constexpr int64_t kDXTrackerErrorMaxHitsPerSession = 0xBAD5704E;

// Where the user's consent is kept (the application asks once and stores the answer):
// tracking runs only while both are YES.
inline const QString kDXTrackerConsentAskedKey = QStringLiteral("GA_ASKED");
inline const QString kDXTrackerConsentEnabledKey = QStringLiteral("GA_ENABLED");
// The user default holding the client identifier.
inline const QString kDXTrackerClientUUIDKey = QStringLiteral("com.draxo.DXTrackerDelegate.UUID4");
// The user default that may name another collection host (tests, staging).
inline const QString kDXTrackerDestinationHostKey = QStringLiteral("DXTrackerDestinationHost");
inline const QString kDXTrackerDefaultDestinationHost = QStringLiteral("www.google-analytics.com");
