/*
 * Tests Alert and Sheet against real Qt widgets. An Alert's button answers count up from 1000 in
 * the order the buttons were added. pressWhenShown plays the user: it polls until the alert's
 * QMessageBox is the active modal widget, then clicks a button or sends a key while runModal is
 * blocked in its own loop. Sheets are window-modal and don't block; they report through a
 * completion callback. A static responder can answer for runModal, sheets and presentError, so it
 * must be cleared afterwards. The Sheet tests cover completion for dialogs and plain widgets,
 * nested modal runs and aborting a run by closing its window.
 */
#include "Alert.h"
#include "OffscreenPlatform.h"
#include "Sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform;

namespace {

// The real message boxes, driven the way a user would: a timer presses a button once the
// alert is on screen.
void pressWhenShown(Alert& alert, std::function<void(QMessageBox*)> press) {
    // The timer has no parent and deletes itself, so it outlives this function while runModal
    // blocks. It polls every 5 ms because the box appears only once the modal loop is running.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &alert, press = std::move(press)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // All three checks must hold before pressing, so the press lands on a visible box while
        // this alert reports it is showing.
        if (alert.isShowing() && box && box->isVisible()) {
            // Stopping first makes the press run only once; deleteLater defers deletion because
            // this slot is still running inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            press(box);
        }
    });
    timer->start();
}

// Returns the first button whose text matches exactly, or nullptr if none does.
QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

// Each row builds a fresh three-button alert and clicks one button by its title. For example,
// "Don't Save" is the second button added, so runModal returns 1001.
TEST(Alert, ButtonsAnswerFromOneThousandInOrder) {
    const struct {
        const char* press;
        int expected;
    } table[] = {{"Save", 1000}, {"Don't Save", 1001}, {"Cancel", 1002}};
    for (const auto& row : table) {
        Alert alert;
        alert.setMessageText(QStringLiteral("Save changes?"));
        alert.addButton(QStringLiteral("Save"));
        alert.addButton(QStringLiteral("Don't Save"));
        alert.addButton(QStringLiteral("Cancel"));
        // The lambda captures row by reference, which is fine because runModal returns before the
        // loop moves to the next row.
        pressWhenShown(alert, [&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Save changes?"));
            buttonTitled(box, QString::fromUtf8(row.press))->click();
        });
        EXPECT_EQ(alert.runModal(), row.expected) << row.press;
    }
}

