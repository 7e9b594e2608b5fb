#pragma once

#include <QColor>
#include <QFrame>
#include <QVariantMap>

// A box that paints a translucent background and a frame of its own instead of the
// platform's box border; its content sits inside the frame. A box 5 points high or less is a
// separator: a line 1 point high across its middle.
//
// Its settings travel in a keyed archive under "backgroundColor", "frameColor" (colours) and
// "frameWidth" (a number); a key the archive lacks keeps its default.
class DXBackgroundBox : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
    Q_PROPERTY(double frameWidth READ frameWidth WRITE setFrameWidth)
public:
    inline static const QString BackgroundColorKey = QStringLiteral("backgroundColor");
    inline static const QString FrameColorKey = QStringLiteral("frameColor");
    inline static const QString FrameWidthKey = QStringLiteral("frameWidth");

    // Defaults: background white 0.95 at opacity 0.55, frame white 0.45 at opacity 0.5, frame
    // width 1.
    explicit DXBackgroundBox(QWidget* parent = nullptr);
    // A box with the settings of `archive`.
    explicit DXBackgroundBox(const QVariantMap& archive, QWidget* parent = nullptr);

    // Adds the three settings to `archive`.
    void encodeWithCoder(QVariantMap& archive) const;

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QColor frameColor() const { return m_frameColor; }
    void setFrameColor(const QColor& color);
    // Also the margin of the content on every side.
    double frameWidth() const { return m_frameWidth; }
    void setFrameWidth(double width);

    // The rectangle that is filled and framed for a box of `bounds`.
    static QRectF backgroundRect(const QRectF& bounds);

    static QColor defaultBackgroundColor() { return QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.55f); }
    static QColor defaultFrameColor() { return QColor::fromRgbF(0.45f, 0.45f, 0.45f, 0.5f); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = defaultBackgroundColor();
    QColor m_frameColor = defaultFrameColor();
    double m_frameWidth = 1.0;
};
