#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Error;

// What happened to the value of a key. To-many keys (frames, tracks, markers) say which
// elements changed so that views update those instead of rebuilding.
enum class ChangeKind {
    Setting = 1,     // the whole value was replaced
    Insertion = 2,   // elements were inserted at `indexes` (indexes into the new list)
    Removal = 3,     // elements were removed from `indexes` (indexes into the old list)
    Replacement = 4, // elements at `indexes` were replaced
};

// One announced change. For a Setting change, oldValue/newValue are the whole values; for
// the to-many kinds they hold the affected elements as a QVariantList (old elements for
// removal and replacement, new elements for insertion and replacement) when the key's
// value is a list, otherwise the whole values.
struct Change {
    ChangeKind kind = ChangeKind::Setting;
    QVariant oldValue;
    QVariant newValue;
    QList<int> indexes;
    bool isPrior = false; // sent before the change, when the observer asked for it
};

// True for a missing value: an invalid variant or a null object pointer.
bool isNil(const QVariant& value);

// True for a value that holds a number: a boolean, an integer or floating-point type of any
// width, or an enumeration (what key-value coding treats as a scalar), and is not nil.
bool isNumberValue(const QVariant& value);

// The QObject a value holds (any pointer-to-QObject type), or null.
QObject* objectFromValue(const QVariant& value);

// Key-value coding on any QObject: a platform::Object answers through value()/setValue(),
// a plain QObject through its (Q_PROPERTY or dynamic) properties; a QVariantMap answers
// its entries. A key path is a dot-separated list of keys.
QVariant valueForKey(const QObject* object, const QString& key);
bool setValueForKey(QObject* object, const QString& key, const QVariant& value);
QVariant valueForKeyPath(const QVariant& root, const QString& keyPath);
QVariant valueForKeyPath(const QObject* root, const QString& keyPath);
bool setValueForKeyPath(QObject* root, const QString& keyPath, const QVariant& value);

// Base of every observable class. Keys are strings; by default a key is a Q_PROPERTY of the
// class and subclasses override value()/setValue() for keys of their own (dictionary-backed
// records). Setters announce their changes with willChange()/didChange() (or setKeyValue()),
// which tells the observers installed through observe() and emits keyChanged().
//
// Dependent keys are declared once per class with class info, for example
//     Q_CLASSINFO("dependentKeys:isMovieAtStart", "frameCount,frameView")
// so that observers of isMovieAtStart are told whenever frameCount or frameView changes.
// Dependencies are transitive and inherited.
//
// Observers are called on the thread that announces the change.
class Object : public QObject {
    Q_OBJECT
public:
    explicit Object(QObject* parent = nullptr);
    ~Object() override;

    // Key-value coding.
    virtual QVariant value(const QString& key) const;
    // Writes through the property's setter (which announces). A nil value for a property
    // of a scalar type goes to setNilValueForKey(). False for an unknown key or a value
    // that cannot be converted.
    virtual bool setValue(const QString& key, const QVariant& value);
    // A nil value was set for a scalar key. The default does nothing but warn; classes
    // that accept nil from bindings override it (typically to store NO or 0).
    virtual void setNilValueForKey(const QString& key);
    // Validation hook for edited values; may replace the value. The default accepts.
    virtual bool validateValue(const QString& key, QVariant& value, Error* error);

    QVariant valueForKeyPath(const QString& keyPath) const;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value);

    // Announcements. Every willChange(key) is followed by exactly one didChange(key).
    void willChange(const QString& key);
    void didChange(const QString& key);
    // To-many announcements with the kind of change and the affected indexes.
    void willChange(const QString& key, ChangeKind kind, const QList<int>& indexes);
    void didChange(const QString& key, ChangeKind kind, const QList<int>& indexes);
    // Tells observers that a derived value may have changed (willChange + didChange).
    void announce(const QString& key);

    // The common setter: stores and announces only when the value really changes.
    template <typename T, typename U>
    bool setKeyValue(const QString& key, T& field, U&& value) {
        if (field == value) {
            return false;
        }
        willChange(key);
        field = std::forward<U>(value);
        didChange(key);
        return true;
    }

    // The keys that depend on `key` (transitively), from the class's declarations.
    QStringList dependentKeys(const QString& key) const;
    // The keys `key` depends on directly, as declared.
    QStringList keysAffecting(const QString& key) const;

    // Low-level observer registration used by observe(); most code uses observe().
    using KeyCallback = std::function<void(const Change&)>;
    quint64 addKeyObserver(const QString& key, KeyCallback callback, bool wantsPrior);
    void removeKeyObserver(quint64 id);
    bool hasKeyObservers(const QString& key) const;

signals:
    // Emitted after every announced change of a key and of each key depending on it.
    void keyChanged(const QString& key);

private:
    struct KeyObserver {
        quint64 id = 0;
        QString key;
        KeyCallback callback;
        bool wantsPrior = false;
        std::atomic<bool> alive{true};
    };
    struct Pending {
        QString key;
        QVariant oldValue;
        bool observed = false;
    };

    void beginChange(const QString& key, ChangeKind kind, const QList<int>& indexes);
    void endChange(const QString& key, ChangeKind kind, const QList<int>& indexes);
    std::vector<std::shared_ptr<KeyObserver>> observersFor(const QString& key) const;
    QVariant elementsAt(const QVariant& list, const QList<int>& indexes) const;

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<KeyObserver>> m_observers;
    // Open will/did brackets per key (nested brackets of the same key stack up).
    QHash<QString, QList<QList<Pending>>> m_pending;
    quint64 m_nextObserverId = 1;
};

} // namespace platform
