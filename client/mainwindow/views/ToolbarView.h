#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>

#include "client/mainwindow/ToolbarModel.h"

class QToolBar;

// Draws a toolbar of the logic (ToolbarModel) on a QToolBar: each keyed button an action named
// by its key, with its face from `faces` (keyed by definition key, case-folded), tool tip,
// enabled state and visibility; separators (style 3), blank places (style 4) and buttons
// without key (other styles), which run nothing. `clicked` gets the key of a keyed button and
// its 1-based place in the model (buttons of one command share a key) once the click's own
// signal has returned, so it may rebuild the toolbar. Each button's
// accessible name is its caption from `names` (same keys; else its tool tip, else its key), as
// its face carries its caption only as pixels. `sharp` holds the same faces drawn for finer
// screens (their device pixel ratio set): the icon shows those where the screen asks for them.
//
// The keyboard reaches the buttons as the rest of the window (ToolbarKeys).
namespace ToolbarView {

void Fill(QToolBar& toolbar, const ToolbarModel& model, const QHash<QString, QImage>& faces,
          const QHash<QString, QString>& names,
          std::function<void(const QString& key, qint32 position)> clicked,
          const QHash<QString, QImage>& sharp = {});

}  // namespace ToolbarView
