#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class MainFrm;
class QToolBar;
class ToolsFrm;

// The tools window " ": a tool window without minimise and maximise buttons holding the toolbar
// tlbrOther, one wide button a line. The logic is ToolsFrm's; the buttons are those of MainFrm's
// tlbrOther. It stays loaded between uses and is only hidden.
class ToolsFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    ToolsFrmView(MainFrm& main, QWidget* parent);

    // Draws tlbrOther from the logic's toolbar with the wide faces.
    void Redraw(const QHash<QString, QImage>& faces, const QHash<QString, QString>& names,
                const QHash<QString, QImage>& sharp = {});
    // Fits the window to its buttons (two button heights more than they take, never lower
    // than it was) and shows it modally until a tool is chosen or it is closed.
    void ShowModal();
    QToolBar& Toolbar() { return *tlbrOther_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The close box chooses nothing and only hides the window.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainFrm& main_;
    ToolsFrm& form_;
    QToolBar* tlbrOther_;
};
