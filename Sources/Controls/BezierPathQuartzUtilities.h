#pragma once

#include <QPainterPath>

#include <optional>

// Paths handed to the drawing of masks.
namespace BezierPathQuartzUtilities {

// A copy of `path` whose last figure is closed when it was left open (a figure ends closed
// when its last segment returns to where it started). Nothing for a path without elements.
// A figure of a single point stays as it is.
std::optional<QPainterPath> quartzPath(const QPainterPath& path);

} // namespace BezierPathQuartzUtilities
