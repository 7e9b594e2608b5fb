#include "FWTSidebarSection.h"

#include "FWTSidebarTitleButton.h"

#include <QVBoxLayout>

FWTSidebarSection::FWTSidebarSection(const QString& title, QWidget* parent)
    : DXDisclosureView(parent), m_titleButton(new FWTSidebarTitleButton(title, this)), m_content(new QWidget(this)) {
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(m_titleButton);
    layout->addWidget(m_content);
    layout->addStretch(1);
    connect(m_titleButton, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded, true); });
    updateHeight();
}

QString FWTSidebarSection::title() const {
    return m_titleButton->text();
}

void FWTSidebarSection::setExpanded(bool expanded, bool animate) {
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    m_content->setVisible(expanded);
    updateHeight(animate);
    emit expandedChanged(expanded);
}

void FWTSidebarSection::updateHeight(bool animate) {
    const QMargins margins = layout()->contentsMargins();
    int height = margins.top() + margins.bottom() + m_titleButton->sizeHint().height();
    if (m_expanded && m_content->layout()) {
        height += layout()->spacing() + m_content->sizeHint().height();
    }
    setMaxHeight(height);
    setNeedsUpdate(true, animate);
}
