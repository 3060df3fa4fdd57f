#pragma once

#include <QDialog>
#include <QList>
#include <QTimer>

#include "client/startup/MsgFrm.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The window of MsgFrm: fixed size, no close box, centred on the screen, shown modally. Controls
// sit where MsgFrm::Arrange puts them, at 15 twips a pixel.
class MsgFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT

public:
    // `tickMs` is the time-out's second; tests shorten it.
    explicit MsgFrmView(MsgFrm& form, int tickMs = 1000, QWidget* parent = nullptr);

    // MsgFrm's view: shows `form` modally until a button or the time-out hides it; true, with the
    // error raised, when there is no window system to show it on.
    [[nodiscard]] static bool Show(MsgFrm& form, int tickMs = 1000);

    QLineEdit* TextField() const { return text_; }
    const QList<QPushButton*>& ButtonWidgets() const { return buttons_; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Press(qsizetype index);
    void Tick();

    MsgFrm& form_;
    QLabel* picture_ = nullptr;
    QLabel* label_ = nullptr;
    QLineEdit* text_ = nullptr;
    QList<QPushButton*> buttons_;
    QTimer timer_;
};
