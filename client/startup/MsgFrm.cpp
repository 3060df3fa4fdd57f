/*
 * Turns a prompt and its optional arguments into the state of a modal box, lets a view show that
 * state, and returns the value of the button that ended it. The message and input entry points
 * both go through ShowMe, which fills the fields and calls the view. While the box is up, the view
 * asks here for the controls' places and reports clicks and timer ticks, which set ButtonValue.
 * The answer has to be read before Unload, which clears the fields for the next box.
 */
#include "client/startup/MsgFrm.h"

#include <QCoreApplication>
#include <optional>
#include <utility>

#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"

namespace {

// Design sizes, in twips.
constexpr qint32 kInnerWidth = 5715;
constexpr qint32 kInnerHeight = 1650;
constexpr qint32 kEdge = 90;  // left of the picture, and the gap between buttons
constexpr qint32 kTop = 120;
constexpr qint32 kPictureSize = 480;
constexpr qint32 kLabelLeft = 690;
constexpr qint32 kLabelWidth = 5025;
constexpr qint32 kTextWidth = 4935;
constexpr qint32 kTextHeight = 285;
constexpr qint32 kButtonWidth = 1065;
constexpr qint32 kButtonHeight = 435;

struct ButtonDef {
    const char* caption;
    qint32 value;
};

// The Windows button sets. A set above 5 shows the first: a box must always offer a way out.
QList<ButtonDef> ButtonSet(qint32 style) {
    // The set is the low four bits: style 36 (0x24) gives set 4, Sì and No, and its 0x20 is left
    // to IconOf.
    switch (style & 0x0F) {
        case 1:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "OK"), 1},
                    {QT_TRANSLATE_NOOP("MsgFrm", "Annulla"), 2}};
        case 2:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "Termina"), 3},
                    {QT_TRANSLATE_NOOP("MsgFrm", "Riprova"), 4},
                    {QT_TRANSLATE_NOOP("MsgFrm", "Ignora"), 5}};
        case 3:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "Sì"), 6},
                    {QT_TRANSLATE_NOOP("MsgFrm", "No"), 7},
                    {QT_TRANSLATE_NOOP("MsgFrm", "Annulla"), 2}};
        case 4:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "Sì"), 6}, {QT_TRANSLATE_NOOP("MsgFrm", "No"), 7}};
        case 5:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "Riprova"), 4},
                    {QT_TRANSLATE_NOOP("MsgFrm", "Annulla"), 2}};
        default:
            return {{QT_TRANSLATE_NOOP("MsgFrm", "OK"), 1}};
    }
}

// The three icon bits can also hold 80, 96 or 112, which name no icon; those give 0, so that the
// caller's picture can show instead.
qint32 IconOf(qint32 style) {
    const qint32 icon = style & 0x70;
    return (icon == 16 || icon == 32 || icon == 48 || icon == 64) ? icon : 0;
}

}  // namespace

// Unload gives the fields their idle values, among them the design caption, which ShowMe keeps
// when no title is passed.
MsgFrm::MsgFrm(View view, qlcGlobals* globals) : view_(std::move(view)), globals_(globals) {
    Unload();
}

qint32 MsgFrm::MessageBox(const QString& prompt, const Arguments& arguments) {
    input_ = false;
    qint32 result = -1;
    if (ShowMe(prompt, arguments, std::nullopt))
        DvRtxExtra::ErrorRecord(QStringLiteral("MsgBox.MessageBox"), 4);
    else
        result = ButtonValue;
    // Comes after ButtonValue has been copied to the result, because it sets that field back to 0.
    Unload();
    return result;
}

qint32 MsgFrm::MessageBox(const QString& prompt) {
    return MessageBox(prompt, Arguments());
}

qint32 MsgFrm::InputBox(const QString& prompt, QString& value) {
    return InputBox(prompt, value, Arguments());
}

qint32 MsgFrm::InputBox(const QString& prompt, QString& value, const Arguments& arguments) {
    input_ = true;
    // Only the picture is dropped; an icon asked for in Buttons still shows beside the field.
    Arguments withoutPicture = arguments;
    withoutPicture.Picture = QVariant();
    qint32 result = -1;
    if (ShowMe(prompt, withoutPicture, value)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MsgBox.InputBox"), 4);
    } else {
        // Done for Annulla and the time-out too, so the caller has to look at the result before
        // using the text.
        value = Text;
        result = ButtonValue;
    }
    Unload();
    return result;
}

