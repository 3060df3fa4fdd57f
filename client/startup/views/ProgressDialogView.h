#pragma once

#include <QDialog>

class AviPlayer;
class QLabel;
class QProgressBar;
class QPushButton;

// The progress dialog of long operations (searches, printing, export): a message, one of the
// animations of the temp folder and one button that stops the operation. It does not block: the
// operation runs on and asks Cancelled between its steps.
class ProgressDialogView final : public QDialog {
    Q_OBJECT

public:
    explicit ProgressDialogView(QWidget* parent = nullptr);

    // Sets the texts and the animation file; an animation that cannot be read leaves the
    // dialog without one.
    void Prepare(const QString& title, const QString& message, const QString& button,
                 const QString& aviFile);
    // Shows the dialog and starts the animation.
    void Start();
    bool Cancelled() const { return cancelled_; }
    // The progress bar from `low` to `high`, shown once a range is set; hidden without one.
    void SetRange(qint32 low, qint32 high);
    void SetValue(qint32 value);
    AviPlayer& Animation() { return *animation_; }

protected:
    void reject() override;

private:
    AviPlayer* animation_;
    QLabel* message_;
    QProgressBar* bar_;
    QPushButton* button_;
    bool cancelled_ = false;
};
