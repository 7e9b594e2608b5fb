#pragma once

#include <QMap>
#include <QString>

class QWidget;

// Views about to be laid out afresh by code.
namespace AutoLayout {

// Takes every view of `views` (name to view, as layout descriptions name them) out of the
// layout that placed it, so that a new layout can place it; the views keep their parents.
void prepareContraintViewsDictionary(const QMap<QString, QWidget*>& views);

} // namespace AutoLayout
