#pragma once

// The parameters the update check sends with its feed request: who the application is and,
// when the user allows sending the system profile, what the computer is. Each parameter is
// a dictionary {"key", "displayKey", "value", "displayValue"}; the list is ordered.
//
// "ID" identifies the computer without revealing anything about it: a keyed Whirlpool hash
// (HMAC) of the machine id under the application's identifier, so it cannot be matched
// against the machine id or against what other programs derive from it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The feed types a build asks for.
enum DXFeedType : int {
    DXFeedTypeFinal = 1,
    DXFeedTypeBeta = 2,
    DXFeedTypeSeeding = 4,
};

// The user default with which the user asks for beta versions.
inline const QString DXSoftwareUpdateBetaVersionKey = QStringLiteral("SoftwareUpdateBetaVersion");

class DXFeedParameterController {
public:
    DXFeedParameterController();

    // updater is the update framework's object, not used.
    QVariantList feedParametersForUpdater(const QObject* updater, bool sendingSystemProfile) const;
    QVariantMap feedTypeDescription() const;
    QStringList profileDictKeys() const;

    // The feed this build was made for (a build setting): seeding, beta or final.
    static DXFeedType buildFeedType();

    // The first dictionary whose entry for key equals value; empty when none.
    static QVariantMap dictFromArray(const QVariantList& array, const QString& key, const QVariant& value);

    // The keyed hash of the machine id; empty when the machine id cannot be read.
    static QString computerIdentifier();

    // Tests: the system profile and the machine id to use instead of this computer's.
    static void setSystemProfileProviderForTesting(std::function<std::optional<QVariantList>()> provider);
    static void setMachineIdPathForTesting(const QString& path);

private:
    QVariantMap parameter(const QString& key, const QString& displayKey, const QVariant& value,
                          const QVariant& displayValue = QVariant()) const;
};
