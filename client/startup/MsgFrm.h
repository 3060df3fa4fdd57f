#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "platform/ui/MessageDialog.h"

struct qlcGlobals;

// The program's own modal message and input box: the Windows button sets with Italian captions
// that the caller may replace, an icon or a picture, a default button, a time-out. This class
// holds what the window shows and answers its clicks and timer ticks; a view (MsgFrmView, a fake
// in tests) shows it. Answers follow the Windows numbering: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No.
class MsgFrm final {
public:
    // The optional arguments of MessageBox and InputBox.
    struct Arguments {
        qint32 Buttons = 0;  // style: button set (low four bits), icon (0x70), default (0x300)
        QString Title;       // "" keeps the design caption
        qint32 TimeOut = 0;  // milliseconds; 0 or less: none
        std::optional<MessageDialog::FontSpec> Font;
        QString Captions;  // button captions in button order, separated by "%%"
        QVariant Picture;  // a QImage or QPixmap shown where no icon is; MessageBox only
        bool Beep = false;
        std::optional<qint32> Alignment;  // of the message: 0 left, 1 right, 2 centre
        bool Password = false;            // InputBox only: the field shows "*"
    };

    struct Button {
        QString Caption;
        qint32 Value = 0;
    };

    // Where the controls sit, in twips (15 to a pixel).
    struct Layout {
        QSize Inner;  // the window's inner size
        QRect Picture;
        QRect Label;
        QRect Text;
        QList<QRect> Buttons;
    };

    // Shows the form modally and returns once it is hidden; true when it could not be shown, with
    // the error being handled raised (Err::Raise).
    using View = std::function<bool(MsgFrm& form)>;

    // `globals`, when given, gets the hook flags 3 while the box is up.
    explicit MsgFrm(View view, qlcGlobals* globals = nullptr);

    // The value of the pressed button, the time-out answer when the time-out closed the box
    // (KxRtxOle::Utility::TimeOutAnswer: never Yes), -1 when the box could not be shown.
    [[nodiscard]] qint32 MessageBox(const QString& prompt, const Arguments& arguments);
    [[nodiscard]] qint32 MessageBox(const QString& prompt);
    // As MessageBox, with a text field: `value` holds the initial text on entry and the field's
    // text on return, whichever button closed the box; unchanged on failure. The time-out
    // answers Cancel.
    [[nodiscard]] qint32 InputBox(const QString& prompt, QString& value,
                                  const Arguments& arguments);
    [[nodiscard]] qint32 InputBox(const QString& prompt, QString& value);

    // --- what the view shows; set up before the view is called ---------------------------------
    QString Caption;
    QString Prompt;
    qint32 Style = 0;
    qint32 Icon = 0;  // 16 error, 32 question, 48 warning, 64 information, 0 none
    bool PictureVisible = false;
    QVariant Picture;
    std::optional<MessageDialog::FontSpec> Font;
    qint32 Alignment = 0;
    bool TextVisible = false;  // the input field
    bool Password = false;
    QString Text;  // the field's text; the view writes back what was typed
    QList<Button> Buttons;
    qsizetype DefaultButton = 0;
    qsizetype CancelButton = -1;  // the button Escape presses; -1 none
    bool TimerActive = false;     // tick every second
    qint32 SecondsLeft = 0;
    qint32 ButtonValue = 0;

    // --- what the view reports ------------------------------------------------------------------
    // A click on button `index`; the view then hides the window.
    void Click(qsizetype index);
    // One second of the time-out; true when the window is to be hidden now.
    [[nodiscard]] bool Tick();
    // Width of the message, in twips, for measuring the height its wrapped text needs.
    [[nodiscard]] qint32 LabelWidth() const;
    // The controls' places once the message is `labelHeight` twips high: the window grows for a
    // long message, never shrinks, and the buttons stay centred on its bottom row.
    [[nodiscard]] Layout Arrange(qint32 labelHeight) const;

    static constexpr qint32 kTwipsPerPixel = 15;
    // The caption of the program's boxes, the product's name.
    [[nodiscard]] static QString DesignCaption();

private:
    [[nodiscard]] bool ShowMe(const QString& prompt, const Arguments& arguments,
                              const std::optional<QString>& initialText);
    [[nodiscard]] static QString ButtonCaption(const QString& defaultCaption, qint32 position,
                                               const QString& captions);
    void Unload();

    View view_;
    qlcGlobals* globals_;
    bool input_ = false;
};
