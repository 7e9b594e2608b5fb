#pragma once

#include <QColor>
#include <QPushButton>

// A flat button whose title carries a one-pixel light shadow below it, as titles engraved
// into the sidebar look.
class DXEmbossedButton : public QPushButton {
    Q_OBJECT
public:
    explicit DXEmbossedButton(QWidget* parent = nullptr);
    explicit DXEmbossedButton(const QString& title, QWidget* parent = nullptr);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_textColor = Qt::black;
};
