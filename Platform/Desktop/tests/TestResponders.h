#pragma once

#include "ActionChain.h"
#include "MenuItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

// Responders that record the actions they receive, for the action-chain and key tests.
class RecordingResponder : public QObject, public platform::MenuItemValidator {
    Q_OBJECT
public:
    explicit RecordingResponder(const QString& name, QObject* parent = nullptr) : QObject(parent) {
        setObjectName(name);
    }

    bool validateMenuItem(platform::MenuItem* item) override {
        ++validations;
        return validator ? validator(item) : true;
    }

    QStringList received;
    QVariant lastSender;
    QPointer<QObject> lastSenderObject;
    bool senderWasNull = false;
    int validations = 0;
    std::function<bool(platform::MenuItem*)> validator;

public slots:
    void captureFrame(const QVariant& sender) { record(QStringLiteral("captureFrame"), sender); }
    void takeItem(platform::MenuItem* item) {
        received << QStringLiteral("takeItem");
        lastSenderObject = item;
        senderWasNull = item == nullptr;
    }
    void takeObject(QObject* object) {
        received << QStringLiteral("takeObject");
        lastSenderObject = object;
        senderWasNull = object == nullptr;
    }
    void toggleThing() { received << QStringLiteral("toggleThing"); }
    void takeNumber(int number) {
        received << QStringLiteral("takeNumber");
        lastSender = number;
    }

private:
    void record(const QString& action, const QVariant& sender) {
        received << action;
        lastSender = sender;
    }
};

// The application delegate's own action, to show that the chain reaches it last.
class DelegateResponder : public RecordingResponder {
    Q_OBJECT
public:
    using RecordingResponder::RecordingResponder;
public slots:
    void openPreferences(const QVariant& sender) {
        lastSender = sender;
        received << QStringLiteral("openPreferences");
    }
};

// A focusable widget that takes no keys, so that key presses fall through to the application.
class KeyIgnoringWidget : public QWidget {
    Q_OBJECT
public:
    explicit KeyIgnoringWidget(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int keyPresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keyPresses;
        QWidget::keyPressEvent(event); // ignores it
    }
};
