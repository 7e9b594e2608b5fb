/*
 * Detaches each named view from the layout, possibly nested, of its parent that holds it; the view
 * keeps its parent.
 */
#include "AutoLayout.h"

#include <QLayout>
#include <QWidget>

namespace {

bool removeFromLayout(QLayout* layout, QWidget* view) {
    if (!layout) {
        return false;
    }
    if (layout->indexOf(view) >= 0) {
        layout->removeWidget(view);
        return true;
    }
    // Items that are widgets or spacers give no layout and end at the null check.
    for (int i = 0; i < layout->count(); ++i) {
        if (removeFromLayout(layout->itemAt(i)->layout(), view)) {
            return true;
        }
    }
    return false;
}

} // namespace

void AutoLayout::prepareContraintViewsDictionary(const QMap<QString, QWidget*>& views) {
    for (QWidget* view : views) {
        if (view && view->parentWidget()) {
            removeFromLayout(view->parentWidget()->layout(), view);
        }
    }
}
