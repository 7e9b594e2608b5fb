/*
 * A QLabel that paints its own text: first a shadow copy one pixel lower, then the text on top.
 * shadowColor and textOpacity derive the look from the enabled state and three flags, and each
 * setter schedules a repaint.
 */
#include "DXEmbossedTextField.h"

#include <QPainter>
#include <QStyle>

DXEmbossedTextField::DXEmbossedTextField(QWidget* parent) : QLabel(parent) {}

void DXEmbossedTextField::setPrefersLightShadow(bool light) {
    m_lightShadow = light;
    update();
}

void DXEmbossedTextField::setDrawsShadowWhenDisabled(bool draws) {
    m_shadowWhenDisabled = draws;
    update();
}

void DXEmbossedTextField::setUsesHalfAlphaWhenDisabled(bool half) {
    m_halfAlphaWhenDisabled = half;
    update();
}

QColor DXEmbossedTextField::shadowColor() const {
    if (!isEnabled() && !m_shadowWhenDisabled) {
        // Transparent means no shadow, because paintEvent skips the shadow pass when the alpha is
        // 0.
        return Qt::transparent;
    }
    // Both shadow colours use alpha 160 out of 255.
    return m_lightShadow ? QColor(255, 255, 255, 160) : QColor(0, 0, 0, 160);
}

// Only a disabled field with half alpha set gets 0.5. With the defaults, a disabled field has half
// opacity and no shadow.
qreal DXEmbossedTextField::textOpacity() const { return (!isEnabled() && m_halfAlphaWhenDisabled) ? 0.5 : 1.0; }

void DXEmbossedTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // The label's own alignment and word-wrap setting become the drawText flags.
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const QColor shadow = shadowColor();
    if (shadow.alpha() > 0) {
        painter.setPen(shadow);
        // translated(0, 1) puts the shadow one pixel below the text.
        painter.drawText(area.translated(0, 1), flags, text());
    }
    // Set after the shadow is drawn, so the opacity dims only the main text; the shadow keeps its
    // own alpha.
    painter.setOpacity(textOpacity());
    // Uses the Active colour group even when disabled, so any dimming comes from textOpacity
    // alone.
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    painter.drawText(area, flags, text());
}
