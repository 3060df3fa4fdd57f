#pragma once

#include <QDialog>

#include "client/output/PrintFrmPort.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPrinter;
class QPushButton;

// The print wizard's window ("Stampa"): the step's picture and question, the list of check
// boxes or the file-name box, two side buttons, the summary box, Back and the two answers. It
// draws what the logic (PrintFrm) sets and reports the buttons to it.
class PrintFrmView final : public HiddenOnAnswer<QDialog>, public PrintFrmPort {
    Q_OBJECT

public:
    // `printer`: the printer set-up that the printer button edits (none: a set-up of its own).
    explicit PrintFrmView(QWidget* parent = nullptr, QPrinter* printer = nullptr);

    void SetLogic(PrintFrm* logic) override { logic_ = logic; }
    void SetPicture(qint32 resource, qint32 number) override;
    void SetMessage(const QString& text) override;
    void ListClear() override;
    void ListAdd(const QString& text, qint32 data) override;
    qint32 ListCount() const override;
    bool ListChecked(qint32 index) const override;
    void ListSetChecked(qint32 index, bool checked) override;
    qint32 ListData(qint32 index) const override;
    void SetListShown(bool shown) override;
    void SetText(const QString& text) override;
    QString Text() const override;
    void SetTextShown(bool shown) override;
    void SetSideButton(qint32 index, const QString& tag) override;
    void SetBackCaption(const QString& caption) override;
    void SetAnswer(qint32 index, const QString& caption, bool shown) override;
    void SetDefaultButton(DefaultButton button) override;
    void SetInfo(const QString& text, bool shown) override;
    void Beep() override;
    void Exec() override;
    void Hide() override;
    void Unload() override;
    [[nodiscard]] bool SaveDialog(QString& file, const QStringList& folders,
                                  const QString& language) override;
    [[nodiscard]] bool PrinterDialog() override;
    [[nodiscard]] bool FontDialog(ExportFont& font) override;

    // The step picture of a resource number: a 32 x 64 drawing of its own per step.
    static QPixmap StepPicture(qint32 resource, qint32 number);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ItemChanged(QListWidgetItem* item);
    // The list as tall as its entries, as far as the buttons leave room.
    void FitList();
    // The focus on the control that answers the step shown.
    void FocusStep();

    PrintFrm* logic_ = nullptr;
    QPrinter* printer_;
    QLabel* image_;
    QLabel* message_;
    QListWidget* list_;
    QLineEdit* text_;
    QPushButton* side_[2];
    QLabel* info_;
    QPushButton* back_;
    QPushButton* answer_[2];
    DefaultButton default_ = DefaultButton::Answer1;
    bool running_ = false;
    bool checking_ = false;
};
