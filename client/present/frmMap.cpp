/*
 * Shows one picture in a modal window and computes where that window and its button go. MapShow
 * settles PicturePath and Visible before it calls the view, which blocks until the window closes;
 * Place is plain arithmetic on sizes and keeps no state.
 */
#include "client/present/frmMap.h"

#include <QCoreApplication>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kBelowPicture = 16;
constexpr qint32 kButtonGap = 8;

}  // namespace

bool frmMap::MapShow(QString& Arg, KxRegSvr::Registry* Session) {
    const QString source = QStringLiteral("frmMap.MapShow");
    const QString first = Arg.split(QLatin1Char(',')).constFirst();
    bool failed = false;
    if (first.isEmpty()) {
        Err::Raise(RunTime::ErrInvalidProcedureCall, source,
                   QCoreApplication::translate("frmMap", "La mappa non ha un'immagine."));
        failed = true;
    } else {
        PicturePath =
            Session != nullptr ? Session->SubstituteVars(first, Session->Variables().Items) : first;
        Visible = true;
        // With no view set, the call counts as a failure.
        failed = !view_ || view_(*this);
    }
    Visible = false;
    if (failed) {
        DvRtxExtra::ErrorRecord(source);
        (void)KxRtxOle::Utility::MessageBox({});
        return true;
    }
    return false;
}

// A 400x300 picture, an 80x25 button and a 16x39 frame on a 1920x1080 screen give a 416x380 window
// at (752, 350), with the button at (160, 308).
frmMap::Placement frmMap::Place(QSize Frame, QSize Picture, QSize Button, QSize Screen) {
    const qint32 width = Frame.width() + Picture.width();
    const qint32 height = Frame.height() + Picture.height() + Button.height() + kBelowPicture;
    Placement p;
    // Halves toward zero: a window larger than the screen goes off it evenly on both sides.
    p.Window = QRect((Screen.width() - width) / 2, (Screen.height() - height) / 2, width, height);
    p.Button = QPoint((Picture.width() - Button.width()) / 2, Picture.height() + kButtonGap);
    return p;
}
