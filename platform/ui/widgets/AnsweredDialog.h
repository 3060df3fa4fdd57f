#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/ui/widgets/HiddenOnAnswer.h"

// The one way the programs run a dialog modal. Its loop is marked as a wait (whatever a click in
// it would free waits for its end), the window that was active is active again once it has gone,
// and what the reader types right behind the answer goes where the reader meant it: the dialog,
// a HiddenOnAnswer, keeps its window to take the keys the display sent it after the answer, and
// an InputAfterAnswer hands them on, with the clicks, once the caller has taken the answer. The
// dialog's lists take their keys as DialogListKeys says. Returns the dialog's result.
namespace AnsweredDialog {

namespace Detail {

template <typename Box>
std::true_type HidesOnAnswer(const HiddenOnAnswer<Box>*);
std::false_type HidesOnAnswer(const void*);

int Run(QDialog& dialog, std::unique_ptr<QDialog>* owner, const std::function<void()>& read);

}  // namespace Detail

// A dialog its caller keeps (a member, a view shown again), read by the caller after the return.
template <typename Box>
int Exec(HiddenOnAnswer<Box>& dialog) {
    return Detail::Run(dialog, nullptr, {});
}

// A dialog of its own: `read` takes the answer from it, then it is handed on, and stays a
// while, hidden, to pass on the keys still on their way to its window.
template <typename Dialog>
int Exec(std::unique_ptr<Dialog> dialog,
         const std::type_identity_t<std::function<void(Dialog&)>>& read = {}) {
    static_assert(decltype(Detail::HidesOnAnswer(std::declval<Dialog*>()))::value,
                  "a dialog run here hides on its answer");
    Dialog& typed = *dialog;
    std::unique_ptr<QDialog> owner = std::move(dialog);
    return Detail::Run(typed, &owner, [&read, &typed] {
        if (read)
            read(typed);
    });
}

}  // namespace AnsweredDialog
