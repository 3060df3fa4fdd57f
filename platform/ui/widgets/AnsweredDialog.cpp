#include "platform/ui/widgets/AnsweredDialog.h"

#include "platform/rtx/WaitScope.h"
#include "platform/ui/widgets/ActiveWindowBack.h"
#include "platform/ui/widgets/DialogListKeys.h"
#include "platform/ui/widgets/InputAfterAnswer.h"

namespace AnsweredDialog::Detail {

int Run(QDialog& dialog, std::unique_ptr<QDialog>* owner, const std::function<void()>& read) {
    const KxRtxOle::WaitScope waiting;
    const ActiveWindowBack activeBack(dialog.parentWidget());
    // Handed the dialog, when it is this call's, once the answer is read.
    const std::unique_ptr<InputAfterAnswer> after =
        owner != nullptr ? std::make_unique<InputAfterAnswer>(*owner)
                         : std::make_unique<InputAfterAnswer>(dialog);
    DialogListKeys::Take(dialog);
    const int result = dialog.exec();
    // The answer is the one the reader gave: read before the wait for the keyboard, whose loop
    // runs what else is due (a time-out among them).
    if (read)
        read();
    after->KeyboardBack();
    return result;
}

}  // namespace AnsweredDialog::Detail
