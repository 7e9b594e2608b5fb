#pragma once

#include "DXStandardPreferencePane.h"

#include <QStringList>

class QComboBox;

inline const QString FWTDebugPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTDebug");

// The Debug pane: one level pop-up per application log domain. Item 0 is the default (the key
// removed, level 1), item i the level i − 2. A change is stored and applied at once.
class FWTDebugPrefs : public DXStandardPreferencePane {
    Q_OBJECT
public:
    explicit FWTDebugPrefs(QObject* parent = nullptr);

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    // The user-defaults key of each domain, by domain number 0..7.
    static const QStringList& logDomainKeys();
    // The highest level the pop-ups offer.
    static constexpr int HighestLevel = 5;

    // Selects each pop-up's item from the stored levels.
    void updatePopups();
    // The action of every pop-up: stores and applies the chosen level of its domain.
    void setLogLevel(QComboBox* sender);

    // The pop-up of a domain, once the page is made.
    QComboBox* popupForDomain(int domain) const;

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
    void awakeFromNib() override;

private:
    QList<QComboBox*> m_popups; // by domain
};
