#pragma once

#include <QDialog>

#include "client/mainwindow/FormatFrm.h"

class QPushButton;
class QVBoxLayout;

// The format chooser's window: a column of push buttons as wide as the dialog, one per entry,
// and "<Esc = Annulla>" below them. A click or the digit of an entry's tag chooses it; Esc, the
// cancel button and the close box choose nothing. Loaded once and reused; each show rebuilds
// the buttons from the list given.
class FormatFrmView final : public QDialog {
public:
    explicit FormatFrmView(QWidget* parent);

    // Shows `EntryList` modally; the position chosen, or 0 (also for a list it cannot read).
    qint32 ShowFormat(const QString& EntryList);
    // Closes an open chooser as cancelled.
    void ShutDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(qint32 position);

    FormatFrm logic_;
    QVBoxLayout* options_ = nullptr;
    QList<QPushButton*> buttons_;
    qint32 chosen_ = 0;
    bool listReady_ = false;
};
