/*
 * Copies a painter path element by element and closes its last figure when that figure does not
 * end back at its start.
 */
#include "BezierPathQuartzUtilities.h"

std::optional<QPainterPath> BezierPathQuartzUtilities::quartzPath(const QPainterPath& path) {
    if (path.elementCount() == 0) {
        return std::nullopt;
    }
    QPainterPath result;
    result.setFillRule(path.fillRule());
    // Only the last segment's verdict survives the loop, so the close applies to the final figure;
    // a path of moves alone stays unclosed.
    bool closed = true;
    QPointF figureStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            figureStart = element;
            result.moveTo(element);
            break;
        case QPainterPath::LineToElement:
            result.lineTo(element);
            // A line back to the figure's start is how a closed figure ends.
            closed = QPointF(element) == figureStart;
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes this control point plus the two data elements after it, which the
            // index then skips.
            if (i + 2 < path.elementCount()) {
                const QPointF c2 = path.elementAt(i + 1);
                const QPointF end = path.elementAt(i + 2);
                result.cubicTo(element, c2, end);
                i += 2;
            }
            closed = false;
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    if (!closed) {
        result.closeSubpath();
    }
    return result;
}
