#pragma once

#include "DXPreferencePane.h"

#include <QPointer>

class QCheckBox;

#include <functional>

namespace platform {
class Bundle;
}

// What the maker's panes have in common: the page made once from its layout ("nib"), the
// identifier of the pane's bundle, the icon (a system image of the desktop's icon theme, else
// the pane bundle's own image, read each time it is asked for), an optional background
// gradient, and no resizing.
class DXStandardPreferencePane : public DXPreferencePane {
    Q_OBJECT
public:
    struct Frame {
        QString bundleIdentifier;
        // The pane bundle's resource folder, relative to the resource root.
        QString resourceFolder;
        QString nibName;
        QString systemImage; // empty: none
        QString ownImage;    // empty: none (a PNG in the bundle's resources)
        // Alpha of the background gradient from white 0.95 to 0.75; 0: no gradient.
        double gradientAlpha = 0;
    };

    explicit DXStandardPreferencePane(Frame frame, QObject* parent = nullptr);
    ~DXStandardPreferencePane() override;

    QWidget* paneView() override;
    QString paneID() const override { return m_frame.bundleIdentifier; }
    QIcon paneIcon() const override;
    bool allowsHorizontalResizing() const override { return false; }
    bool allowsVerticalResizing() const override { return false; }

    QString windowNibName() const { return m_frame.nibName; }
    // The pane's own bundle (registered on first use).
    const platform::Bundle* bundle() const;
    // The page once made, else null.
    QWidget* contentView() const { return m_contentView.get(); }

    // The desktop icon standing for a system image of the table below; null when the icon
    // theme has none.
    static QIcon systemImageNamed(const QString& name);
    // Tests: answers system images instead of the icon theme (nullptr restores the theme).
    static void setSystemImageProviderForTesting(std::function<QIcon(const QString&)> provider);
    // The page's background: a gradient view behind every other child, filling the page.
    static void addBackgroundGradient(QWidget* contentView, double alpha);
    // Keeps the check box and the boolean user default `key` equal, both ways, for the check
    // box's life.
    static void bindCheckBoxToDefault(QCheckBox* checkBox, const QString& key);
    // A text of the application's strings table "FWTPreference"; the key when it has none.
    static QString preferenceString(const QString& key);

protected:
    // Makes the page called `nibName`; null when the pane has no page of that name.
    virtual std::unique_ptr<QWidget> loadNib(const QString& nibName) = 0;
    // Runs once right after the page is made; the base adds the background gradient.
    virtual void awakeFromNib();

private:
    Frame m_frame;
    std::unique_ptr<QWidget> m_contentView;
    bool m_triedLoading = false;
};