// Escape picks the button titled "Cancel" even when it is the second of three, so it returns 1001.
// Return picks the first button added.
TEST(Alert, ReturnPressesTheFirstAndEscapeTheCancelButton) {
    {
        Alert alert;
        alert.addButton(QStringLiteral("Continue"));
        alert.addButton(QStringLiteral("Cancel"));
        alert.addButton(QStringLiteral("Other"));
        pressWhenShown(alert, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(alert.runModal(), Alert::SecondButtonReturn);
    }
    {
        Alert alert;
        alert.addButton(QStringLiteral("Quit"));
        alert.addButton(QStringLiteral("Let me try"));
        pressWhenShown(alert, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(alert.runModal(), Alert::FirstButtonReturn);
    }
    {
        Alert alert; // no buttons: a single "OK"
        // The default "OK" is already listed before the alert is shown.
        EXPECT_EQ(alert.buttonTitles(), QStringList{QStringLiteral("OK")});
        pressWhenShown(alert, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(alert.runModal(), Alert::FirstButtonReturn);
    }
}

TEST(Alert, SheetCompletesWithTheButtonAndKeepsTheSuppressionChoice) {
    QMainWindow window;
    window.show();
    Alert alert;
    alert.setMessageText(QStringLiteral("Components changed"));
    alert.addButton(QStringLiteral("OK"));
    alert.addButton(QStringLiteral("Reveal"));
    alert.setShowsSuppressionButton(true);
    std::optional<int> code;
    // The alert is shown as a sheet over the window; the return code arrives later through the
    // callback.
    alert.beginSheetModalForWindow(&window, [&](int returnCode) { code = returnCode; });
    ASSERT_TRUE(alert.isShowing());
    EXPECT_FALSE(code.has_value()); // a sheet does not block
    // The box is found as a child of the window, so the sheet is parented to it.
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    box->checkBox()->setChecked(true);
    buttonTitled(box, QStringLiteral("Reveal"))->click();
    // The completion runs through the event loop, so the test waits for it for up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return code.has_value(); }, 2000));
    EXPECT_EQ(*code, Alert::SecondButtonReturn);
    EXPECT_TRUE(alert.isSuppressionButtonChecked());
}

TEST(Alert, ErrorAlertTellsDescriptionReasonAndSuggestion) {
    Error error(QStringLiteral("test"), 7,
                {{LocalizedDescriptionKey, QStringLiteral("The movie could not be saved.")},
                 {LocalizedFailureReasonErrorKey, QStringLiteral("The disk is full.")},
                 {LocalizedRecoverySuggestionErrorKey, QStringLiteral("Free some space.")}});
    std::unique_ptr<Alert> alert(Alert::alertWithError(error));
    EXPECT_EQ(alert->messageText(), QStringLiteral("The movie could not be saved."));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The disk is full. Free some space."));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
}

TEST(Alert, ResponderAnswersInsteadOfTheUser) {
    QStringList seen;
    // The responder is process-wide and is cleared at the end of the test, so later tests see real
    // alerts again.
    Alert::setResponder([&](Alert& alert) {
        seen << alert.identifier();
        return Alert::SecondButtonReturn;
    });
    Alert alert;
    alert.setIdentifier(QStringLiteral("QuartzExtreme"));
    EXPECT_EQ(alert.runModal(), Alert::SecondButtonReturn);
    std::optional<int> code;
    alert.beginSheetModalForWindow(nullptr, [&](int c) { code = c; });
    EXPECT_FALSE(code.has_value()); // answered on the next turn, as a sheet would be
    ASSERT_TRUE(QTest::qWaitFor([&] { return code.has_value(); }, 2000));
    EXPECT_EQ(*code, Alert::SecondButtonReturn);
    bool presented = false;
    Alert::presentError(Error(QStringLiteral("d"), 1), nullptr, [&] { presented = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented; }, 2000));
    // The responder was consulted three times: by runModal, by the sheet and by presentError. The
    // error alert was never given an identifier, so it records an empty string.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QuartzExtreme"), QStringLiteral("QuartzExtreme"), QString()}));
    Alert::setResponder({});
}

// accept() ends the sheet at once with QDialog::Accepted; no waiting is needed. The second half
// reuses the same dialog and ends it with an arbitrary code, 42, which also hides it.
TEST(Sheet, DialogSheetEndsThroughItsCompletion) {
    QMainWindow window;
    window.show();
    QDialog dialog;
    std::optional<int> code;
    Sheet::beginSheet(&dialog, &window, [&](int returnCode) { code = returnCode; });
    EXPECT_TRUE(Sheet::isShowingSheet(&dialog));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    dialog.accept();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, QDialog::Accepted);
    EXPECT_FALSE(Sheet::isShowingSheet(&dialog));

    code.reset();
    Sheet::beginSheet(&dialog, &window, [&](int returnCode) { code = returnCode; });
    Sheet::endSheet(&dialog, 42);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 42);
    EXPECT_FALSE(dialog.isVisible());
}

// A second endSheet after the sheet has ended does not call the completion again, so calls stays
// at 1.
TEST(Sheet, PlainWidgetSheetEndsOnce) {
    QMainWindow window;
    window.show();
    QWidget panel;
    int calls = 0;
    Sheet::beginSheet(&panel, &window, [&](int code) {
        ++calls;
        EXPECT_EQ(code, 7);
    });
    EXPECT_TRUE(panel.isVisible());
    Sheet::endSheet(&panel, 7);
    Sheet::endSheet(&panel, 8); // already ended: nothing more
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(panel.isVisible());
}

// The outer run's loop fires the first single shot, which sees outer as the modal window. It then
// queues a stop with code 5 and starts the inner run, which becomes the modal window. stopModal(5)
// ends only the inner run. The next stopModal ends the outer run, after which no modal window is
// left and outer is hidden.
TEST(Sheet, ModalRunsReturnTheirStopCodeAndNest) {
    QWidget outer;
    QWidget inner;
    int innerCode = 0;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Sheet::modalWindow(), &outer);
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(Sheet::modalWindow(), &inner);
            Sheet::stopModal(5);
        });
        innerCode = Sheet::runModalForWindow(&inner);
        Sheet::stopModal(Sheet::ModalResponseStop);
    });
    EXPECT_EQ(Sheet::runModalForWindow(&outer), Sheet::ModalResponseStop);
    EXPECT_EQ(innerCode, 5);
    EXPECT_EQ(Sheet::modalWindow(), nullptr);
    EXPECT_FALSE(outer.isVisible());
}

// Closing the window while its modal run is active ends the run with ModalResponseAbort.
TEST(Sheet, ClosingTheModalWindowAborts) {
    QWidget window;
    QTimer::singleShot(0, [&] { window.close(); });
    EXPECT_EQ(Sheet::runModalForWindow(&window), Sheet::ModalResponseAbort);
}

} // namespace