bool MsgFrm::ShowMe(const QString& prompt, const Arguments& arguments,
                    const std::optional<QString>& initialText) {
    if (!arguments.Title.isEmpty())
        Caption = arguments.Title;
    Style = arguments.Buttons;
    if (arguments.Beep)
        KxRtxOle::Utility::MessageBeep(Style & 0x70);

    Icon = IconOf(Style);
    // An icon wins over the caller's picture, since both share one place in the window.
    Picture = Icon != 0 ? QVariant() : arguments.Picture;
    PictureVisible = Icon != 0 || !Picture.isNull();
    Font = arguments.Font;
    if (arguments.Alignment)
        Alignment = *arguments.Alignment;
    Prompt = prompt;

    TextVisible = input_;
    Password = input_ && arguments.Password;
    if (initialText)
        Text = *initialText;

    Buttons.clear();
    const QList<ButtonDef> set = ButtonSet(Style);
    for (qsizetype i = 0; i < set.size(); ++i) {
        const QString caption = QCoreApplication::translate("MsgFrm", set[i].caption);
        Buttons.append(
            {ButtonCaption(caption, static_cast<qint32>(i + 1), arguments.Captions), set[i].value});
    }
    // The index counts from 0. Bit 256 is tested first, so 768 (both bits) picks the second
    // button; 512 on a two-button box stays on the first.
    DefaultButton = 0;
    if (Buttons.size() > 1) {
        if ((Style & 256) != 0)
            DefaultButton = 1;
        else if ((Style & 512) != 0 && Buttons.size() == 3)
            DefaultButton = 2;
    }
    CancelButton = (Style & 0x0F) == 1 ? 1 : -1;

    // Whole seconds only: 2500 ms gives 2. Anything from 1 to 999 gives 0, which the first Tick
    // takes to -1, so such a box still lasts one tick.
    if (arguments.TimeOut > 0) {
        SecondsLeft = arguments.TimeOut / 1000;
        TimerActive = true;
    }

    // Starts as true so that a form without a view counts as failed.
    bool failed = true;
    {
        // Optional, because the hook flags are set only when globals were given. The block ends
        // the scope before a failure is reported below.
        std::optional<qlcModule::HookFlagsScope> hook;
        if (globals_ != nullptr)
            hook.emplace(*globals_, 3);
        if (view_)
            failed = view_(*this);
        else
            Err::Raise(5, QStringLiteral("MsgBox.ShowMe"),
                       QCoreApplication::translate("MsgFrm", "Nessuna finestra da mostrare"));
    }
    TimerActive = false;
    // The report uses the platform's message box and not view_, which has just failed or is
    // absent. The calling entry point then adds its own record and answers -1.
    if (failed) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MsgBox.ShowMe"));
        (void)KxRtxOle::Utility::MessageBox();
    }
    return failed;
}

// Positions count from 1: with "Salva%%Esci" the first button reads Salva and the second Esci. An
// empty entry keeps the default caption.
QString MsgFrm::ButtonCaption(const QString& defaultCaption, qint32 position,
                              const QString& captions) {
    if (captions.isEmpty())
        return defaultCaption;
    const QString entry = KxRtxOle::Utility::Token(captions, position, QStringLiteral("%%"));
    return entry.isEmpty() ? defaultCaption : entry;
}

QString MsgFrm::DesignCaption() {
    return QStringLiteral("Sorbela");
}

// Resets what one box leaves behind, so no title, text or answer reaches the next. input_ is not
// touched; each entry point sets it before ShowMe.
void MsgFrm::Unload() {
    Caption = DesignCaption();
    Prompt.clear();
    Style = 0;
    Icon = 0;
    PictureVisible = false;
    Picture = QVariant();
    Font.reset();
    Alignment = 0;
    TextVisible = false;
    Password = false;
    Text.clear();
    Buttons.clear();
    DefaultButton = 0;
    CancelButton = -1;
    TimerActive = false;
    SecondsLeft = 0;
    ButtonValue = 0;
}

// An index outside the row leaves both the answer and the countdown as they were. A valid one
// stops the countdown, so a late Tick cannot replace the reader's answer.
void MsgFrm::Click(qsizetype index) {
    if (index < 0 || index >= Buttons.size())
        return;
    ButtonValue = Buttons[index].Value;
    TimerActive = false;
}

// A time-out of 3000 ms starts at 3: two ticks return false and the third sets the answer and
// returns true.
bool MsgFrm::Tick() {
    if (!TimerActive)
        return false;
    --SecondsLeft;
    if (SecondsLeft > 0)
        return false;
    TimerActive = false;
    if (input_) {
        ButtonValue = 2;
    } else {
        // The answer of the buttons shown, with the default the box actually took.
        const qint32 set = Buttons.size() == 1 ? 0 : (Style & 0x0F);
        // The default's index goes back to its style bits: 1 becomes 256 and 2 becomes 512. Sì/No
        // with the second button as default thus passes 4 | 256 = 260.
        ButtonValue =
            KxRtxOle::Utility::TimeOutAnswer(set | (static_cast<qint32>(DefaultButton) << 8));
    }
    return true;
}

// Without a picture the message gets 5715 - 180 = 5535 twips. Arrange uses this same width, so a
// height measured with it fits the label.
qint32 MsgFrm::LabelWidth() const {
    return PictureVisible ? kLabelWidth : kInnerWidth - 2 * kEdge;
}

// Space for the input field is kept even when it is hidden, so the height needed is labelHeight +
// 1200. A label of 240 fits the design height of 1650; one of 900 makes the window 2100 high, with
// the buttons at 1545.
MsgFrm::Layout MsgFrm::Arrange(qint32 labelHeight) const {
    Layout layout;
    layout.Inner = QSize(kInnerWidth, kInnerHeight);
    layout.Picture = QRect(kEdge, kTop, kPictureSize, kPictureSize);
    layout.Label = QRect(PictureVisible ? kLabelLeft : kEdge, kTop, LabelWidth(), labelHeight);
    const qint32 textTop = 2 * kTop + labelHeight;
    layout.Text = QRect(kLabelLeft, textTop, kTextWidth, kTextHeight);
    const qint32 rowTop = textTop + kTextHeight + kTop;
    const qint32 needed = rowTop + kButtonHeight + kTop;
    if (layout.Inner.height() < needed)
        layout.Inner.setHeight(needed);
    const qint32 buttonTop = layout.Inner.height() - (kButtonHeight + kTop);
    const auto n = static_cast<qint32>(Buttons.size());
    // There is one gap fewer than there are buttons: two take 2 * 1065 + 90 = 2220 twips, and the
    // row starts at (5715 - 2220) / 2 = 1747.
    const qint32 rowWidth = n * kButtonWidth + (n - 1) * kEdge;
    qint32 left = (layout.Inner.width() - rowWidth) / 2;
    for (qint32 i = 0; i < n; ++i) {
        layout.Buttons.append(QRect(left, buttonTop, kButtonWidth, kButtonHeight));
        left += kButtonWidth + kEdge;
    }
    return layout;
}
