#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

// A row of labelled segments of which one is selected, 26 points high, with rounded ends: the
// read-me window's document switch. Choosing a segment emits activated().
class AOSegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum SegmentStyle { Rounded = 1, TexturedSquare = 4 };
    static constexpr int Height = 26;

    explicit AOSegmentedControl(QWidget* parent = nullptr);

    int segmentCount() const;
    void setSegmentCount(int count);
    void setLabel(const QString& label, int segment);
    QString labelForSegment(int segment) const;

    int selectedSegment() const;
    void setSelectedSegment(int segment);

    SegmentStyle segmentStyle() const { return m_style; }
    void setSegmentStyle(SegmentStyle style);

    // Shrinks (or grows) to the width its labels need.
    void sizeToFit();

signals:
    void activated(int segment);

private:
    QHBoxLayout* m_layout;
    QButtonGroup* m_group;
    SegmentStyle m_style = Rounded;
};
