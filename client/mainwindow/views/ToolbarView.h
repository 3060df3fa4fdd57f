#pragma once

#include <QHash>
#include <QImage>
#include <functional>

#include "client/mainwindow/ToolbarModel.h"

class QToolBar;

// Draws a toolbar of the logic (ToolbarModel) on a QToolBar: each keyed button an action named
// by its key, with its face from `faces` (keyed by definition key, case-folded), tool tip,
// enabled state and visibility; separators (style 3), blank places (style 4) and buttons
// without key (other styles), which run nothing. `clicked` gets the key of a keyed button
// once the click's own signal has returned, so it may rebuild the toolbar.
namespace ToolbarView {

void Fill(QToolBar& toolbar, const ToolbarModel& model, const QHash<QString, QImage>& faces,
          std::function<void(const QString& key)> clicked);

}  // namespace ToolbarView
