/*
 * Shows the form's sets in a list under a toolbar built from the form's keys. The form owns the
 * data: refresh rebuilds the rows from it, and takeSelection writes the reader's selection back.
 * Rows and `Items` share their order, so row i is entry i. A toolbar click first hands over the
 * selection, then runs the form's action, and closes the dialog if the form is no longer visible.
 * The form calls `Changed` when it wants the window redrawn.
 */
#include "client/output/views/SetopsFrmView.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/output/SetopsFrm.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ToolbarKeys.h"

namespace {

// The colour is 0xRRGGBB without alpha; QColor ignores the alpha of a QRgb, so the tile is opaque.
struct FaceDef {
    const char* key;
    const char* letters;
    QRgb color;
};

// The two marks of the list, a tick and a cross, as letters on a coloured tile.
constexpr FaceDef kFaces[] = {
    {"BAD", "X", 0xc62828},
    {"GOOD", "V", 0x2e7d32},
};

}  // namespace

// A key that is not in the table still gets a tile, grey with its first two letters: "HELP" would
// show "HE".
QIcon SetopsFrmView::Face(const QString& key) {
    QString letters = key.left(2);
    QColor color(0x455a64);
    for (const FaceDef& face : kFaces) {
        if (key == QLatin1String(face.key)) {
            letters = QString::fromLatin1(face.letters);
            color = QColor(face.color);
        }
    }
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    // Text of three letters or more gets the smaller font to fit the tile; the two marks have one
    // letter each and are drawn at 14.
    font.setPixelSize(letters.size() > 2 ? 11 : 14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

SetopsFrmView::SetopsFrmView(SetopsFrm& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("SetopsFrm"));
    setWindowTitle(SetopsFrm::Caption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    // Words on the buttons, their tips saying more: a reader needs no code to read them.
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each button a stop of the Tab order with an access key (Alt and its underlined letter),
    // as the rest of the window: a reader without a mouse works the sets as one with it.
    const QStringList keys = SetopsFrm::ToolbarKeys();
    // Only real buttons get a word, since an empty key stands for a separator. For the keys "A",
    // "", "B" there are two words, and `word` below moves on only at a button, so "B" takes the
    // second one.
    QStringList words;
    for (const QString& key : keys) {
        if (!key.isEmpty())
            words.append(SetopsFrm::ButtonText(key));
    }
    const QStringList keyed = ToolbarKeys::WithAccessKeys(words);
    qsizetype word = 0;
    for (const QString& key : keys) {
        if (key.isEmpty()) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* action = toolbar_->addAction(SetopsFrm::ButtonText(key));
        action->setObjectName(key);
        // The button displays this icon text, with its access key, while the action's own text
        // stays unmarked.
        action->setIconText(keyed.at(word++));
        action->setToolTip(SetopsFrm::Tooltip(key));
        // Help has its key of every window, whatever letters the other buttons took.
        if (key == u"HELP")
            action->setShortcut(QKeySequence(Qt::Key_F1));
        // The key is captured by value, because the loop's reference is gone when the button is
        // pressed.
        connect(action, &QAction::triggered, this, [this, key] { click(key); });
        if (QWidget* button = toolbar_->widgetForAction(action)) {
            button->setObjectName(QStringLiteral("btn") + key);
            button->setAccessibleName(SetopsFrm::ButtonText(key));
            button->setAccessibleDescription(SetopsFrm::Tooltip(key));
            ToolbarKeys::Reach(*toolbar_, *button);
        }
    }
    layout->addWidget(toolbar_);
    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(tr("Insieme attuale:"), this), 0, 0);
    lblSetName_ = new QLabel(this);
    lblSetName_->setObjectName(QStringLiteral("lblSetName"));
    labels->addWidget(lblSetName_, 0, 1);
    labels->addWidget(new QLabel(tr("Elementi:"), this), 1, 0);
    lblSetSize_ = new QLabel(this);
    lblSetSize_->setObjectName(QStringLiteral("lblSetSize"));
    labels->addWidget(lblSetSize_, 1, 1);
    labels->setColumnStretch(1, 1);
    layout->addLayout(labels);
    lvwSets_ = new QTreeWidget(this);
    lvwSets_->setObjectName(QStringLiteral("lvwSets"));
    lvwSets_->setRootIsDecorated(false);
    lvwSets_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwSets_->setHeaderLabels({tr("Nome"), tr("Descrizione"), tr("Data"), tr("Elementi")});
    lvwSets_->setIconSize(QSize(16, 16));
    lvwSets_->setColumnWidth(0, 170);
    lvwSets_->setColumnWidth(1, 200);
    lvwSets_->setColumnWidth(2, 150);
    layout->addWidget(lvwSets_);
    connect(lvwSets_, &QTreeWidget::itemSelectionChanged, this, [this] { takeSelection(); });
    // The current row can move while the selection stays the same, as with Ctrl and an arrow key,
    // so both signals are needed to keep SelectedItem right.
    connect(lvwSets_, &QTreeWidget::currentItemChanged, this, [this] { takeSelection(); });
    resize(880, 380);
    // The sets to choose from first; Tab goes on to the buttons.
    lvwSets_->setFocus();
    form_.Changed = [this] { refresh(); };
    refresh();
}

SetopsFrmView::~SetopsFrmView() {
    // The form outlives this window, and the callback holds `this`; left in place, the next change
    // would call into a destroyed object.
    form_.Changed = nullptr;
}

bool SetopsFrmView::ShowModal(SetopsFrm& form, QWidget* parent) {
    SetopsFrmView view(form, parent);
    (void)AnsweredDialog::Exec(view);
    // The result doesn't depend on the reader's answer; what was done is to be read from `form`.
    return false;
}

void SetopsFrmView::refresh() {
    lblSetName_->setText(form_.LblSetName);
    lblSetSize_->setText(form_.LblSetSize);
    // Clearing and selecting rows emits the selection signals. Without the flag takeSelection
    // would copy a half-built list over the very entries this loop is reading.
    filling_ = true;
    lvwSets_->clear();
    for (const SetopsFrm::Entry& entry : form_.Items) {
        auto* item = new QTreeWidgetItem(
            lvwSets_, {entry.Name, entry.Desc, entry.DateText, QString::number(entry.Size)});
        item->setIcon(0, Face(entry.Good ? QStringLiteral("GOOD") : QStringLiteral("BAD")));
        item->setData(0, Qt::UserRole, entry.Key);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setSelected(entry.Selected);
    }
    if (form_.SelectedItem >= 0 && form_.SelectedItem < lvwSets_->topLevelItemCount()) {
        // NoUpdate moves only the current row; otherwise the call would also change the selection
        // just restored from the entries.
        lvwSets_->setCurrentItem(lvwSets_->topLevelItem(form_.SelectedItem), 0,
                                 QItemSelectionModel::NoUpdate);
    }
    filling_ = false;
}

void SetopsFrmView::takeSelection() {
    if (filling_)
        return;
    // Stops at the shorter of the two, so neither is read past its end if entries and rows differ
    // in number.
    for (qint32 i = 0; i < form_.Items.size() && i < lvwSets_->topLevelItemCount(); ++i)
        form_.Items[i].Selected = lvwSets_->topLevelItem(i)->isSelected();
    QTreeWidgetItem* current = lvwSets_->currentItem();
    // -1 stands for no current row, and refresh then sets none.
    form_.SelectedItem = current != nullptr ? lvwSets_->indexOfTopLevelItem(current) : -1;
}

void SetopsFrmView::click(const QString& key) {
    // The action works on the form's entries, so they must hold the present selection before it
    // runs.
    takeSelection();
    form_.Toolbar1ButtonClick(key);
    if (!form_.Visible)
        done(form_.OpsResult == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void SetopsFrmView::reject() {
    (void)form_.QueryUnload(false);
    // The form can refuse by staying visible; Esc or the close button then leaves the dialog open.
    if (!form_.Visible)
        QDialog::reject();
}
