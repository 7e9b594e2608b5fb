/*
 * Keeps two maps under one mutex: m_persistent, loaded from the property-list file at construction
 * and written back by synchronize, and m_registered, filled by registerDefaults. Lookups try the
 * persistent map first. Setters go through storeAndAnnounce, which marks the store dirty only when
 * the persistent map changes, and emits valueChanged only when the value seen through both maps
 * changes. Typed getters convert the found QVariant loosely: numbers and the leading digits of
 * strings become the requested type, and anything else gives a zero value. The standard instance
 * is created lazily behind its own mutex.
 */
#include "UserDefaults.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <memory>

namespace platform {

namespace {

struct StandardInstance {
    QMutex mutex;
    std::unique_ptr<UserDefaults> defaults;

    // The function-local static creates the mutex and pointer on first use.
    static StandardInstance& get() {
        static StandardInstance instance;
        return instance;
    }
};

// Bool counts as a number, so boolean values also answer the numeric getters, with true giving 1.
bool isNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Only QString counts; QByteArray and other types are not treated as text.
bool isString(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

// The number a string starts with ("12 frames" -> 12), 0 when it starts with none.
double leadingNumber(const QString& text, bool integral) {
    // The integer pattern stops at the first non-digit, so "3.9" gives 3. The real pattern also
    // takes a fraction and an exponent, so "2.5e3px" gives 2500.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?\\d+"));
    static const QRegularExpression real(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto match = (integral ? integer : real).match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    StandardInstance& standard = StandardInstance::get();
    QMutexLocker lock(&standard.mutex);
    // The bundle identifier is read only on the first call. The returned reference lasts until
    // resetStandardUserDefaultsForTesting destroys the instance.
    if (!standard.defaults) {
        const QString identifier = Bundle::mainBundle()->bundleIdentifier();
        standard.defaults = std::make_unique<UserDefaults>(identifier);
    }
    return *standard.defaults;
}

void UserDefaults::resetStandardUserDefaultsForTesting() {
    StandardInstance& standard = StandardInstance::get();
    QMutexLocker lock(&standard.mutex);
    standard.defaults.reset();
}

UserDefaults::UserDefaults(const QString& domainName, const QString& filePath, QObject* parent)
    : QObject(parent), m_domainName(domainName),
      m_filePath(filePath.isEmpty() ? StandardPaths::preferencesFile(domainName) : filePath) {
    load();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::load() {
    // A missing file leaves the persistent domain empty, so only registered values show.
    if (!QFileInfo::exists(m_filePath)) {
        return;
    }
    Error error;
    const auto stored = PropertyList::fromFile(m_filePath, &error);
    if (!stored || stored->metaType().id() != QMetaType::QVariantMap) {
        // An unreadable file must not take the user's settings with it: it stays where it
        // is until the next synchronize replaces it, and the program starts from the
        // registered values.
        qWarning("User defaults %s could not be read: %s", qPrintable(m_filePath),
                 qPrintable(stored ? QStringLiteral("not a dictionary") : error.localizedDescription()));
        return;
    }
    m_persistent = stored->toMap();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    QStringList changed;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            // A key is reported only when no persistent value hides it and the registered value
            // differs. Registering 5 again over 5, or over a key the user has set, emits nothing.
            if (!m_persistent.contains(it.key()) && m_registered.value(it.key()) != it.value()) {
                changed.append(it.key());
            }
            m_registered.insert(it.key(), it.value());
        }
    }
    // Signals are emitted after the lock is released, so slots can read the defaults without
    // blocking on the non-recursive mutex this thread held.
    for (const QString& key : changed) {
        emit valueChanged(key);
    }
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    auto found = m_persistent.constFind(key);
    if (found != m_persistent.constEnd()) {
        return *found;
    }
    return m_registered.value(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (isNumber(v)) {
        return v.toDouble() != 0.0;
    }
    if (isString(v)) {
        const QString text = v.toString().trimmed();
        // Only the first letter is checked: "yes", "Y" and "true" give true. Otherwise the leading
        // integer decides, so "no" and "0" give false and "12" gives true.
        if (text.startsWith(u'y', Qt::CaseInsensitive) || text.startsWith(u't', Qt::CaseInsensitive)) {
            return true;
        }
        return leadingNumber(text, true) != 0.0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(v.toDouble());
    }
    if (isNumber(v)) {
        return v.toLongLong();
    }
    if (isString(v)) {
        // "42 px" gives 42; a string with no leading integer gives 0.
        return qint64(leadingNumber(v.toString(), true));
    }
    return 0;
}

float UserDefaults::floatForKey(const QString& key) const { return float(doubleForKey(key)); }

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (isNumber(v)) {
        return v.toDouble();
    }
    if (isString(v)) {
        return leadingNumber(v.toString(), false);
    }
    return 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (isString(v)) {
        return v.toString();
    }
    if (v.metaType().id() == QMetaType::Bool) {
        // Booleans give "1" or "0" rather than the text of the bool.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (isNumber(v)) {
        return v.toString();
    }
    return {};
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
    QStringList strings;
    for (const QVariant& item : arrayForKey(key)) {
        // A single non-string item makes the whole result empty, not a partial list.
        if (!isString(item)) {
            return {};
        }
        strings.append(item.toString());
    }
    return strings;
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool UserDefaults::setObject(const QVariant& value, const QString& key, Error* error) {
    if (!value.isValid()) {
        removeObjectForKey(key);
        return true;
    }
    // Normalise to the types the property-list reader gives back, so a value reads the same
    // before and after a reload.
    QVariant stored = value;
    // A QStringList is stored as a QVariantList of strings, which is what reading the file
    // returns.
    if (value.metaType().id() == QMetaType::QStringList) {
        stored = QVariant(value.toList());
    }
    Error invalid;
    if (!PropertyList::isValid(stored)) {
        // The output of toData is discarded; only the error it reports about the rejected value is
        // used.
        PropertyList::toData(stored, PropertyList::Format::Xml, &invalid);
        return setError(error, invalid);
    }
    storeAndAnnounce(key, stored);
    return true;
}

void UserDefaults::setBool(bool value, const QString& key) { storeAndAnnounce(key, value); }
void UserDefaults::setInteger(qint64 value, const QString& key) { storeAndAnnounce(key, value); }
// The float is widened to double before it is stored.
void UserDefaults::setFloat(float value, const QString& key) { storeAndAnnounce(key, double(value)); }
void UserDefaults::setDouble(double value, const QString& key) { storeAndAnnounce(key, value); }

void UserDefaults::storeAndAnnounce(const QString& key, const QVariant& value) {
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_persistent.constFind(key);
        const QVariant before = found != m_persistent.constEnd() ? *found : m_registered.value(key);
        // changed compares against the value visible before, registered or persistent. The
        // metaType check counts a value of another type as a change even when == holds.
        changed = before != value || before.metaType() != value.metaType();
        // A value equal to the registered one is still written into the persistent map, so the key
        // is then pinned against later registrations.
        if (found == m_persistent.constEnd() || *found != value || found->metaType() != value.metaType()) {
            m_persistent.insert(key, value);
            m_dirty = true;
        }
    }
    if (changed) {
        emit valueChanged(key);
    }
}

void UserDefaults::removeObjectForKey(const QString& key) {
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_persistent.find(key);
        // A key that is only registered has nothing to remove, so no write and no signal follow.
        if (found == m_persistent.end()) {
            return;
        }
        const QVariant registered = m_registered.value(key);
        // A signal is emitted only when the registered value now showing through differs from the
        // removed one.
        changed = *found != registered || found->metaType() != registered.metaType();
        m_persistent.erase(found);
        m_dirty = true;
    }
    if (changed) {
        emit valueChanged(key);
    }
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    QMutexLocker lock(&m_mutex);
    // Registered values are copied first, so persistent values overwrite them key by key.
    QVariantMap merged = m_registered;
    for (auto it = m_persistent.constBegin(); it != m_persistent.constEnd(); ++it) {
        merged.insert(it.key(), it.value());
    }
    return merged;
}

QVariantMap UserDefaults::persistentDomain() const {
    QMutexLocker lock(&m_mutex);
    return m_persistent;
}

QVariantMap UserDefaults::registrationDomain() const {
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

bool UserDefaults::synchronize(Error* error) {
    QVariantMap snapshot;
    {
        QMutexLocker lock(&m_mutex);
        // When nothing changed, this succeeds without touching the disk.
        if (!m_dirty) {
            return true;
        }
        snapshot = m_persistent;
        // The dirty flag is cleared before the write runs outside the lock, so a change made
        // during the write sets it again; a failed write sets it back.
        m_dirty = false;
    }
    // The parent directory is created first, in case the file is the first one in its folder.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    if (!PropertyList::writeToFile(snapshot, m_filePath, PropertyList::Format::Xml, error)) {
        QMutexLocker lock(&m_mutex);
        m_dirty = true;
        return false;
    }
    return true;
}

} // namespace platform
