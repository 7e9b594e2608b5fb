/*
 * Keeps the launch history in user defaults: each run that lasts at least MinimumRunSeconds, timed
 * from the clock's reading at construction, is put at the front of the stored list when the
 * application quits, and the list is cut to MaximumEntries.
 */
#include "DXLaunchCounter.h"

#include "UserDefaults.h"

#include <QCoreApplication>

DXLaunchCounter& DXLaunchCounter::defaultController() {
    // The function-local static is set up only once, so the aboutToQuit connection is made a
    // single time.
    static DXLaunchCounter* counter = [] {
        auto* made = new DXLaunchCounter(
            platform::UserDefaults::standardUserDefaults(), [] { return QDateTime::currentDateTimeUtc(); },
            QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made,
                         &DXLaunchCounter::applicationWillTerminate);
        return made;
    }();
    return *counter;
}

DXLaunchCounter::DXLaunchCounter(platform::UserDefaults& defaults, Clock clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(std::move(clock)), m_launchDate(m_clock()) {}

QList<QDateTime> DXLaunchCounter::launchDates() const {
    QList<QDateTime> dates;
    // Entries that do not convert to a valid date are skipped.
    for (const QVariant& value : m_defaults.arrayForKey(DXLaunchDatesKey)) {
        const QDateTime date = value.toDateTime();
        if (date.isValid())
            dates << date;
    }
    return dates;
}

void DXLaunchCounter::resetLaunchCount() { m_defaults.removeObjectForKey(DXLaunchDatesKey); }

void DXLaunchCounter::applicationWillTerminate() {
    // A run from 10:00:00 to 10:04:59 lasts 299 seconds, so nothing is stored.
    if (m_launchDate.secsTo(m_clock()) < MinimumRunSeconds)
        return;
    // This run goes first. With ten dates already stored, only the nine newest are kept after it.
    QVariantList dates{m_launchDate};
    for (const QDateTime& date : launchDates()) {
        if (dates.size() >= MaximumEntries)
            break;
        dates << date;
    }
    m_defaults.setObject(dates, DXLaunchDatesKey);
}
