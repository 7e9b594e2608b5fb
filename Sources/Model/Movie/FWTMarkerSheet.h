#pragma once
// The marker sheet as the marker controller sees it: a window-modal panel showing the marker
// being added or edited. The widget lives in the model's views library; the controller keeps
// all the rules, so it runs without a display.
#include <QString>
#include <QVariantMap>

class FWTMarkerController;

class FWTMarkerSheet {
public:
    virtual ~FWTMarkerSheet() = default;

    struct Texts {
        QString title;      // "Add Marker" / "Edit Marker"
        QString button;     // "Add" / "Change"
        QString unit;       // "Frames" / "HH:MM:SS:FF"
        QString startTitle; // "Start Frame" / "Start Timecode"
        QString endTitle;   // "End Frame" / "End Timecode"
    };

    // Shows the sheet with the content's "MarkerFrameStartString", "MarkerFrameEndString",
    // "Marker Text", "MarkerColor" and "Marker Description". The confirm button hands the
    // edited content to the controller's closeEditMarkerSheet(), cancel calls
    // cancelEditMarkerSheet().
    virtual void openSheet(FWTMarkerController* controller, const QVariantMap& content, const Texts& texts) = 0;
    virtual void closeSheet() = 0;
    // The start and end fields show their text in red (refused) or the standard colour.
    virtual void setRangeFieldsRefused(bool refused) = 0;
};
