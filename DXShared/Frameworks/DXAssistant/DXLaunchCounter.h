#pragma once

// The launch history the review prompt reads: the start dates of the last ten runs that
// lasted at least five minutes, newest first, in the user default "LaunchDates". The shared
// counter records its run when the application is about to quit.

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

namespace platform {
class UserDefaults;
}

inline const QString DXLaunchDatesKey = QStringLiteral("LaunchDates");

class DXLaunchCounter : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 MinimumRunSeconds = 300;
    static constexpr int MaximumEntries = 10;

    // The one counter of the process (made on first use; it then watches for quitting).
    static DXLaunchCounter& defaultController();

    // A counter over the given defaults and clock; its launch date is the clock's now.
    DXLaunchCounter(platform::UserDefaults& defaults, Clock clock, QObject* parent = nullptr);

    QDateTime launchDate() const { return m_launchDate; }
    void setLaunchDate(const QDateTime& date) { m_launchDate = date; }
    // The stored dates (an empty list when there are none).
    QList<QDateTime> launchDates() const;
    // Removes the history (the application does so after a crash).
    void resetLaunchCount();
    // Records this run when it lasted at least MinimumRunSeconds.
    void applicationWillTerminate();

private:
    platform::UserDefaults& m_defaults;
    Clock m_clock;
    QDateTime m_launchDate;
};
