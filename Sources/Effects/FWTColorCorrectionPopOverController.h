#pragma once
// The colour-wheel popover of the colour-correction panel: a transient popup (closed by any
// click outside it) under the panel's tint button, holding the wheel. The user's tint goes
// to the delegate as three factors; closing tells the delegate too.
#include <QFrame>
#include <QObject>
#include <QPointer>

#include <functional>

#include "FWTColorWheel.h"
class QFrame;
class QWidget;

class FWTColorCorrectionPopOverController : public QObject {
    Q_OBJECT
public:
    struct Delegate {
        std::function<void(double red, double green, double blue)> didChangeFactors;
        std::function<void()> didClose;
    };

    explicit FWTColorCorrectionPopOverController(QObject* parent = nullptr);
    ~FWTColorCorrectionPopOverController() override;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    double redFactor() const { return m_red; }
    double greenFactor() const { return m_green; }
    double blueFactor() const { return m_blue; }
    // Sets the factors and the wheel without telling the delegate.
    void useFactors(double red, double green, double blue);

    // Shows the popup below the view.
    void presentOnView(QWidget* view);
    void dismiss();
    bool isShown() const;
    FWTColorWheel* colorWheel() const { return m_wheel; }
    QFrame* popover() const { return m_popover; }

private:
    void popoverDidClose();

    Delegate m_delegate;
    double m_red = 1.0;
    double m_green = 1.0;
    double m_blue = 1.0;
    QPointer<QFrame> m_popover;
    QPointer<FWTColorWheel> m_wheel;
};
