#pragma once

#include <QDialog>

#include "client/mainwindow/frmPopup.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The check list of a pop-up list: a tick box per row, "OK", "Annulla", "Seleziona Tutti" and
// "Deseleziona Tutti". Draws and reports; the rows' rules are frmPopup's.
class frmPopupView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT

public:
    explicit frmPopupView(QWidget* parent = nullptr);
    // Shows `rows` and waits; true when confirmed with OK, and then `rows` holds the ticks.
    bool ListShow(QList<frmPopup::Row>& rows);
    // Ticks or unticks every row.
    void SelectAll(bool Tick);
    QListWidget& List() { return *lvwMenu_; }

protected:
    // The window stays for the session: its texts follow the reader's language.
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    static void turn(QListWidgetItem& item);
    QListWidget* lvwMenu_;
    QLabel* label_;
    QPushButton* cancel_;
    QPushButton* all_;
    QPushButton* none_;
    // The row the mouse button went down on, and its tick then.
    QListWidgetItem* pressedItem_ = nullptr;
    Qt::CheckState pressedState_ = Qt::Unchecked;
};
