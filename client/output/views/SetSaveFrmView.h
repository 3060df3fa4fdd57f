#pragma once

#include <QDialog>
#include <optional>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLineEdit;
class SetSaveFrm;

// The set name dialog on the screen: "Nome:" with its box and "S&foglia", "Descrizione:" with
// its box, "&OK" (default) and "&Annulla" (Esc). The logic is SetSaveFrm's.
class SetSaveFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    SetSaveFrmView(SetSaveFrm& form, QWidget* parent = nullptr);

    // SetSaveFrm's view: shows a new dialog modally until a button hides it.
    static bool ShowModal(SetSaveFrm& form, QWidget* parent);
    // SetSaveFrm's file dialog, kept to `folder` and speaking `language`.
    static std::optional<QString> ChooseFile(QWidget* parent, const QString& title, bool read,
                                             const QString& filter, const QString& folder,
                                             const QString& language);

protected:
    void reject() override;

private:
    void click(qint32 index);
    void takeTexts();

    SetSaveFrm& form_;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtDesc_ = nullptr;
};
