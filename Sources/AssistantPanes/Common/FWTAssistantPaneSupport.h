#pragma once
// What the application's assistant panes share: the user's own contact card (the stand-in
// for a system address book's "me" card), a vertical stack of question views inside a
// scroll area, and ties between controls and the running session's record.
#include "DXAssistantSession.h"
#include "DXContactStore.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace fwtpanes {

// The user's own card: "Me.vcf" in the contacts folder. The dictionary has "firstName",
// "lastName", "organization" (empty strings when missing) and, with at least one mail
// address, "primaryMailAddress" (the first), "mailAddresses" and "multipleMailAddresses".
// Empty when there is no readable card.
inline QVariantMap myCardData(const QString& contactsFolder = DXContactStore::userStore().folder()) {
    QFile file(contactsFolder + QStringLiteral("/Me.vcf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<DXContact> card = DXContact::fromVCard(file.read(1 << 20));
    if (!card)
        return {};
    QVariantMap data{{QStringLiteral("firstName"), card->firstName},
                     {QStringLiteral("lastName"), card->lastName},
                     {QStringLiteral("organization"), card->organization}};
    if (!card->emails.isEmpty()) {
        data.insert(QStringLiteral("primaryMailAddress"), card->emails.first());
        data.insert(QStringLiteral("mailAddresses"), card->emails);
        data.insert(QStringLiteral("multipleMailAddresses"), card->emails.size() > 1);
    }
    return data;
}

// A card is usable with a first name, a last name and at least one mail address.
inline bool cardDataIsUsable(const QVariantMap& data) {
    return !data.value(QStringLiteral("firstName")).toString().trimmed().isEmpty()
           && !data.value(QStringLiteral("lastName")).toString().trimmed().isEmpty()
           && !data.value(QStringLiteral("mailAddresses")).toStringList().isEmpty();
}

// Question views stacked top to bottom in a scroll area, in the order they are added.
class StackedViews {
public:
    explicit StackedViews(QWidget* parent) {
        m_scroll = new QScrollArea(parent);
        m_scroll->setObjectName(QStringLiteral("contentScrollView"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        auto* container = new QWidget;
        container->setObjectName(QStringLiteral("containerView"));
        m_layout = new QVBoxLayout(container);
        m_layout->setContentsMargins(4, 4, 4, 4);
        m_layout->addStretch(1);
        m_scroll->setWidget(container);
    }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* container() const { return m_scroll->widget(); }

    // Shows exactly `views`, in order; the others are kept, hidden, for later.
    void restack(const QList<QWidget*>& views) {
        for (QWidget* view : m_shown) {
            m_layout->removeWidget(view);
            view->hide();
            view->setParent(container());
        }
        m_shown = views;
        int index = 0;
        for (QWidget* view : views) {
            m_layout->insertWidget(index++, view);
            view->show();
        }
        container()->update();
    }
    const QList<QWidget*>& shown() const { return m_shown; }
    // Brings the view's top into sight (the top of the stack when it is missing).
    void scrollTo(QWidget* view) {
        if (view && m_shown.contains(view)) {
            m_scroll->ensureWidgetVisible(view, 0, 0);
            m_scroll->verticalScrollBar()->setValue(view->y());
        } else {
            m_scroll->verticalScrollBar()->setValue(0);
        }
    }

private:
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_shown;
};

// Ties controls to keys of the running session: an edit writes the record at once, and
// refresh() shows what the record holds now.
class SessionBinder {
public:
    void setSession(std::shared_ptr<DXAssistantSession> session) { m_session = std::move(session); }
    DXAssistantSession* session() const { return m_session.get(); }

    void bind(QLineEdit* field, const QString& key) {
        QObject::connect(field, &QLineEdit::textEdited, field, [this, key](const QString& text) { write(key, text); });
        m_refreshers.push_back([this, field = QPointer<QLineEdit>(field), key] {
            if (field && m_session && field->text() != m_session->stringForKey(key))
                field->setText(m_session->stringForKey(key));
        });
    }
    void bind(QPlainTextEdit* view, const QString& key) {
        QObject::connect(view, &QPlainTextEdit::textChanged, view, [this, view, key] {
            if (!m_refreshing)
                write(key, view->toPlainText());
        });
        m_refreshers.push_back([this, view = QPointer<QPlainTextEdit>(view), key] {
            if (view && m_session && view->toPlainText() != m_session->stringForKey(key))
                view->setPlainText(m_session->stringForKey(key));
        });
    }
    void bind(QAbstractButton* box, const QString& key) {
        QObject::connect(box, &QAbstractButton::clicked, box, [this, key](bool on) {
            if (m_session)
                m_session->setBool(key, on);
        });
        m_refreshers.push_back([this, box = QPointer<QAbstractButton>(box), key] {
            if (box && m_session)
                box->setChecked(m_session->boolForKey(key));
        });
    }
    // A group of exclusive choices; each button's "value" property is what the key gets.
    void bind(QButtonGroup* group, const QString& key) {
        QObject::connect(group, &QButtonGroup::buttonClicked, group,
                         [this, key](QAbstractButton* button) { write(key, button->property("value").toString()); });
        m_refreshers.push_back([this, group = QPointer<QButtonGroup>(group), key] {
            if (!group || !m_session)
                return;
            const QString value = m_session->stringForKey(key);
            group->setExclusive(false);
            for (QAbstractButton* button : group->buttons())
                button->setChecked(button->property("value").toString() == value && !value.isEmpty());
            group->setExclusive(true);
        });
    }
    void refresh() {
        m_refreshing = true;
        for (const auto& refresher : m_refreshers)
            refresher();
        m_refreshing = false;
    }

private:
    void write(const QString& key, const QString& value) {
        if (m_session)
            m_session->setString(key, value);
    }
    std::shared_ptr<DXAssistantSession> m_session;
    std::vector<std::function<void()>> m_refreshers;
    bool m_refreshing = false;
};

} // namespace fwtpanes
