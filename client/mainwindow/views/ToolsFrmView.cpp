#include "client/mainwindow/views/ToolsFrmView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <algorithm>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/mainwindow/views/MainWindowKeys.h"
#include "client/mainwindow/views/ToolbarView.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

namespace {
// The window keeps the width it was designed with.
constexpr int kWidthTwips = 4680;
}  // namespace

ToolsFrmView::ToolsFrmView(MainFrm& main, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint),
      main_(main),
      form_(main.Tools()),
      tlbrOther_(new QToolBar(this)) {
    setObjectName(QStringLiteral("ToolsFrm"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    tlbrOther_->setObjectName(QStringLiteral("tlbrOther"));
    tlbrOther_->setOrientation(Qt::Vertical);
    tlbrOther_->setMovable(false);
    tlbrOther_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedWidth(kWidthTwips / TwipsGeometry::kTwipsPerPixel);
    form_.Hide = [this] { hide(); };
}

void ToolsFrmView::Redraw(const QHash<QString, QImage>& faces, const QHash<QString, QString>& names,
                          const QHash<QString, QImage>& sharp) {
    ToolbarView::Fill(
        *tlbrOther_, main_.tlbrOther, faces, names,
        [this](const QString& key, qint32 position) { form_.tlbrOther_ButtonClick(key, position); },
        sharp);
}

void ToolsFrmView::ShowModal() {
    // Named after the button that opens it, in the reader's language of now: a blank caption
    // would leave the title bar with the program's name after an empty dash.
    setWindowTitle(QCoreApplication::translate("ToolsFrm", "Altro"));
    const int buttonHeight = std::max(tlbrOther_->iconSize().height() + 6, 22);
    const int wanted = (main_.tlbrOther.Count() + 2) * buttonHeight;
    tlbrOther_->setGeometry(0, 0, width(), std::max(tlbrOther_->height(), wanted));
    setFixedHeight(tlbrOther_->height());
    // Hidden, the window takes the keyboard with it: the main window has it back.
    (void)AnsweredDialog::Exec(*this);
}

void ToolsFrmView::keyPressEvent(QKeyEvent* event) {
    qint32 code = 0;
    qint32 shift = 0;
    if (MainWindowKeys::KeyDown(*event, code, shift)) {
        form_.Form_KeyDown(code, shift);
        if (code == 0)
            return;
    }
    qint32 character = 0;
    if (MainWindowKeys::KeyPress(*event, character)) {
        form_.Form_KeyPress(character);
        if (character == 0)
            return;
    }
    QDialog::keyPressEvent(event);
}

void ToolsFrmView::reject() {
    (void)form_.Form_QueryUnload(0);
}

void ToolsFrmView::closeEvent(QCloseEvent* event) {
    if (form_.Form_QueryUnload(0))
        event->ignore();
    else
        QDialog::closeEvent(event);
}
