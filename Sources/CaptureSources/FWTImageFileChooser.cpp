/*
 * Picks picture files either through an installed chooser function or through a modal file dialog.
 * The installed function is kept in one static slot; while it is set, choose() calls it instead of
 * the dialog. The dialog lists only the extensions FWTImage reports as decodable and returns the
 * selected paths, or an empty list on cancel.
 */
#include "FWTImageFileChooser.h"

#include "FWTImage.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// A function-local static, so it is created on first use.
FWTImageFileChooser::Chooser& installed() {
    static FWTImageFileChooser::Chooser chooser;
    return chooser;
}

QStringList dialog(const QString& title, const QString& buttonTitle, bool multiple) {
    QFileDialog chooser(QApplication::activeWindow(), title);
    chooser.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setLabelText(QFileDialog::Accept, buttonTitle);
    QStringList patterns;
    for (const QString& type : FWTImage::imageFileTypes())
        patterns << QStringLiteral("*.") + type;
    // For types {"png", "jpg"} and title "Choose a file to import", the filter reads "Choose a
    // file to import (*.png *.jpg)".
    chooser.setNameFilter(title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return chooser.selectedFiles();
}

} // namespace

QStringList FWTImageFileChooser::choose(const QString& title, const QString& buttonTitle, bool multiple) {
    // An empty std::function counts as not installed, so setting a null chooser brings the dialog
    // back.
    return installed() ? installed()(title, buttonTitle, multiple) : dialog(title, buttonTitle, multiple);
}

void FWTImageFileChooser::setChooser(Chooser chooser) { installed() = std::move(chooser); }
