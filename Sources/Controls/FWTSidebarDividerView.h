#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// The divider between sidebar sections: a part of an image (the resource "divider" unless
// one is set) stretched over the whole view.
class FWTSidebarDividerView : public QWidget {
    Q_OBJECT
public:
    explicit FWTSidebarDividerView(QWidget* parent = nullptr);

    QImage dividerImage() const { return m_dividerImage; }
    void setDividerImage(const QImage& image) {
        m_dividerImage = image;
        update();
    }
    // The part of the image drawn.
    QRectF sourceRect() const { return m_sourceRect; }
    void setSourceRect(const QRectF& rect) {
        m_sourceRect = rect;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_dividerImage;
    QRectF m_sourceRect;
};
