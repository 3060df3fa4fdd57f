/*
 * Builds the "Cronologia" dialog and acts as the window side of its logic object. Button clicks,
 * double clicks and cancelling go into `logic_`, and the logic drives the list and the window back
 * through the port methods below. Each list row carries a level number besides its text, so a
 * row's position and its level are separate values. The modal show ends in `Hide`, not in the
 * click handlers themselves.
 */
#include "client/navigation/views/HistoryFrmView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

namespace {

constexpr int kWidth = 7200 / TwipsGeometry::kTwipsPerPixel;
constexpr int kHeight = 3045 / TwipsGeometry::kTwipsPerPixel;
// Kept above Qt::UserRole so that the level number cannot collide with the roles Qt itself uses
// for an item's text and look.
constexpr int kLevelRole = Qt::UserRole + 1;

}  // namespace

HistoryFrmView::HistoryFrmView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(*this),
      list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("HistoryFrm"));
    setWindowTitle(tr("Cronologia"));
    resize(kWidth, kHeight);
    setModal(true);

    auto* label =
        new QLabel(tr("Per tornare ad uno dei livelli precedenti, scorrere la lista e premere "
                      "invio quando il livello desiderato sarà evidenziato."),
                   this);
    label->setObjectName(QStringLiteral("MsgLab"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* back = new QPushButton(tr("Torna al livello evidenziato (Invio)"), this);
    back->setObjectName(QStringLiteral("Command1_0"));
    // QDialog clicks the default button on Enter, which makes good the label's promise while the
    // list has the focus.
    back->setDefault(true);
    auto* cancel = new QPushButton(tr("Annulla (Esc)"), this);
    cancel->setObjectName(QStringLiteral("Command1_1"));
    connect(back, &QPushButton::clicked, this,
            [this] { logic_.Command1_Click(HistoryFrm::kButtonBack); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { logic_.Command1_Click(HistoryFrm::kButtonCancel); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { logic_.List1_DblClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    TwipsGeometry::FitToText(*this);
}

void HistoryFrmView::Clear() {
    list_->clear();
}

void HistoryFrmView::AddItem(const QString& text, qint32 itemData) {
    // Given the list as parent, the item is appended at the end and owned by the list, so `Clear`
    // deletes it.
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kLevelRole, itemData);
}

qint32 HistoryFrmView::ListCount() const {
    return list_->count();
}

void HistoryFrmView::SetListIndex(qint32 index) {
    // With single selection, making a row current also selects it, so `ListIndex` then answers
    // with this row.
    list_->setCurrentRow(index);
}

qint32 HistoryFrmView::ListIndex() const {
    const QListWidgetItem* item = list_->currentItem();
    // Qt can keep a current item that is not selected, for instance after Ctrl+click on it; that
    // counts as no choice, -1.
    return item != nullptr && item->isSelected() ? list_->row(item) : -1;
}

qint32 HistoryFrmView::ItemData(qint32 index) const {
    // A row out of range, -1 included, gives a null item and so 0, which a caller cannot tell from
    // a stored 0.
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? item->data(kLevelRole).toInt() : 0;
}

void HistoryFrmView::ShowModal() {
    (void)AnsweredDialog::Exec(*this);
}

void HistoryFrmView::Hide() {
    // Hiding ends the modal show; the answer is already in the Tag.
    done(QDialog::Accepted);
}

void HistoryFrmView::Beep() {
    QApplication::beep();
}

void HistoryFrmView::reject() {
    // QDialog's own reject is not called: the logic decides how a cancel ends.
    logic_.ShutDown();
}
