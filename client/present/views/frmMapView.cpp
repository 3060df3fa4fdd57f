/*
 * Shows a picture file in a modal window whose size, position and button place are computed by
 * frmMap::Place. ShowModal loads the picture before it makes the window, so an unreadable file
 * raises an error and nothing appears. Otherwise it measures the frame, picture, button and
 * screen, applies the placement and runs the dialog.
 */
#include "client/present/views/frmMapView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "client/present/frmMap.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/ui/widgets/AnsweredDialog.h"

frmMapView::frmMapView(frmMap& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      form_(form) {
    setObjectName(QStringLiteral("frmMap"));
    setModal(true);
    picMap_ = new QLabel(this);
    picMap_->setObjectName(QStringLiteral("picMap"));
    picMap_->move(0, 0);
    command1_ = new QPushButton(QStringLiteral("Chiudi"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->adjustSize();
    // The button goes through reject, so that it and Escape tell the form in the same way.
    connect(command1_, &QPushButton::clicked, this, &frmMapView::reject);
}

void frmMapView::reject() {
    form_.CommandClick();
    hide();
    QDialog::reject();
}

bool frmMapView::ShowModal(frmMap& form, QWidget* parent) {
    QPixmap picture;
    if (!picture.load(form.PicturePath)) {
        Err::Raise(
            RunTime::ErrInvalidProcedureCall, QStringLiteral("frmMap.MapShow"),
            QCoreApplication::translate("frmMapView", "Impossibile leggere l'immagine \"%1\".")
                .arg(form.PicturePath));
        return true;
    }
    frmMapView view(form, parent);
    view.picMap_->setPixmap(picture);
    view.picMap_->resize(picture.size());
    // The frame the window manager adds is known only once the window exists.
    view.winId();
    // Outer size less client size leaves the borders and title bar: 416 x 339 around 400 x 300
    // gives 16 x 39.
    const QSize frame = view.frameGeometry().size() - view.geometry().size();
    const QScreen* screen =
        view.screen() != nullptr ? view.screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen != nullptr ? screen->size() : QSize();
    const frmMap::Placement at =
        frmMap::Place(frame, picture.size(), view.command1_->size(), screenSize);
    // Place gives the outer rectangle but setFixedSize takes the client size, so the frame comes
    // off; move takes the outer corner as it is.
    view.setFixedSize(at.Window.size() - frame);
    view.move(at.Window.topLeft());
    view.command1_->move(at.Button);
    (void)AnsweredDialog::Exec(view);
    return false;
}
