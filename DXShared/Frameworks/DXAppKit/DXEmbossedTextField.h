#pragma once

#include <QLabel>

// A label whose text carries a one-pixel shadow below it, light on dark backgrounds or dark
// on light ones, as the document window's middle bar shows its texts.
class DXEmbossedTextField : public QLabel {
    Q_OBJECT
public:
    explicit DXEmbossedTextField(QWidget* parent = nullptr);

    bool prefersLightShadow() const { return m_lightShadow; }
    void setPrefersLightShadow(bool light);
    bool drawsShadowWhenDisabled() const { return m_shadowWhenDisabled; }
    void setDrawsShadowWhenDisabled(bool draws);
    bool usesHalfAlphaWhenDisabled() const { return m_halfAlphaWhenDisabled; }
    void setUsesHalfAlphaWhenDisabled(bool half);

    // The colours used now (for tests and for subclasses that draw more).
    QColor shadowColor() const;
    qreal textOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lightShadow = true;
    bool m_shadowWhenDisabled = false;
    bool m_halfAlphaWhenDisabled = true;
};
