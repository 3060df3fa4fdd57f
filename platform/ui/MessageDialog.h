#pragma once

#include <QString>
#include <functional>
#include <memory>

// The message dialog component: one object per box, set up through its members and shown once.
// Styles and answers follow the Windows message box: the style adds a button set (0 OK, 1 OK and
// Cancel, 2 Abort, Retry and Ignore, 3 Yes, No and Cancel, 4 Yes and No, 5 Retry and Cancel), an
// icon (16 error, 32 question, 48 warning, 64 information) and a default button (256 second, 512
// third); answers are 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
//
// The logic lives here; views (the Qt Widgets one, fakes in tests) only implement Exec.
class MessageDialog {
public:
    // Option bits.
    static constexpr qint32 kOptionModal = 2;     // modal to the whole application
    static constexpr qint32 kOptionTimeOut = 8;   // TimeOut closes the box
    static constexpr qint32 kOptionCentred = 64;  // centred on the screen

    // What Exec answers when the time-out closed the box.
    static constexpr qint32 kTimedOut = 0;

    // A font description; an empty Name and a Size of 0 leave the view's own font.
    struct FontSpec {
        QString Name;
        double Size = 0;
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
    };

    enum class Kind { Message, Input };

    virtual ~MessageDialog();

    QString Message;
    qint32 Style = 0;
    QString Title;
    qint32 TimeOut = 0;    // milliseconds; applies with kOptionTimeOut
    qint32 Alignment = 0;  // of the message: 0 left, 1 right, 2 centre
    FontSpec Font;
    qint32 Options = 0;
    QString Text;          // the input box's text: the default on entry, the entered text after
    QString PasswordChar;  // not empty: the input box masks what is typed

    // Shows the message box; the pressed button, or -1 when it cannot be shown (recorded as the
    // pending error). A box closed by its time-out answers KxRtxOle::Utility::TimeOutAnswer.
    [[nodiscard]] qint32 Show();
    // Shows the input box; 1 OK, 2 Cancel, -1 when it cannot be shown. Text then holds the field's
    // text, also after Cancel. A box closed by its time-out answers Cancel.
    [[nodiscard]] qint32 ShowInput();

    // True when the time-out is to close the box.
    bool TimeOutActive() const { return TimeOut > 0 && (Options & kOptionTimeOut) != 0; }

protected:
    // Shows the box and waits: the pressed button, kTimedOut when the time-out closed it, -1 when
    // it could not be shown. An input box leaves the field's text in Text.
    virtual qint32 Exec(Kind kind) = 0;
};

// Makes one new dialog for each box.
using MessageDialogFactory = std::function<std::unique_ptr<MessageDialog>()>;
