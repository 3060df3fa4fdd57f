#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace KxRegSvr {
class Registry;
}

// The record map window: one picture named by a link's argument, in a modal window sized to it
// with only a "Chiudi" button (Esc presses it). This class decides what to show and where; a
// view (frmMapView, a fake in tests) loads the picture and shows it.
class frmMap final {
public:
    // Loads PicturePath, sizes and shows the window modally until "Chiudi" hides it; true when
    // the picture cannot be loaded or the window shown (the error being handled raised).
    using View = std::function<bool(frmMap& form)>;

    explicit frmMap(View view) : view_(std::move(view)) {}

    // Shows the picture of the first ","-separated item of `Arg`, configuration variables
    // replaced, and returns once the window is closed. True on failure (recorded as
    // "frmMap.MapShow" and shown in the message box).
    [[nodiscard]] bool MapShow(QString& Arg, KxRegSvr::Registry* Session);

    // Where the window and its button go, in pixels: the window (outer size) centred on
    // `Screen`, as large as the picture plus the window's frame (`Frame`, outer minus inner
    // size), the button and 16 pixels; the button centred under the picture, 8 pixels below it.
    // Either may lie partly off the screen or the window.
    struct Placement {
        QRect Window;
        QPoint Button;
    };
    static Placement Place(QSize Frame, QSize Picture, QSize Button, QSize Screen);

    QString PicturePath;
    bool Visible = false;
    // "Chiudi" and Esc.
    void CommandClick() { Visible = false; }

private:
    View view_;
};
