#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QToolBar;
class QTreeWidget;
class SetopsFrm;

// The set-operations window on the screen: the toolbar, the current set's two label lines and
// the list of stored sets ("Nome", "Descrizione", "Data", "Elementi"; several may be selected).
// The logic is SetopsFrm's.
class SetopsFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    SetopsFrmView(SetopsFrm& form, QWidget* parent = nullptr);
    ~SetopsFrmView() override;

    // SetopsFrm's view: shows a new window over `parent` modally until CLOSE or UNDO hides it.
    static bool ShowModal(SetopsFrm& form, QWidget* parent);
    // The picture of an image key of the window's toolbar and list.
    static QIcon Face(const QString& key);

protected:
    void reject() override;

private:
    void refresh();
    void takeSelection();
    void click(const QString& key);

    SetopsFrm& form_;
    QToolBar* toolbar_ = nullptr;
    QLabel* lblSetName_ = nullptr;
    QLabel* lblSetSize_ = nullptr;
    QTreeWidget* lvwSets_ = nullptr;
    bool filling_ = false;
};
