#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/ui/widgets/HiddenOnAnswer.h"
#include "shell/AutoRunFrm.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The runner window: list, count-down and its two buttons over the AutoRunFrm logic. Esc
// presses "&Interrompi"; the window has no close box.
class AutoRunFrmView final : public HiddenOnAnswer<QDialog>, public AutoRunPort {
    Q_OBJECT
public:
    // `tickMs`: the count-down's step; a second but in tests.
    explicit AutoRunFrmView(QWidget* parent = nullptr, int tickMs = 1000);

    AutoRunFrm& Form() { return form_; }
    // Fills the list, shows the window modally and runs it; returns when the run is over.
    void Start(const QStringList& lines);

    void CounterShow(const QString& text) override;
    void CounterHide() override;
    void TimerStop() override;
    void LineSelect(qsizetype line, bool ticked) override;
    void AskCaptionSet(const QString& caption) override;
    void EventsPump() override;
    void Hide() override;

signals:
    // The run is about to begin: the window shows its list and count-down.
    void Shown();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void press(qint32 index);

    AutoRunFrm form_;
    QLabel* labCounter_ = nullptr;
    QListWidget* list1_ = nullptr;
    QPushButton* command1_[2] = {};
    QTimer* timer1_ = nullptr;
    bool asking_ = false;
};
