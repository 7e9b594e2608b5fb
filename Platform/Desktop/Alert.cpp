/*
 * Builds a QMessageBox from an Alert's stored texts and shows it, either blocking in runModal or
 * non-blocking through open() with a completion callback in beginSheetModalForWindow. makeBox tags
 * each button with its return code in the "alertReturnCode" property, which codeForClickedButton
 * and endWithReturnCode later read back. m_box tracks the box on screen. A process-wide responder,
 * when installed, answers in place of any box.
 */
#include "Alert.h"
#include "DesktopText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// The single responder for the whole process; empty until setResponder installs one, and created
// on first use as a function-local static.
Alert::Responder& responderSlot() {
    static Alert::Responder responder;
    return responder;
}

// Warning is the answer for Style::Warning and for any value outside the enum.
QMessageBox::Icon iconForStyle(Alert::Style style) {
    switch (style) {
    case Alert::Style::Informational:
        return QMessageBox::Information;
    case Alert::Style::Critical:
        return QMessageBox::Critical;
    case Alert::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

} // namespace

Alert::Alert(QObject* parent) : QObject(parent) {}

// m_box is a QPointer, so when Qt has already deleted the box, data() is null and nothing is
// deleted twice.
Alert::~Alert() {
    // A box still showing goes with its alert, even one a window parents.
    const std::unique_ptr<QMessageBox> box(m_box.data());
}

// The failure reason and recovery suggestion are joined with one space, each only when non-empty;
// with neither, the informative text is empty.
Alert* Alert::alertWithError(const Error& error, QObject* parent) {
    auto* alert = new Alert(parent);
    alert->setMessageText(error.localizedDescription());
    QStringList details;
    if (!error.localizedFailureReason().isEmpty()) {
        details << error.localizedFailureReason();
    }
    if (!error.localizedRecoverySuggestion().isEmpty()) {
        details << error.localizedRecoverySuggestion();
    }
    alert->setInformativeText(details.join(QLatin1Char(' ')));
    alert->addButton(desktopText(QStringLiteral("OK")));
    return alert;
}

int Alert::addButton(const QString& title) {
    m_buttons.append(title);
    return int(m_buttons.size()) - 1;
}

// With no added buttons the box gets a single "OK" button, which answers 1000.
QStringList Alert::buttonTitles() const {
    return m_buttons.isEmpty() ? QStringList{desktopText(QStringLiteral("OK"))} : m_buttons;
}

QString Alert::suppressionButtonTitle() const {
    return m_suppressionTitle.isEmpty() ? desktopText(QStringLiteral("Do not show this message again"))
                                        : m_suppressionTitle;
}

QMessageBox* Alert::makeBox(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(iconForStyle(m_style));
    box->setText(m_messageText);
    box->setInformativeText(m_informativeText);
    if (!m_identifier.isEmpty()) {
        box->setObjectName(m_identifier);
    }
    const QStringList titles = buttonTitles();
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        // The first button accepts and is the default for Return, and every later one rejects;
        // each stores 1000 plus its index, so the third answers 1002.
        QPushButton* button = box->addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setProperty("alertReturnCode", FirstButtonReturn + i);
        if (i == 0) {
            box->setDefaultButton(button);
        }
        if (titles[i] == desktopText(QStringLiteral("Cancel"))) {
            escape = button;
        }
    }
    // Without a "Cancel" title, two or more buttons make the last one the Escape button; a single
    // button gets no escape button set here.
    if (!escape && titles.size() >= 2) {
        escape = box->buttons().isEmpty() ? nullptr : box->buttons().constLast();
    }
    if (escape) {
        box->setEscapeButton(escape);
    }
    if (m_showsSuppressionButton) {
        auto* check = new QCheckBox(suppressionButtonTitle(), box);
        check->setChecked(m_suppressed);
        box->setCheckBox(check);
    }
    return box;
}

// When no button was clicked, the answer is the last button's code: 1001 for two buttons, 1000 for
// the lone "OK".
int Alert::codeForClickedButton() const {
    if (!m_box || !m_box->clickedButton()) {
        return FirstButtonReturn + int(buttonTitles().size()) - 1;
    }
    return m_box->clickedButton()->property("alertReturnCode").toInt();
}

// The responder path creates no box and leaves m_suppressed untouched; otherwise the box is
// deleted on return, which nulls m_box.
int Alert::runModal() {
    if (responderSlot()) {
        return responderSlot()(*this);
    }
    const std::unique_ptr<QMessageBox> box(makeBox(nullptr));
    m_box = box.get();
    box->exec();
    const int code = codeForClickedButton();
    if (box->checkBox()) {
        m_suppressed = box->checkBox()->isChecked();
    }
    return code;
}

void Alert::beginSheetModalForWindow(QWidget* window, std::function<void(int)> completion) {
    if (responderSlot()) {
        // The queued call runs on the next event-loop turn; the QPointer skips the responder and
        // completion if the alert died meanwhile, and the responder is checked again in case it
        // was removed.
        QPointer<Alert> self(this);
        QTimer::singleShot(0, this, [self, completion = std::move(completion)] {
            if (self && responderSlot()) {
                const int code = responderSlot()(*self);
                if (completion) {
                    completion(code);
                }
            }
        });
        return;
    }
    // Parenting to the widget's top-level window makes the window-modal box block only that
    // window.
    QMessageBox* box = makeBox(window ? window->window() : nullptr);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    m_box = box;
    // The code and check-box state are read before the box is scheduled for deletion, and m_box is
    // cleared so isShowing() is already false when completion runs.
    connect(box, &QMessageBox::finished, this, [this, box, completion = std::move(completion)] {
        const int code = codeForClickedButton();
        if (box->checkBox()) {
            m_suppressed = box->checkBox()->isChecked();
        }
        m_box = nullptr;
        box->deleteLater();
        if (completion) {
            completion(code);
        }
    });
    box->open();
}

// Clicking the matching button goes through the box's normal finish path, so a sheet's completion
// receives that code; an unknown code does nothing.
void Alert::endWithReturnCode(int returnCode) {
    if (!m_box) {
        return;
    }
    for (QAbstractButton* button : m_box->buttons()) {
        if (button->property("alertReturnCode").toInt() == returnCode) {
            button->click();
            return;
        }
    }
}

// The alert has no parent and deletes itself once dismissed, before done runs.
void Alert::presentError(const Error& error, QWidget* window, std::function<void()> done) {
    Alert* alert = alertWithError(error);
    alert->beginSheetModalForWindow(window, [alert, done = std::move(done)](int) {
        alert->deleteLater();
        if (done) {
            done();
        }
    });
}

void Alert::setResponder(Responder responder) { responderSlot() = std::move(responder); }

bool Alert::hasResponder() { return static_cast<bool>(responderSlot()); }

} // namespace platform
