#pragma once
// Pieces of the frame-editing tests: a project of numbered frames whose order can be read
// back, a pasteboard in memory, and a window that answers the exchange dialogs as scripted.
#include "FWTMovieTestSupport.h"
#include "FWTRecordingPreviewMovie.h"

#include "FWTFrameExchangeDialogs.h"
#include "FWTPasteboard.h"

#include <QMimeData>

#include <deque>
#include <map>

namespace fwtest {

class MemoryPasteboard : public FWTPasteboard {
public:
    MemoryPasteboard() { FWTPasteboard::setGeneralPasteboard(this); }
    ~MemoryPasteboard() override { FWTPasteboard::setGeneralPasteboard(nullptr); }
    bool setMimeData(std::unique_ptr<QMimeData> data) override {
        ++writes;
        if (refuse)
            return false;
        m_data = std::move(data);
        return true;
    }
    const QMimeData* mimeData() const override { return m_data.get(); }

    bool refuse = false;
    int writes = 0;

private:
    std::unique_ptr<QMimeData> m_data;
};

// Answers alerts from a script (button indexes, first come first used; Cancel when it runs
// out) and the folder chooser with `folder`; records what was asked.
class DialogWindow : public FakeWindow, public FWTFrameExchangeDialogs {
public:
    int runExchangeAlert(const QString& title, const QString& text, const QStringList& buttons,
                         bool informational) override {
        exchangeAlerts << title;
        alertTexts << text;
        alertButtons = buttons;
        lastAlertInformational = informational;
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString chooseFolder(const QString& title, const QString& prompt) override {
        chooserTitles << title + QStringLiteral(" / ") + prompt;
        return folder;
    }
    QString documentDisplayName() const override { return displayName; }
    void setProgress(double percent, int message, int operation) override {
        progress << QStringLiteral("%1 %2 %3").arg(percent).arg(message).arg(operation);
    }

    std::deque<int> answers;
    QStringList exchangeAlerts;
    QStringList alertTexts;
    QStringList alertButtons;
    bool lastAlertInformational = false;
    QStringList chooserTitles;
    QStringList progress;
    QString folder;
    QString displayName = QStringLiteral("Test Film.fwt");
};

// A small project whose frames are captured as numbered colours, so that the order of the
// frames can be read back as numbers.
struct NumberedProject {
    // Frames numbered first … first + frames − 1.
    explicit NumberedProject(int frames, const QString& name = QStringLiteral("p.mov"), int first = 1,
                             double pixelAspectRatio = 1.0) {
        doc.movie.setWindowController(&window);
        ok = doc.movie.createQTMovieWithSettings(
                 preset(16, 12, 12, {{FWTDocumentSettingPixelAspectRatio, pixelAspectRatio}}),
                 artifacts() + QLatin1Char('/') + name, false)
             == 0;
        for (int n = first; n < first + frames && ok; ++n)
            ok = doc.capture(n) == 0;
        doc.movie.setTheDXPreviewMovie(&preview);
    }
    FWTMovie& movie() { return doc.movie; }
    FWTCaptureTrack& track() { return *doc.movie.theCaptureTrack(); }

    // The number of each frame's colour in order; 0 for a frame of another picture.
    std::vector<int> order() {
        std::vector<int> numbers;
        for (const QByteArray& bytes : frameBytes(doc.movie)) {
            int number = 0;
            for (int n = 1; n <= 64 && number == 0; ++n) {
                const auto c = colourFor(n);
                if (bytes == solidFrameBytes(16, 12, c[0], c[1], c[2]))
                    number = n;
            }
            numbers.push_back(number);
        }
        return numbers;
    }
    void select(int start, int end) {
        doc.movie.setSelectionStart(start);
        doc.movie.setSelectionEnd(end);
    }

    // The window and the preview movie outlive the document, which still reaches them on close.
    DialogWindow window;
    RecordingPreviewMovie preview;
    Document doc;
    bool ok = false;
};

inline std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

} // namespace fwtest
