/*
 * Declares a dialog that is both the Qt window and the port its own logic calls, so the two live
 * and die together.
 */
#pragma once

#include <QDialog>

#include "client/navigation/HistoryFrm.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QListWidget;

// The dialog "Cronologia" on Qt Widgets; the logic is HistoryFrm's.
class HistoryFrmView final : public HiddenOnAnswer<QDialog>, public HistoryFrmPort {
    Q_OBJECT

public:
    explicit HistoryFrmView(QWidget* parent = nullptr);

    HistoryFrm& Logic() { return logic_; }
    QListWidget& List1() { return *list_; }

    // HistoryFrmPort.
    void Clear() override;
    void AddItem(const QString& text, qint32 itemData) override;
    qint32 ListCount() const override;
    void SetListIndex(qint32 index) override;
    qint32 ListIndex() const override;
    qint32 ItemData(qint32 index) const override;
    void ShowModal() override;
    void Hide() override;
    void Beep() override;

protected:
    // Escape and the close box cancel.
    void reject() override;

private:
    // Constructed before `list_` because of the declaration order: its constructor receives this
    // port while the list pointer is still unset, and must not call the list methods.
    HistoryFrm logic_;
    QListWidget* list_;
};
