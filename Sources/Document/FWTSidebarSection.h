#pragma once
// One collapsible section of a sidebar tab: a title that opens and closes it, and the
// section's content below. Its height is the title's plus, while open, the content's.
#include "DXDisclosureView.h"
#include "Observation.h"

#include <QPointer>

class FWTSidebarTitleButton;
class QVBoxLayout;

class FWTSidebarSection : public DXDisclosureView {
    Q_OBJECT
public:
    explicit FWTSidebarSection(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    // The content area; panels put their controls into it (it has no layout of its own
    // until they give it one).
    QWidget* contentView() const { return m_content; }

    bool isExpanded() const { return m_expanded; }
    // Shows or hides the content and takes the new height (animated when asked).
    void setExpanded(bool expanded, bool animate = false);
    // Takes the height the title and the content need now.
    void updateHeight(bool animate = false);
    // Keeps the section open exactly while `owner`'s boolean `key` is true, both ways, for as
    // long as the returned handle lives.
    platform::Observation followExpandedKey(QObject* owner, const QString& key);

signals:
    void expandedChanged(bool expanded);

private:
    void showDisclosureState();

    FWTSidebarTitleButton* m_titleButton;
    class QLabel* m_disclosure;
    QWidget* m_content;
    bool m_expanded = true;
};
