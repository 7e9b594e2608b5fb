#pragma once
// The questions the capture track asks while it hands frames to the graphics application or
// exports them: alerts with a choice and the folder chooser. The document window controller
// implements this beside FWTMovieWindowDelegate; tests answer through a fake. Without it the
// track takes the safe choice: it cancels.
#include <QString>
#include <QStringList>

class FWTFrameExchangeDialogs {
public:
    virtual ~FWTFrameExchangeDialogs() = default;

    // A modal alert (informational, else a warning) with these buttons; the index of the
    // button pressed, −1 when none was.
    virtual int runExchangeAlert(const QString& title, const QString& text, const QStringList& buttons,
                                 bool informational) = 0;
    // A chooser of one folder (new folders allowed) with this title and confirm button; the
    // folder, or empty when cancelled.
    virtual QString chooseFolder(const QString& title, const QString& prompt) = 0;
    // The document's display name ("Untitled", "My Film.fwt").
    virtual QString documentDisplayName() const = 0;
};
