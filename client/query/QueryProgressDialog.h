#pragma once

#include <QString>
#include <functional>
#include <memory>

// The progress dialog that stays up while a search runs: a message, an animation, one button
// that stops the search. It does not block: the search goes on and polls Cancelled between its
// steps. The members mirror the message dialog component's; views (the Qt Widgets one, fakes
// in tests) implement the three calls.
class QueryProgressDialog {
public:
    virtual ~QueryProgressDialog() = default;

    QString Message;
    qint32 Style = 0;
    QString Title;
    QString Buttons;  // the caption of the one button
    QString AviFile;  // the animation played while the dialog is up; "" = none
    qint32 Options = 0;

    // Shows the dialog without waiting; true when it cannot be shown (recorded as the pending
    // error).
    [[nodiscard]] virtual bool Show() = 0;
    // Lets the window events run (so the button can be pressed) and tells whether it was.
    [[nodiscard]] virtual bool Cancelled() = 0;
    virtual void Close() = 0;
    // The progress of a long operation, from `Low` to `High`; a dialog without a bar ignores it.
    virtual void SetRange(qint32 Low, qint32 High) {
        (void)Low;
        (void)High;
    }
    virtual void SetValue(qint32 Value) { (void)Value; }
};

// Makes one new dialog for each search.
using QueryProgressFactory = std::function<std::unique_ptr<QueryProgressDialog>()>;
