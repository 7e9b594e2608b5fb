/*
 * Answers the sidebar's questions about one capture source through a guarded pointer. Once the
 * source is gone, every query answers false or null and warnings are skipped.
 */
#include "FWTWindowCaptureSource.h"

#include "FWTCaptureSource.h"

FWTWindowCaptureSource::FWTWindowCaptureSource(FWTCaptureSource* source) : m_source(source) {}

FWTCaptureSource* FWTWindowCaptureSource::source() const { return m_source.data(); }

bool FWTWindowCaptureSource::hasOptionsView() const { return m_source && m_source->hasOptionsView(); }

QWidget* FWTWindowCaptureSource::sourceOptionsView() { return m_source ? m_source->sourceOptionsView() : nullptr; }

void FWTWindowCaptureSource::evaluateCaptureSourceWarnings() {
    // Warnings are evaluated only when the source has an options panel controller.
    if (FWTCaptureSourcePanel* panel = m_source ? m_source->sourceOptionsViewController() : nullptr)
        panel->evaluateCaptureSourceWarnings();
}
