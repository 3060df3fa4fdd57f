/*
 * Arranges the browse list's input box, row picture and scroll bar, and answers the list logic's
 * requests either with these widgets or through the host's callbacks. Input box calls go straight
 * to the box. Status panels, heading, toolbars and main focus belong to the window and do nothing
 * when their callback is empty. Layout and scroll bar differ: without a callback the view falls
 * back on its own widgets.
 */
#include "client/browselist/views/BrowseListView.h"

#include <QBoxLayout>

#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/FiltersFrmView.h"
#include "client/browselist/views/FindFrmView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/mainwindow/MainFrmLayout.h"
#include "platform/ui/widgets/LongScrollBar.h"

BrowseListView::BrowseListView(QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout(this)),
      rowsLine_(new QHBoxLayout),
      input_(new DvInput(this)),
      rows_(new RowPicView(this)),
      scroll_(new LongScrollBar(this)) {
    setObjectName(QStringLiteral("BrowseList"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rowsLine_->setContentsMargins(0, 0, 0, 0);
    rowsLine_->setSpacing(0);
    // The stretch of 1 gives the picture all spare width, while the scroll bar keeps its own.
    rowsLine_->addWidget(rows_, 1);
    rowsLine_->addWidget(scroll_);
    layout_->addLayout(rowsLine_, 1);
    layout_->addWidget(input_);
}

RowPicPort& BrowseListView::RowPic() {
    return *rows_;
}

void BrowseListView::ScrollBarSet(bool enabled, qint16 max, qint16 value) {
    if (host_.ScrollBar) {
        host_.ScrollBar(enabled, max, value);
        return;
    }
    scroll_->ShowPlace(enabled, max, value);
}

void BrowseListView::InputBoxSetText(const QString& text) {
    input_->SetText(text);
}

QString BrowseListView::InputBoxText() const {
    return input_->Text();
}

void BrowseListView::InputBoxSetCaption(const QString& caption) {
    input_->SetCaption(caption);
}

void BrowseListView::InputBoxSetFont(const KxRegSvr::FontDef& font) {
    input_->SetFont(font);
}

bool BrowseListView::InputBoxEnabled() const {
    // isHidden tells only whether the box itself was hidden, so a box shown by LayoutPanes counts
    // even before its window is on screen, when isVisible would still be false.
    return input_->isEnabled() && !input_->isHidden();
}

void BrowseListView::InputBoxFocus() {
    input_->SetInputFocus();
}

void BrowseListView::SetPanelText(qint32 panel, const QString& text) {
    if (host_.PanelText)
        host_.PanelText(panel, text);
}

void BrowseListView::SetPanel3Shown(bool shown) {
    if (host_.Panel3Shown)
        host_.Panel3Shown(shown);
}

void BrowseListView::SetListHeading(const QString& text) {
    if (host_.ListHeading)
        host_.ListHeading(text);
}

bool BrowseListView::LayoutPanes(qint32 formFlags, bool stemAbove) {
    // A host layout replaces everything below, and neither argument is passed on to it.
    if (host_.Layout)
        return host_.Layout();
    const bool rows = (formFlags & MainFrmLayout::Rows) != 0;
    const bool inputBox = (formFlags & MainFrmLayout::StemBox) != 0;
    // Once the box is taken out, the rows' line is the only item left, at index 0; inserting at 0
    // puts the box above it and at 1 below.
    layout_->removeWidget(input_);
    layout_->insertWidget(stemAbove ? 0 : 1, input_);
    // The box and the scroll bar depend on the rows: their own flags have no effect when the Rows
    // flag is off.
    input_->setVisible(rows && inputBox);
    input_->setEnabled(rows && inputBox);
    scroll_->setVisible(rows && (formFlags & MainFrmLayout::RowsScrollBar) != 0);
    rows_->setVisible(rows);
    rows_->setEnabled(rows);
    // The rows' size must be known now: the list counts its rows from it.
    layout_->activate();
    return false;
}

bool BrowseListView::LoadButtons(const KxRegSvr::ViewDef& definition) {
    return host_.LoadButtons ? host_.LoadButtons(definition) : false;
}

void BrowseListView::MainFocus() {
    if (host_.MainFocus)
        host_.MainFocus();
}

bool BrowseListView::ShowFindFrm(FindFrm& form) {
    // The top-level window is the parent, so the dialog belongs to the whole window and not to
    // this pane.
    return FindFrmView::ShowModal(form, window());
}

bool BrowseListView::ShowFiltersFrm(FiltersFrm& form) {
    return FiltersFrmView::ShowModal(form, window());
}
