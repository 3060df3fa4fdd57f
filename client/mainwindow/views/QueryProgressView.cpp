/*
 * Forwards a search's progress to a dialog made in the constructor, which Show fills and starts
 * and Close discards for good.
 */
#include "client/mainwindow/views/QueryProgressView.h"

#include <QCoreApplication>

#include "client/startup/views/ProgressDialogView.h"
#include "platform/rtx/WaitScope.h"

QueryProgressView::QueryProgressView(QWidget* parent) : view_(new ProgressDialogView(parent)) {}

QueryProgressView::~QueryProgressView() {
    Close();
}

// True means failure: the view is gone, after Close or with its parent.
bool QueryProgressView::Show() {
    if (!view_)
        return true;
    view_->Prepare(Title, Message, Buttons, AviFile);
    view_->Start();
    return false;
}

bool QueryProgressView::Cancelled() {
    // The button is pressed only while window events run.
    const KxRtxOle::WaitScope waiting;
    QCoreApplication::processEvents();
    // Tested after the events have run, since they may delete the view.
    return view_ != nullptr && view_->Cancelled();
}

void QueryProgressView::Close() {
    if (view_) {
        view_->hide();
        view_->deleteLater();
        // Cleared at once, because deleteLater leaves the object alive until the event loop.
        view_.clear();
    }
}

void QueryProgressView::SetRange(qint32 Low, qint32 High) {
    if (view_)
        view_->SetRange(Low, High);
}

void QueryProgressView::SetValue(qint32 Value) {
    if (view_)
        view_->SetValue(Value);
}
