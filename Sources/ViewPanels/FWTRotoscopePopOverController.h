#pragma once
// Shows a panel's settings view in a popover: a frameless pop-up below the button that
// opened it, closed by a click elsewhere. The delegate learns when it closed.
#include "FWTViewController.h"

#include <QPointer>

#include <functional>

class FWTRotoscopePopOverController : public FWTViewController {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void rotoscopePopOverControllerDidClose(FWTRotoscopePopOverController* popover) = 0;
    };

    // The view is lent: it goes back to its owner's keeping when the popover closes.
    explicit FWTRotoscopePopOverController(QWidget* view);
    ~FWTRotoscopePopOverController() override;

    void presentOnView(QWidget* anchor);
    void dismiss();
    QWidget* popover() const { return m_popover; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popoverDidClose();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_popover;
    Delegate* m_delegate = nullptr;
};
