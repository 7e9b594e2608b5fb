#pragma once

#include <QWidget>

// One section of a disclosure stack: a view that is either open (at its maximum height) or
// closed (no height), optionally animating between the two.
class DXDisclosureView : public QWidget {
    Q_OBJECT
public:
    explicit DXDisclosureView(QWidget* parent = nullptr);

    bool animatesView() const { return m_animates; }
    void setAnimatesView(bool animates) { m_animates = animates; }
    // Top-down coordinates for the content (the default in Qt; kept for callers that set it).
    bool isFlipped() const { return m_flipped; }
    void setFlipped(bool flipped) { m_flipped = flipped; }

    // The height when open.
    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int height);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    // Lays the view out again (now, or animated when it animates and `animate` is set).
    void setNeedsUpdate(bool needsUpdate, bool animate);

    // The height the view has after its update.
    int targetHeight() const { return m_open ? m_maxHeight : 0; }

signals:
    void heightChanged(int height);

private:
    void applyHeight(bool animate);

    bool m_animates = false;
    bool m_flipped = true;
    bool m_open = true;
    int m_maxHeight = 0;
};
