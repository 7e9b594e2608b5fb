#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// A vertical stack of views (disclosure sections): children are added below those already
// there, in call order, and the stack lays itself out again when asked.
class DXDisclosureContainerView : public QWidget {
    Q_OBJECT
public:
    explicit DXDisclosureContainerView(QWidget* parent = nullptr);

    void removeAllChildViews();
    void addChildView(QWidget* view);
    QList<QWidget*> childViews() const;

    void setNeedsUpdate(bool needsUpdate, bool animate);
    // Lays the children out again, top-down in order; the container's height becomes the sum
    // of theirs.
    void updateLayout();

private:
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_children;
};
