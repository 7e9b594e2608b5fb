#pragma once

#include "Error.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace platform {

// The user's settings: a persistent domain (the values set, stored as an XML property list)
// over a registration domain (the fallbacks the program registers at start; never stored).
// Values are property-list values, nested as deep as needed. Typed getters answer the
// platform's zero values when a key is absent or holds something else. Thread-safe;
// valueChanged is emitted on the thread that made the change, after the change.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The program's defaults, stored in $XDG_CONFIG_HOME/<main bundle identifier>.plist and
    // loaded on first use.
    static UserDefaults& standardUserDefaults();
    // Tests only: forgets the standard instance; the next call loads it afresh from its file.
    static void resetStandardUserDefaultsForTesting();

    // A separate set of defaults for `domainName`, stored in `filePath` (by default
    // $XDG_CONFIG_HOME/<domainName>.plist) and loaded from it now when it exists.
    explicit UserDefaults(const QString& domainName, const QString& filePath = {}, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString domainName() const { return m_domainName; }
    QString filePath() const { return m_filePath; }

    // Adds to the registration domain (later registrations win per key).
    void registerDefaults(const QVariantMap& defaults);

    // The persistent value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;      // numbers: non-zero; strings: YES/true/y/1...
    qint64 integerForKey(const QString& key) const; // numbers, or a string's leading integer
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // strings, or a number's text; else null
    QVariantList arrayForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const; // empty unless all are strings
    QVariantMap dictionaryForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;

    // Sets the persistent value; an invalid QVariant removes it. Returns false with an Error
    // when the value is not a property-list value (nothing changes then).
    bool setObject(const QVariant& value, const QString& key, Error* error = nullptr);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setFloat(float value, const QString& key);
    void setDouble(double value, const QString& key);
    // Removes the persistent value; the registered one shows through again.
    void removeObjectForKey(const QString& key);

    // Both domains merged, persistent values winning.
    QVariantMap dictionaryRepresentation() const;
    QVariantMap persistentDomain() const;
    QVariantMap registrationDomain() const;

    // Writes the persistent domain atomically when it changed since the last write.
    bool synchronize(Error* error = nullptr);

signals:
    void valueChanged(const QString& key);

private:
    void load();
    void storeAndAnnounce(const QString& key, const QVariant& value);

    mutable QMutex m_mutex;
    QString m_domainName;
    QString m_filePath;
    QVariantMap m_registered;
    QVariantMap m_persistent;
    bool m_dirty = false;
};

} // namespace platform
