/*
 * Implements the default behaviour of an assistant pane. Its identity strings come from the
 * configuration dictionary and fall back to the plug-in bundle's Info keys. The view is built once
 * through the overridable makePaneView. The show and hide callbacks track which controller
 * displays the pane: willShow marks the pane active, and didHide clears that only for the same
 * controller. displayError puts a single tool-tip label under a control and watches the window,
 * the nearest enclosing scroll area and the control's edit signal; dismissErrorPopover later
 * removes the note and every hook it installed.
 */
#include "DXAssistantPane.h"

#include "Bundle.h"
#include "DXAssistantController.h"
#include "DXLog.h"
#include "Error.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

DXAssistantPane::DXAssistantPane(const platform::Bundle* bundle, const QVariantMap& config, QObject* parent)
    : QObject(parent), m_bundle(bundle), m_config(config) {
    // Keys absent from the configuration give empty strings, which paneID and viewNibName treat as
    // unset and replace with the bundle's values.
    m_assistantPaneID = config.value(QStringLiteral("DXAssistantPaneID")).toString();
    m_assistantPaneNibName = config.value(QStringLiteral("DXAssistantPaneNibName")).toString();
}

// Dismissing here removes the event filters and signal connections that point at this object
// before it is destroyed.
DXAssistantPane::~DXAssistantPane() { dismissErrorPopover(); }

QString DXAssistantPane::paneID() const {
    if (!m_assistantPaneID.isEmpty())
        return m_assistantPaneID;
    return m_bundle ? m_bundle->bundleIdentifier() : QString();
}

QString DXAssistantPane::viewNibName() const {
    if (!m_assistantPaneNibName.isEmpty())
        return m_assistantPaneNibName;
    // Falls back to the bundle's NSMainNibFile Info value; paneView puts this name in its warning
    // when no view can be made.
    return m_bundle ? m_bundle->objectForInfoDictionaryKey(QStringLiteral("NSMainNibFile")).toString() : QString();
}

QString DXAssistantPane::paneName() const {
    if (!m_bundle)
        return {};
    const QString localized = m_bundle->localizedInfoDictionary().value(QStringLiteral("CFBundleName")).toString();
    // The localized Info value wins; an empty one falls back to the unlocalized CFBundleName.
    return localized.isEmpty() ? m_bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString()
                               : localized;
}

// The base builds nothing, so a pane that does not override this makes paneView log a warning and
// return null.
std::unique_ptr<QWidget> DXAssistantPane::makePaneView() { return nullptr; }

bool DXAssistantPane::loadPane() {
    // Builds the view only once; when makePaneView returns null the flag stays false and a later
    // call tries again.
    if (!m_isPaneLoaded && !m_paneView) {
        m_paneView = makePaneView();
        m_isPaneLoaded = m_paneView != nullptr;
    }
    return m_isPaneLoaded;
}

QWidget* DXAssistantPane::paneView() {
    if (!m_paneView && !loadPane()) {
        qWarning().noquote() << QStringLiteral("Can't load NIB with name: %1").arg(viewNibName());
        return nullptr;
    }
    // The pane keeps ownership through the unique_ptr; callers receive a raw pointer and must not
    // delete it.
    return m_paneView.get();
}

void DXAssistantPane::willShowAssistantPane(DXAssistantController* controller) {
    // A null controller is ignored, leaving the pane's state unchanged.
    if (!controller)
        return;
    m_active = true;
    m_assistantController = controller;
}

void DXAssistantPane::willHideAssistantPane(DXAssistantController*) { dismissErrorPopover(); }

void DXAssistantPane::didHideAssistantPane(DXAssistantController* controller) {
    // A hide reported by a controller other than the one recorded in willShowAssistantPane leaves
    // the pane active.
    if (controller != m_assistantController)
        return;
    m_active = false;
    m_assistantController = nullptr;
}

QString DXAssistantPane::description() const {
    return QStringLiteral("%1: %2 (%3) - %4")
        .arg(QString::fromLatin1(metaObject()->className()), paneID(), paneName(), paneTitle());
}

void DXAssistantPane::displayError(const platform::Error& error, QWidget* element) {
    // Any earlier note goes first, so at most one exists; with a null element the call only
    // dismisses.
    dismissErrorPopover();
    if (!element)
        return;
    QWidget* window = element->window();
    // The label is a frameless tool-tip window whose Qt parent is the element's window, so it
    // floats above the pane and is destroyed with that window.
    auto* note = new QLabel(error.localizedFailureReason(), window, Qt::ToolTip | Qt::FramelessWindowHint);
    note->setObjectName(QStringLiteral("DXAssistantErrorPopover"));
    note->setWordWrap(true);
    note->setMaximumWidth(320);
    note->setMargin(8);
    note->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff6d5; color: #3a2a00; border: 1px solid #c9a227; border-radius: 4px; }"));
    note->adjustSize();
    // Placed in global coordinates two pixels under the element's bottom-left corner.
    note->move(element->mapToGlobal(QPoint(0, element->height() + 2)));
    note->show();
    m_errorPopover = note;
    // Everything that makes the note stale dismisses it.
    m_watched = {window, element};
    // Walks up to the nearest enclosing scroll area, skipping text edits, and hooks its viewport
    // and both scroll bars; the break limits this to that one area.
    for (QWidget* parent = element->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent);
            area && !qobject_cast<QTextEdit*>(area) && !qobject_cast<QPlainTextEdit*>(area)) {
            m_watched << area->viewport();
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &DXAssistantPane::dismissErrorPopover);
            connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                    &DXAssistantPane::dismissErrorPopover);
            break;
        }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(element)) {
        connect(edit, &QLineEdit::textEdited, this, &DXAssistantPane::dismissErrorPopover);
    } else if (auto* text = qobject_cast<QTextEdit*>(element)) {
        connect(text, &QTextEdit::textChanged, this, &DXAssistantPane::dismissErrorPopover);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(element)) {
        connect(plain, &QPlainTextEdit::textChanged, this, &DXAssistantPane::dismissErrorPopover);
    }
    // Entries are QPointers and may already be null; eventFilter reacts only to the first entry,
    // the window.
    for (const auto& watched : m_watched) {
        if (watched)
            watched->installEventFilter(this);
    }
}

void DXAssistantPane::dismissErrorPopover() {
    if (!m_errorPopover)
        return;
    // Each watched object loses the filter and every connection to this pane, which also removes
    // the element's text-change connection. A viewport's parent is the scroll area whose scroll
    // bar connections were made in displayError.
    for (const auto& watched : std::as_const(m_watched)) {
        if (!watched)
            continue;
        watched->removeEventFilter(this);
        disconnect(watched, nullptr, this, nullptr);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched->parent())) {
            disconnect(area->verticalScrollBar(), nullptr, this, nullptr);
            disconnect(area->horizontalScrollBar(), nullptr, this, nullptr);
        }
    }
    m_watched.clear();
    m_errorPopover->hide();
    // Deletion is deferred because this can run from inside the window's event filter or a
    // connected signal.
    m_errorPopover->deleteLater();
    m_errorPopover = nullptr;
}

bool DXAssistantPane::eventFilter(QObject* watched, QEvent* event) {
    // Only events on the window, stored first in m_watched, dismiss the note; the call still falls
    // through to the base, so no event is swallowed.
    if (m_errorPopover && !m_watched.isEmpty() && watched == m_watched.first()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Close:
        case QEvent::Hide:
        case QEvent::WindowBlocked: // a sheet or dialog opened over the window
            dismissErrorPopover();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
