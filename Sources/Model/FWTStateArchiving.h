#pragma once
// Lets a panel or controller keep a few of its properties between runs (in the user
// defaults) and per document (in the movie preset's dictionary). The class lists its
// properties under stored names; the state goes into one entry named after the class.
//
// A class that keeps state derives from its QObject base and from FWTStateArchiving, and
// overrides documentStateKeysDict(). Classes keeping more than plain property values
// override saveToDict()/restoreFromDict(), call these first and then add to or read from
// the same entry (found with stateStorageKey()).
#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

class QObject;
namespace platform {
class UserDefaults;
}

class FWTStateArchiving {
public:
    // Stored name -> property key, in the table's own order.
    using KeyTable = QList<std::pair<QString, QString>>;

    virtual ~FWTStateArchiving();

    // "Controller Status <class name>".
    QString stateStorageKey() const;
    // The key table; empty by default.
    virtual KeyTable documentStateKeysDict() const;

    // Replaces the target's entry with the current values of the table's properties.
    virtual void saveToDict(QVariantMap& target) const;
    virtual void saveToDict(platform::UserDefaults& target) const;
    // Sets the properties whose stored names the source's entry holds; others stay.
    virtual void restoreFromDict(const QVariantMap& source);
    virtual void restoreFromDict(const platform::UserDefaults& source);

    // These act only when the key table is not empty.
    void saveToUserDefaults() const;
    void restoreFromUserDefaults();
    void saveToDocumentStateDict(QVariantMap& documentState) const;
    void restoreFromDocumentStateDict(const QVariantMap& documentState);

    // The same for any object and table (the mixin's operations come down to these).
    static QString stateStorageKey(const QObject* object);
    static QVariantMap stateEntry(const QObject* object, const KeyTable& table);
    static void restoreStateEntry(QObject* object, const KeyTable& table, const QVariantMap& entry);

private:
    const QObject* object() const;
    QObject* object();
};
