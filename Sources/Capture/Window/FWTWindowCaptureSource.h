#pragma once
// A capture source as the document window's sidebar asks for it: whether it has an options
// panel, the panel's view and its warning badges.
#include "FWTCaptureParts.h"

#include <QPointer>

class FWTCaptureSource;

class FWTWindowCaptureSource : public FWTCaptureSourceInterface {
public:
    explicit FWTWindowCaptureSource(FWTCaptureSource* source);
    bool hasOptionsView() const override;
    QWidget* sourceOptionsView() override;
    void evaluateCaptureSourceWarnings() override;
    FWTCaptureSource* source() const;

private:
    QPointer<FWTCaptureSource> m_source;
};
