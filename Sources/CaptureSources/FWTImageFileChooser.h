#pragma once
// The "device" of the file sources: a modal chooser of picture files, limited to the
// picture types this machine decodes. The program shows a file dialog; tests install a
// chooser that answers with the files they wrote.
#include <QStringList>

#include <functional>

class FWTImageFileChooser {
public:
    // The chosen paths in the chooser's order; empty when the user cancels.
    using Chooser = std::function<QStringList(const QString& title, const QString& buttonTitle, bool multiple)>;

    static QStringList choose(const QString& title, const QString& buttonTitle, bool multiple);
    // Null restores the file dialog.
    static void setChooser(Chooser chooser);
};
