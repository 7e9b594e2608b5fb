// The capture track's questions while it writes frames out (Export Frames to Images, Edit in
// the graphics helper): alerts with a choice and the folder chooser, shown as sheets on the
// document window. The track asks in the middle of its work and needs the answer there, so
// each question waits for its sheet; only this window is blocked meanwhile.
#include "FWTMovieDocumentWindowController.h"

#include "FWTMovieDocument.h"

#include "Alert.h"
#include "Sheet.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>

#include <memory>
#include <optional>

namespace {

FWTMovieDocumentWindowController::FolderChooser& installedFolderChooser() {
    static FWTMovieDocumentWindowController::FolderChooser chooser;
    return chooser;
}

// Starts a sheet with `begin` (which gets the completion to call) and waits for its answer.
// Gives `fallback` when `window` goes away before the sheet answered.
int waitForSheet(QWidget* window, const std::function<void(std::function<void(int)> completion)>& begin, int fallback) {
    struct State {
        std::optional<int> answer;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    begin([state](int code) {
        state->answer = code;
        if (state->loop) {
            state->loop->quit();
        }
    });
    if (!state->answer) {
        QEventLoop loop;
        state->loop = &loop;
        const QMetaObject::Connection gone = QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(gone);
        state->loop = nullptr;
    }
    return state->answer.value_or(fallback);
}

QString chooseFolderWithPanel(QWidget* window, const QString& title, const QString& prompt) {
    QPointer<QFileDialog> panel = FWTMovieDocumentWindowController::makeFolderPanel(window, title, prompt);
    int code = QDialog::Rejected;
    if (window) {
        code = waitForSheet(
            window,
            [&](std::function<void(int)> completion) {
                platform::Sheet::beginSheet(panel, window, std::move(completion));
            },
            QDialog::Rejected);
    } else {
        code = panel->exec();
    }
    QString folder;
    if (panel) {
        if (code == QDialog::Accepted && !panel->selectedFiles().isEmpty()) {
            folder = panel->selectedFiles().constFirst();
        }
        panel->deleteLater();
    }
    return folder;
}

} // namespace

void FWTMovieDocumentWindowController::setFolderChooser(FolderChooser chooser) {
    installedFolderChooser() = std::move(chooser);
}

QFileDialog* FWTMovieDocumentWindowController::makeFolderPanel(QWidget* window, const QString& title,
                                                               const QString& prompt) {
    auto* panel = new QFileDialog(window, title);
    panel->setObjectName(QStringLiteral("FolderPanel"));
    // The same panel on every desktop, and one that can be a sheet on the window.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::Directory);
    panel->setLabelText(QFileDialog::Accept, prompt);
    return panel;
}

int FWTMovieDocumentWindowController::runExchangeAlert(const QString& title, const QString& text,
                                                       const QStringList& buttons, bool informational) {
    platform::Alert alert;
    alert.setIdentifier(QStringLiteral("FrameExchangeQuestion"));
    alert.setMessageText(title);
    alert.setInformativeText(text);
    alert.setAlertStyle(informational ? platform::Alert::Style::Informational : platform::Alert::Style::Warning);
    for (const QString& button : buttons) {
        alert.addButton(button);
    }
    QWidget* window = isWindowLoaded() ? this->window() : nullptr;
    int code = 0;
    if (platform::Alert::hasResponder() || !window) {
        code = alert.runModal();
    } else {
        code = waitForSheet(
            window,
            [&](std::function<void(int)> completion) { alert.beginSheetModalForWindow(window, std::move(completion)); },
            0);
    }
    const int index = code - platform::Alert::FirstButtonReturn;
    return index >= 0 && index < std::max<qsizetype>(buttons.size(), 1) ? index : -1;
}

QString FWTMovieDocumentWindowController::chooseFolder(const QString& title, const QString& prompt) {
    QWidget* window = isWindowLoaded() ? this->window() : nullptr;
    const FolderChooser& chooser = installedFolderChooser();
    return chooser ? chooser(window, title, prompt) : chooseFolderWithPanel(window, title, prompt);
}

QString FWTMovieDocumentWindowController::documentDisplayName() const {
    const FWTMovieDocument* document = movieDocument();
    return document ? document->displayName() : QString();
}
