#include "client/mainwindow/ToolsFrm.h"

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleIdle.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"

namespace {

const QString kCloseWin = QStringLiteral("CLOSEWIN");
// The lookup has recorded why; the handler adds its own name.
constexpr qint32 kToolsPassThrough = 4;

// The handler's flag, set while it runs and cleared however it ends.
class Busy final {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

}  // namespace

void ToolsFrm::tlbrOther_ButtonClick(const QString& Key, qint32 Position) {
    const ToolbarModel::Button* button = main_.tlbrOther.Clicked(Key, Position);
    // A tool switched off cannot be clicked: a click that reaches it anyway (queued before the
    // tool was switched off) chooses nothing and leaves the window up.
    if (button != nullptr && !button->Enabled)
        return;
    choose(Key, button);
}

void ToolsFrm::choose(const QString& Key, const ToolbarModel::Button* button) {
    if (Key.compare(kCloseWin, Qt::CaseInsensitive) == 0 || button == nullptr)
        Tag.clear();
    else
        Tag = button->Key + QLatin1Char('=') + button->Tag;
    if (Hide)
        Hide();
}

bool ToolsFrm::Form_QueryUnload(qint32 UnloadMode) {
    if (UnloadMode != 0)
        return false;
    Tag.clear();
    if (Hide)
        Hide();
    return true;
}

void ToolsFrm::ShutDown() {
    // The idle time-out closes the window even when its CLOSEWIN button is switched off.
    if (main_.tlbrOther.HasKey(kCloseWin))
        choose(kCloseWin, main_.tlbrOther.Clicked(kCloseWin, 0));
}

void ToolsFrm::Form_KeyPress(qint32& KeyAscii) {
    if (inKeyPress_)
        return;
    qlcModule::IdleTimerReset(main_.Idle());
    const Busy busy(inKeyPress_);
    QString cmd;
    QString arg;
    if (main_.ToolbarKeyPress(KeyAscii, cmd, arg) != 0) {
        DvRtxExtra::ErrorRecord(QStringLiteral("ToolsFrm.Form_KeyPress"), kToolsPassThrough);
        (void)qlcModule::DispError(main_.Globals(), {}, RunTime::BoxExclamation);
        return;
    }
    // The key's own button, though others share its command.
    const qint32 position = cmd.isEmpty() ? 0 : main_.OtherShortcut(false, KeyAscii, 0);
    if (position > 0) {
        KeyAscii = 0;
        tlbrOther_ButtonClick(cmd, position);
    }
}

void ToolsFrm::Form_KeyDown(qint32& KeyCode, qint32 Shift) {
    if (inKeyDown_)
        return;
    qlcModule::IdleTimerReset(main_.Idle());
    const Busy busy(inKeyDown_);
    QString cmd;
    QString arg;
    if (main_.ToolbarKeyDown(KeyCode, Shift, cmd, arg) != 0) {
        DvRtxExtra::ErrorRecord(QStringLiteral("ToolsFrm.Form_KeyDown"), kToolsPassThrough);
        (void)qlcModule::DispError(main_.Globals(), {}, RunTime::BoxExclamation);
        return;
    }
    // The key's own button, though others share its command.
    const qint32 position = cmd.isEmpty() ? 0 : main_.OtherShortcut(true, KeyCode, Shift);
    if (position > 0) {
        KeyCode = 0;
        tlbrOther_ButtonClick(cmd, position);
    }
}
