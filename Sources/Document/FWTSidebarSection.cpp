/*
 * A collapsible sidebar section: a title row with a disclosure triangle and a title button, above
 * a content widget, in one vertical layout. Clicking the title toggles the section with animation.
 * setExpanded shows or hides the content, redraws the triangle, recomputes the height and emits
 * expandedChanged. updateHeight gives that height to the DXDisclosureView base through
 * setMaxHeight and setNeedsUpdate. followExpandedKey ties the open state to a boolean property of
 * another object in both directions.
 */
#include "FWTSidebarSection.h"

#include "FWTSidebarTitleButton.h"

#include "KeyPathObserver.h"
#include "Object.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FWTSidebarSection::FWTSidebarSection(const QString& title, QWidget* parent)
    : DXDisclosureView(parent), m_titleButton(new FWTSidebarTitleButton(title, this)), m_disclosure(new QLabel(this)),
      m_content(new QWidget(this)) {
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    // The title, with a triangle that says whether the section is open.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    m_disclosure->setFixedWidth(14);
    m_disclosure->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_disclosure);
    titleRow->addWidget(m_titleButton, 1);
    layout->addLayout(titleRow);
    showDisclosureState();
    layout->addWidget(m_content);
    // The trailing stretch keeps the title and content at the top when the section is given more
    // height than they need.
    layout->addStretch(1);
    connect(m_titleButton, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded, true); });
    // The content has no layout yet, so the first height covers the title only, even though
    // sections start open.
    updateHeight();
}

void FWTSidebarSection::showDisclosureState() {
    m_disclosure->setText(m_expanded ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
}

QString FWTSidebarSection::title() const { return m_titleButton->text(); }

void FWTSidebarSection::setExpanded(bool expanded, bool animate) {
    // An unchanged state returns without emitting. That also ends the round trip of the two-way
    // link in followExpandedKey.
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    m_content->setVisible(expanded);
    showDisclosureState();
    updateHeight(animate);
    emit expandedChanged(expanded);
}

void FWTSidebarSection::updateHeight(bool animate) {
    const QMargins margins = layout()->contentsMargins();
    // Example: margins 4 + 4 and a title hint of 20 give 28; open content with a hint of 50 plus
    // spacing 2 gives 80. Content without a layout is never counted.
    int height = margins.top() + margins.bottom() + m_titleButton->sizeHint().height();
    if (m_expanded && m_content->layout()) {
        height += layout()->spacing() + m_content->sizeHint().height();
    }
    setMaxHeight(height);
    setNeedsUpdate(true, animate);
}

platform::Observation FWTSidebarSection::followExpandedKey(QObject* owner, const QString& key) {
    QPointer<QObject> guardedOwner(owner);
    platform::Observation fromOwner =
        platform::observe(owner, key, platform::ObservingOption::Initial | platform::ObservingOption::New,
                          [this](const QVariant&, const QVariant& value) { setExpanded(value.toBool()); });
    const QMetaObject::Connection toOwner =
        connect(this, &FWTSidebarSection::expandedChanged, owner, [guardedOwner, key](bool expanded) {
            // Writes back only when the owner still exists and its value differs, so the echo from
            // the observation above stops here.
            if (guardedOwner && platform::valueForKey(guardedOwner, key).toBool() != expanded) {
                platform::setValueForKey(guardedOwner, key, expanded);
            }
        });
    // The observation is moved into a shared pointer that the returned handle's cancel callback
    // captures. Cancelling the handle ends both directions at once.
    auto shared = std::make_shared<platform::Observation>(std::move(fromOwner));
    return platform::Observation([shared, toOwner] {
        shared->cancel();
        QObject::disconnect(toOwner);
    });
}
