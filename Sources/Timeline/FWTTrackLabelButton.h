#pragma once
// A borderless toggle of the track label column: its image, or the alternate image while it
// is on, over a grey rollover highlight while the pointer is over it and it is enabled.
#include <QAbstractButton>
#include <QColor>
#include <QImage>

class FWTTrackLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FWTTrackLabelButton(QWidget* parent = nullptr);

    void setImage(const QImage& image) { m_image = image; }
    void setAlternateImage(const QImage& image) { m_alternateImage = image; }
    QImage image() const { return m_image; }
    QImage alternateImage() const { return m_alternateImage; }
    // Kept for the images a rollover could show; not drawn.
    void setRolloverImage(const QImage& image) { m_rolloverImage = image; }
    QImage rolloverImage() const { return m_rolloverImage; }
    void setAlternateRolloverImage(const QImage& image) { m_alternateRolloverImage = image; }
    QImage alternateRolloverImage() const { return m_alternateRolloverImage; }

    bool isRollingOver() const { return m_isRollingOver; }
    static QColor rollOverColor() { return QColor::fromRgbF(0.55f, 0.55f, 0.55f, 0.5f); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_image;
    QImage m_alternateImage;
    QImage m_rolloverImage;
    QImage m_alternateRolloverImage;
    bool m_isRollingOver = false;
};
