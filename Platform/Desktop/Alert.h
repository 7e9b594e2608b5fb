#pragma once

#include "Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <QMessageBox>
class QWidget;

namespace platform {

// A message with up to a few buttons, shown application-modally (runModal) or as a sheet on
// one window (beginSheetModalForWindow). Buttons answer 1000 for the first, 1001 for the
// second and so on; Return presses the first, Escape a button titled "Cancel" (or, with two
// or more buttons, the last one).
//
// Tests (and scripted runs) install a responder that answers instead of the user: then no
// window is shown, runModal() returns the responder's answer, and a sheet completes on the
// next turn of the event loop.
class Alert : public QObject {
    Q_OBJECT
public:
    enum class Style { Warning = 0, Informational = 1, Critical = 2 };
    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    static constexpr int ThirdButtonReturn = 1002;

    explicit Alert(QObject* parent = nullptr);
    ~Alert() override;

    // An alert telling the error: its description as message, its failure reason and
    // recovery suggestion as informative text, and an "OK" button.
    static Alert* alertWithError(const Error& error, QObject* parent = nullptr);

    QString messageText() const { return m_messageText; }
    void setMessageText(const QString& text) { m_messageText = text; }
    QString informativeText() const { return m_informativeText; }
    void setInformativeText(const QString& text) { m_informativeText = text; }
    Style alertStyle() const { return m_style; }
    void setAlertStyle(Style style) { m_style = style; }
    // A name for the alert, so that scripts and tests can tell alerts apart.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    // Adds a button; returns its index (0 for the first). Without any, the alert has "OK".
    int addButton(const QString& title);
    QStringList buttonTitles() const;

    // An optional "Do not show this message again" check box.
    bool showsSuppressionButton() const { return m_showsSuppressionButton; }
    void setShowsSuppressionButton(bool shows) { m_showsSuppressionButton = shows; }
    QString suppressionButtonTitle() const;
    void setSuppressionButtonTitle(const QString& title) { m_suppressionTitle = title; }
    bool isSuppressionButtonChecked() const { return m_suppressed; }
    void setSuppressionButtonChecked(bool checked) { m_suppressed = checked; }

    // Shows the alert and waits for a button; returns its code (1000, 1001, ...).
    int runModal();
    // Shows the alert as a sheet on `window` (application-modal without one) and returns at
    // once; `completion` receives the code. The alert stays alive until then.
    void beginSheetModalForWindow(QWidget* window, std::function<void(int returnCode)> completion);
    // Whether the alert is on screen now.
    bool isShowing() const { return m_box != nullptr; }
    // Ends a showing alert as if the button with that code had been pressed.
    void endWithReturnCode(int returnCode);

    // Shows `error` as a sheet on `window` (or modally without one); `done` runs when the
    // user has dismissed it.
    static void presentError(const Error& error, QWidget* window, std::function<void()> done = {});

    using Responder = std::function<int(Alert& alert)>;
    // Installs (or, with an empty function, removes) the responder that answers alerts.
    static void setResponder(Responder responder);
    static bool hasResponder();

private:
    QMessageBox* makeBox(QWidget* parent);
    int codeForClickedButton() const;

    QString m_messageText;
    QString m_informativeText;
    QString m_identifier;
    QString m_suppressionTitle;
    QStringList m_buttons;
    Style m_style = Style::Warning;
    bool m_showsSuppressionButton = false;
    bool m_suppressed = false;
    QPointer<QMessageBox> m_box;
};

} // namespace platform
