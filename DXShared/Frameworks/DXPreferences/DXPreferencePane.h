#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// One page of the preferences window. The window shows paneView() below a toolbar button
// made of paneName(), paneIcon() and paneToolTip(), and finds the pane by paneID() in the
// order the application gives.
class DXPreferencePane : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DXPreferencePane() override;

    // The page; null when it cannot be made (the window then shows an empty page).
    virtual QWidget* paneView() = 0;
    virtual QString paneID() const = 0;
    virtual QString paneName() const = 0;
    virtual QIcon paneIcon() const = 0;
    virtual QString paneToolTip() const = 0;
    virtual bool allowsHorizontalResizing() const = 0;
    virtual bool allowsVerticalResizing() const = 0;
};

// What a pane plug-in's root object offers: its panes, new ones on every call.
class DXPreferencePaneProvider {
public:
    virtual ~DXPreferencePaneProvider() = default;
    virtual std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() = 0;
};

#define DXPreferencePaneProvider_iid "com.draxo.PreferencePaneProvider/1"
Q_DECLARE_INTERFACE(DXPreferencePaneProvider, DXPreferencePaneProvider_iid)
