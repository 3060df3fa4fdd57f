// The toolbars and the pop-up menu of the views' button sets, their faces, the keyboard
// shortcuts and the tools window.
#include <QHash>

#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/ButtonTag.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/WinKeyMap.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/Registry.h"

namespace {

// The recorder passes on what a step it called has recorded, adding the caller's name.
constexpr qint32 kToolbarPassThrough = 4;
// OtherDisp sets this hook flag just before the tools window is shown and puts 0 back as soon as
// it returns, whether or not the window failed.
constexpr qint32 kToolbarHookPassAll = 2;
// Toolbar button styles: those that carry a key, a tag and a tool tip.
constexpr qint32 kStyleDefault = 0;
constexpr qint32 kStyleCheck = 1;
// The button with this code stays on the main toolbar itself; the buttons that follow it in the
// set go to tlbrOther, the tools window's toolbar. The three walks over a set (build, refresh,
// tool tips) must all switch at this same button.
const QString kOther = QStringLiteral("OTHER");

// Buttons of other styles still take a place on the toolbar but get no tag, tool tip or shortcut
// entry, so code that matches buttons to tips or shortcuts has to skip them.
bool Keyed(qint32 style) {
    return style == kStyleDefault || style == kStyleCheck;
}

// Only the first character counts, so "-" and "-2" are both separators, and neither is looked up
// among the definitions.
bool Separator(const QString& code) {
    return code.startsWith(QLatin1Char('-'));
}

bool IsOther(const QString& code) {
    return code.compare(kOther, Qt::CaseInsensitive) == 0;
}

// The definition `key` of the database; null with error 20016 raised under `source`.
const KxRegSvr::ButtonDef* Definition(const KxRegSvr::Registry& registry,
                                      const KxRegSvr::Database& database, const QString& key,
                                      const QString& source) {
    // A missing key and an entry that holds no definition are treated alike. The pointer returned
    // is borrowed from the database's collection, so callers use it at once and do not keep it.
    const auto* item = database.Buttons.Find(key);
    if (item == nullptr || *item == nullptr) {
        Err::Raise(kErrUndefined, source, registry.MessageText(kErrUndefined, key));
        return nullptr;
    }
    return item->get();
}

// The four characters that stand for a key in the shortcut table.
QString KeyCode(bool Char, qint32 Key, qint32 Shift) {
    // Position 0 stays NUL, position 1 tells a typed character from a key press. Key 112 without
    // shift gives 0, 0, 112, 0; the character 65 gives 0, 1, 65, 0. Since codes contain NULs
    // themselves, a reader of the table must skip four characters before it looks for the NUL that
    // ends an entry.
    QString code(4, QChar(0));
    code[1] = QChar(Char ? 1 : 0);
    code[2] = QChar(static_cast<char16_t>(Key));
    code[3] = QChar(static_cast<char16_t>(Shift));
    return code;
}

// The two toolbars a button set fills are drawn again.
void Redraw(MainFrmPort& window, const ToolbarModel& main, const ToolbarModel& other) {
    window.ToolbarChanged(MainFrmPort::Toolbar::Main, main);
    window.ToolbarChanged(MainFrmPort::Toolbar::Other, other);
}

}  // namespace

// The default for a window without a tools form: with the tag cleared and no failure reported,
// OtherDisp takes it that nothing was chosen and runs no command.
bool MainFrmPort::ToolsShow(ToolsFrm& form) {
    form.Tag.clear();
    return false;
}

ToolbarModel& MainFrm::ToolbarOf(MainFrmPort::Toolbar toolbar) {
    switch (toolbar) {
        case MainFrmPort::Toolbar::Other:
            return tlbrOther;
        case MainFrmPort::Toolbar::Tips:
            return tlbrTips;
        case MainFrmPort::Toolbar::Main:
            break;
    }
    return tlbrMain;
}

// The window is told first in every case. Its own result is returned only when the model has no
// button of that key; once the model holds the key, the result is 0 whatever the window answered.
qint32 MainFrm::EnableButtonLow(MainFrmPort::Toolbar toolbar, const QString& key, bool enabled) {
    ToolbarModel& model = ToolbarOf(toolbar);
    // The window draws the state; buttons the logic does not keep are the window's own.
    const qint32 drawn = window_.EnableButtonLow(toolbar, key, enabled);
    if (model.Find(key) == nullptr)
        return drawn;
    // Every button of the command: one left pressable would run it still.
    for (qint32 nth = 0; ToolbarModel::Button* button = model.Find(key, nth); ++nth)
        button->Enabled = enabled;
    return 0;
}

// --- Faces -----------------------------------------------------------------------------------

bool MainFrm::LoadBitmaps() {
    const QString source = NavigationErrors::MainFrmSource("LoadBitmaps");
    for (auto toolbar :
         {MainFrmPort::Toolbar::Main, MainFrmPort::Toolbar::Tips, MainFrmPort::Toolbar::Other}) {
        // The toolbars let go of their images and are redrawn before the window loads new faces.
        // If a later step fails they stay without images, and faceKeys_ and facesDrawn_ agree with
        // that.
        ToolbarOf(toolbar).SetImages(ToolbarModel::Images::None, nullptr);
        window_.ToolbarChanged(toolbar, ToolbarOf(toolbar));
    }
    faceKeys_.clear();
    facesDrawn_ = false;
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    KxRegSvr::Registry* registry = globals_.Registry;
    if (window_.LoadBitmaps(*database, registry->User().LanguageCode)) {
        DvRtxExtra::ErrorRecord(source, kToolbarPassThrough);
        return true;
    }
    // Keys are stored case-folded, so whoever looks a face up in this set must fold the key as
    // well. The collection counts from 1.
    for (qint32 i = 1; i <= database->Buttons.Count(); ++i)
        faceKeys_.insert((*database->Buttons.Item(i))->Key.toCaseFolded());
    // Set only after every key is in: LoadMainSet and LoadTipsButtons hand faceKeys_ to the
    // toolbars only when this is true, and a null pointer otherwise.
    facesDrawn_ = true;
    return false;
}

// --- Button sets -----------------------------------------------------------------------------

bool MainFrm::LoadPopup(const KxRegSvr::Database& database, const QString& language,
                        const KxRegSvr::PopupSet& PopupSet) {
    const QString source = NavigationErrors::MainFrmSource("LoadButtons");
    KxRegSvr::Registry& registry = *globals_.Registry;
    // Every entry is checked before the menu changes: a bad one leaves the menu as it was.
    QList<PopupEntry> entries;
    // Builds the new entries in a local list. An unknown code or a tag that cannot be made returns
    // from here with O_POPUP and PopupBuilt untouched; LoadButtons then records the error.
    for (qint32 i = 1; i <= PopupSet.Count(); ++i) {
        const QString text = (*PopupSet.Item(i))->Text;
        PopupEntry entry;
        if (Separator(text)) {
            entry.Caption = QStringLiteral("-");
        } else {
            const KxRegSvr::ButtonDef* def = Definition(registry, database, text, source);
            if (def == nullptr)
                return true;
            if (ButtonTag::SetTagData(entry.Tag, def->Code, def->Argument, def->KbEnabled ? 1 : 0))
                return true;
            entry.Caption = registry.LocalizedText(def->Captions, language);
            // The caption ends where "%%" begins: "Print%%Prints this page" becomes "Print". A
            // text without the mark is kept whole.
            const qsizetype hint = entry.Caption.indexOf(QStringLiteral("%%"));
            if (hint >= 0)
                entry.Caption.truncate(hint);
        }
        entries.append(entry);
    }
    // Items that existed keep their enabled state and visibility; new ones are enabled and
    // visible; those past the new list go.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Only caption and tag are overwritten, so the other fields of an existing item survive.
        // With five old items and three new entries, the first three are rewritten and the resize
        // below drops the last two.
        if (i < O_POPUP.size()) {
            O_POPUP[i].Caption = entries[i].Caption;
            O_POPUP[i].Tag = entries[i].Tag;
        } else {
            O_POPUP.append(entries[i]);
        }
    }
    O_POPUP.resize(entries.size());
    PopupBuilt = true;
    return false;
}

// Draws the faces again for the user's current language without touching the buttons, faceKeys_ or
// facesDrawn_. The language must therefore be set before the call, as IdleEnd does when it goes
// back to the session's language.
bool MainFrm::FacesRedraw() {
    const QString source = NavigationErrors::MainFrmSource("FacesRedraw");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    if (window_.LoadBitmaps(*database, globals_.Registry->User().LanguageCode)) {
        DvRtxExtra::ErrorRecord(source, kToolbarPassThrough);
        return true;
    }
    for (auto toolbar :
         {MainFrmPort::Toolbar::Main, MainFrmPort::Toolbar::Tips, MainFrmPort::Toolbar::Other})
        window_.ToolbarChanged(toolbar, ToolbarOf(toolbar));
    return false;
}

// The order matters: the pop-up menu comes first, so a bad menu entry fails before any toolbar
// changes. The main set is then rebuilt only if its signature differs; otherwise just the tips,
// tags and enabled states are brought up to date.
bool MainFrm::LoadButtons(const KxRegSvr::ButtonDefs& ButtonSet, const KxRegSvr::PopupSet& PopupSet,
                          bool LargeButtons, qint32 TipsButtons) {
    const QString source = NavigationErrors::MainFrmSource("LoadButtons");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    KxRegSvr::Registry* registry = globals_.Registry;
    const QString language = registry->User().LanguageCode;

    if (PopupSet.Count() == 0) {
        // An empty menu is only marked as not built; the items in O_POPUP stay, and LoadPopup
        // reuses them with their states next time.
        PopupBuilt = false;
    } else if (LoadPopup(*database, language, PopupSet)) {
        DvRtxExtra::ErrorRecord(source);
        return true;
    }

    if (qcliStack* top = qlcModule::StackTop(stack_))
        top->LargeButtons = LargeButtons;

    if (ButtonSet.Count() == 0) {
        // An empty set hides the toolbar through its layout flag. Buttons and signature stay, so
        // the same set coming back later needs a refresh and no rebuild.
        FormFlags &= ~MainFrmLayout::MainToolbar;
    } else {
        FormFlags |= MainFrmLayout::MainToolbar;
        // The size digit comes first because another size needs other images even for the same
        // codes. Large buttons with BACK, a separator and HELP give "1BACK|-|HELP|".
        QString signature = LargeButtons ? QStringLiteral("1") : QStringLiteral("0");
        QString tips;
        for (qint32 i = 1; i <= ButtonSet.Count(); ++i) {
            const KxRegSvr::ButtonDef& entry = **ButtonSet.Item(i);
            signature += entry.Code + QLatin1Char('|');
            // Separators are part of the signature but add no tip, just as ToolTipsMainSet passes
            // over them when it hands the tips out.
            if (Separator(entry.Code))
                continue;
            // The set's own tips win over those of the definition. The definition is looked up
            // here only when the entry has none.
            if (entry.ToolTips.Items.Count() > 0) {
                tips += registry->LocalizedText(entry.ToolTips, language);
            } else {
                const KxRegSvr::ButtonDef* def =
                    Definition(*registry, *database, entry.Code, source);
                if (def == nullptr) {
                    DvRtxExtra::ErrorRecord(source);
                    return true;
                }
                tips += registry->LocalizedText(def->ToolTips, language);
            }
            // The tab is added even after an empty tip. Without it the tips that follow would each
            // land on the button before their own.
            tips += QLatin1Char('\t');
        }
        if (signature == mainButtonSet_) {
            // The same set: its tool tips when they changed (a new language), then the tags and
            // enabled states the previous view may have changed.
            if (tips != tipsButtonSet_) {
                if (ToolTipsMainSet(tips)) {
                    DvRtxExtra::ErrorRecord(source);
                    return true;
                }
                // Remembered only after every tip has been placed, so a failure above leaves the
                // old value and the next call tries again.
                tipsButtonSet_ = tips;
            }
            if (RefreshMainSet(*database, ButtonSet)) {
                DvRtxExtra::ErrorRecord(source);
                return true;
            }
            return false;
        }
        // The signatures stand for the toolbars only once they are built: a rebuild that fails
        // part-way leaves none, so the next call builds again instead of walking half a set.
        mainButtonSet_.clear();
        tipsButtonSet_.clear();
        if (LoadMainSet(*database, language, ButtonSet, LargeButtons, tips)) {
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        mainButtonSet_ = signature;
        tipsButtonSet_ = tips;
    }
    if (LoadTipsButtons(TipsButtons)) {
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    return false;
}

bool MainFrm::LoadMainSet(const KxRegSvr::Database& database, const QString& language,
                          const KxRegSvr::ButtonDefs& ButtonSet, bool LargeButtons,
                          const QString& Tips) {
    const QString source = NavigationErrors::MainFrmSource("LoadButtons");
    KxRegSvr::Registry& registry = *globals_.Registry;
    tlbrMain.Clear();
    tlbrOther.Clear();
    // Null when the faces could not be loaded, so that the toolbars do not count on pictures that
    // are not there.
    const QSet<QString>* faces = facesDrawn_ ? &faceKeys_ : nullptr;
    tlbrMain.SetImages(LargeButtons ? ToolbarModel::Images::Large : ToolbarModel::Images::Small,
                       faces);
    if (!faceKeys_.isEmpty())
        tlbrOther.SetImages(ToolbarModel::Images::Wide, faces);
    // The table must be emptied together with the toolbars: ShortcutButton finds a button by
    // counting entries, and leftovers would shift every count.
    shortcutTable_.clear();
    ToolbarModel* current = &tlbrMain;
    QString tips = Tips;
    bool failed = false;
    KxRegSvr::ButtonDef work;
    for (qint32 i = 1; i <= ButtonSet.Count() && !failed; ++i) {
        const KxRegSvr::ButtonDef& entry = **ButtonSet.Item(i);
        QString toolTip;
        if (Separator(entry.Code)) {
            work.Style = entry.Style;
        } else {
            const KxRegSvr::ButtonDef* def = Definition(registry, database, entry.Code, source);
            if (def == nullptr) {
                failed = true;
                break;
            }
            def->CopyTo(work, false, false, false);
            toolTip = entry.ToolTips.Items.Count() > 0
                          ? registry.LocalizedText(entry.ToolTips, language)
                          : registry.LocalizedText(def->ToolTips, language);
            // Each of these values replaces the definition's only when the entry says it has its
            // own. An entry that leaves its argument open thus runs with the argument from the
            // database.
            if (entry.OwnArgument)
                work.Argument = entry.Argument;
            if (entry.OwnEnabled)
                work.Enabled = entry.Enabled;
            if (entry.OwnKbEnabled)
                work.KbEnabled = entry.KbEnabled;
            if (entry.OwnStyle)
                work.Style = entry.Style;
            // An entry can only switch visibility on; false here changes nothing.
            if (entry.Visible)
                work.Visible = true;
        }
        if (!Separator(entry.Code) && Keyed(work.Style)) {
            if (current->Append(work.Code, work.Style, entry.Code, source)) {
                failed = true;
                break;
            }
            // Positions count from 1, so Count() is the button just appended.
            ToolbarModel::Button& button = *current->At(current->Count(), source);
            button.Enabled = work.Enabled;
            button.Visible = work.Visible;
            button.ToolTip = toolTip;
            if (ButtonTag::SetTagData(button.Tag, work.Code, work.Argument,
                                      work.KbEnabled ? 1 : 0)) {
                failed = true;
                break;
            }
            // The switch comes after the button has been filled in, so it takes effect from the
            // next entry on.
            if (IsOther(work.Code))
                current = &tlbrOther;
            // Every keyed button adds one entry, in toolbar order. ShortcutButton relies on this
            // one-to-one order to tell apart buttons that run the same command, so no button may
            // be skipped here.
            shortcutTable_ +=
                KeyCode(work.ShortcutIsChar != 0, work.ShortcutKey, work.ShortcutShift) +
                work.Code + QChar(0);
        } else if (current->Append({}, work.Style, {}, source)) {
            failed = true;
        }
    }
    // Also done after a failure, so the window shows what the models really hold. LoadButtons has
    // cleared the signatures by then, and the next call builds anew.
    Redraw(window_, tlbrMain, tlbrOther);
    return failed;
}

bool MainFrm::RefreshMainSet(const KxRegSvr::Database& database,
                             const KxRegSvr::ButtonDefs& ButtonSet) {
    const QString source = NavigationErrors::MainFrmSource("LoadButtons");
    KxRegSvr::Registry& registry = *globals_.Registry;
    ToolbarModel* current = &tlbrMain;
    // The position on the current toolbar, while i is the place in the set. For BACK, OTHER,
    // PRINT, the third entry has i = 3 but j = 1 on tlbrOther, because j starts again after OTHER.
    qint32 j = 0;
    bool failed = false;
    for (qint32 i = 1; i <= ButtonSet.Count() && !failed; ++i) {
        const KxRegSvr::ButtonDef& entry = **ButtonSet.Item(i);
        ++j;
        // A separator takes up a toolbar position too, which is why j was raised before this test.
        if (Separator(entry.Code))
            continue;
        const KxRegSvr::ButtonDef* def = Definition(registry, database, entry.Code, source);
        ToolbarModel::Button* button = def != nullptr ? current->At(j, source) : nullptr;
        if (button == nullptr) {
            failed = true;
            break;
        }
        // Argument, keyboard flag and enabled state are worked out afresh from entry and
        // definition, not from the button, so nothing the previous view changed in them remains.
        const QString& argument = entry.OwnArgument ? entry.Argument : def->Argument;
        const bool keyboard = entry.OwnKbEnabled ? entry.KbEnabled : def->KbEnabled;
        if (ButtonTag::SetTagData(button->Tag, def->Code, argument, keyboard ? 1 : 0)) {
            failed = true;
            break;
        }
        button->Enabled = entry.OwnEnabled ? entry.Enabled : def->Enabled;
        if (IsOther(def->Code)) {
            current = &tlbrOther;
            j = 0;
        }
    }
    Redraw(window_, tlbrMain, tlbrOther);
    return failed;
}

bool MainFrm::ToolTipsMainSet(const QString& Tips) {
    const QString source = NavigationErrors::MainFrmSource("LoadButtons");
    ToolbarModel* current = &tlbrMain;
    QString rest = Tips;
    qint32 i = 0;
    bool failed = false;
    // Takes one tip per keyed button: from "Back" tab "Help" tab the first gets "Back", the second
    // "Help", and the empty rest ends the loop. Running out of buttons while tips remain is a
    // failure.
    while (!rest.isEmpty()) {
        ++i;
        ToolbarModel::Button* button = current->At(i, source);
        if (button == nullptr) {
            failed = true;
            break;
        }
        // Passes to the next button without using up a tip, since LoadButtons wrote none for this
        // one.
        if (!Keyed(button->Style))
            continue;
        const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
        button->ToolTip = tab < 0 ? rest : rest.left(tab);
        rest = tab < 0 ? QString() : rest.mid(tab + 1);
        if (IsOther(button->Key)) {
            current = &tlbrOther;
            i = 0;
        }
    }
    Redraw(window_, tlbrMain, tlbrOther);
    return failed;
}

bool MainFrm::LoadTipsButtons(qint32 TipsButtons) {
    if (TipsButtons == 0) {
        FormFlags &= ~MainFrmLayout::TipsToolbar;
        return false;
    }
    FormFlags |= MainFrmLayout::TipsToolbar;
    bool numeric = false;
    // The toolbar's tag holds the bit mask it was built for, as text. An empty tag is not a
    // number, so it always leads to a build.
    const qint32 built = tlbrTips.Tag.toInt(&numeric);
    if (numeric && built == TipsButtons)
        return false;
    tlbrTips.Clear();
    tlbrTips.SetImages(ToolbarModel::Images::Small, facesDrawn_ ? &faceKeys_ : nullptr);
    tlbrTips.Tag = QString::number(TipsButtons);
    bool failed = false;
    static const struct {
        qint32 bit;
        const char* key;
    } kTips[] = {{1, "BACK"}, {2, "QUIT"}, {4, "CLOSE"}, {8, "HELP"}};
    for (const auto& tip : kTips) {
        // The table fixes the order of the buttons, and bits outside it are ignored. A mask of 6
        // gives QUIT, then CLOSE.
        if ((TipsButtons & tip.bit) == 0)
            continue;
        const QString key = QLatin1String(tip.key);
        if (tlbrTips.Append(key, kStyleDefault, key,
                            NavigationErrors::MainFrmSource("LoadButtons"))) {
            // Built again at the next call.
            tlbrTips.Clear();
            tlbrTips.Tag.clear();
            failed = true;
            break;
        }
    }
    window_.ToolbarChanged(MainFrmPort::Toolbar::Tips, tlbrTips);
    return failed;
}

// --- Keyboard --------------------------------------------------------------------------------

qint16 MainFrm::ToolbarKey(const QString& Code, bool KeyDown, QString& Cmd, QString& Arg) {
    const QString source = KeyDown ? NavigationErrors::MainFrmSource("ToolbarKeyDown")
                                   : NavigationErrors::MainFrmSource("ToolbarKeyPress");
    Cmd.clear();
    QString key;
    if (!ShortcutEntry(Code, key))
        return 0;
    MainFrmPort::Toolbar toolbar = MainFrmPort::Toolbar::Main;
    qint32 position = 0;
    const ToolbarModel::Button* button = ShortcutButton(Code, toolbar, position);
    if (button == nullptr) {
        // The table knows the key but no button stands behind it: a key press still runs the
        // command, without an argument from a tag, while a typed character does nothing.
        if (KeyDown)
            Cmd = key;
        return 0;
    }
    // A disabled button swallows nothing: Cmd stays empty, and the caller goes on as if the key
    // had no shortcut.
    if (!button->Enabled)
        return 0;
    bool keyFlag = false;
    if (ButtonTag::GetTagData(button->Tag, Cmd, Arg, true, keyFlag)) {
        Cmd.clear();
        DvRtxExtra::ErrorRecord(source, kToolbarPassThrough);
        return -1;
    }
    return 0;
}

bool MainFrm::ShortcutEntry(const QString& Code, QString& Key, qint32* Before) const {
    // Entries: the four characters of the key, the button's key, NUL. Buttons of one command
    // share their key, so the entry's place among those of its key tells which it is.
    QHash<QString, qint32> seen;
    qsizetype at = 0;
    while (at + Code.size() <= shortcutTable_.size()) {
        // The search starts behind the four code characters. An entry for BACK is 4 + 4 + 1 = 9
        // characters long, so the next one begins at 9.
        qsizetype end = shortcutTable_.indexOf(QChar(0), at + Code.size());
        if (end < 0)
            end = shortcutTable_.size();
        const QString key = shortcutTable_.mid(at + Code.size(), end - at - Code.size());
        // The first entry with this code wins when several buttons share a shortcut. Before then
        // holds how many earlier entries carry the same command, in any letter case.
        if (QStringView(shortcutTable_).mid(at, Code.size()) == Code) {
            Key = key;
            if (Before != nullptr)
                *Before = seen.value(key.toCaseFolded());
            return true;
        }
        ++seen[key.toCaseFolded()];
        at = end + 1;
    }
    return false;
}

const ToolbarModel::Button* MainFrm::ShortcutButton(const QString& Code,
                                                    MainFrmPort::Toolbar& Toolbar,
                                                    qint32& Position) const {
    QString key;
    qint32 before = 0;
    Position = 0;
    if (!ShortcutEntry(Code, key, &before))
        return nullptr;
    // The table follows the buttons: the main toolbar's, then the tools window's.
    const qint32 onMain = tlbrMain.CountKey(key);
    // With two CLOSE buttons on the main toolbar and one in the tools window, the third CLOSE
    // entry has before = 2 and onMain = 2, so it is button 2 - 2 = 0, the first, on tlbrOther.
    Toolbar = before < onMain ? MainFrmPort::Toolbar::Main : MainFrmPort::Toolbar::Other;
    const ToolbarModel& model = before < onMain ? tlbrMain : tlbrOther;
    const ToolbarModel::Button* button =
        model.Find(key, before < onMain ? before : before - onMain);
    if (button == nullptr)
        return nullptr;
    // The distance from the start of the button list, plus 1, gives a position that counts from 1;
    // 0 is left to mean that nothing was found.
    Position = static_cast<qint32>(button - model.Buttons().data()) + 1;
    return button;
}

// Gives the position in the tools window of the button that a key belongs to, or 0 when there is
// none or it sits on the main toolbar. Typed characters are looked up with shift 0, as
// ToolbarKeyPress does, or the codes would not match.
qint32 MainFrm::OtherShortcut(bool KeyDown, qint32 Key, qint32 Shift) const {
    MainFrmPort::Toolbar toolbar = MainFrmPort::Toolbar::Main;
    qint32 position = 0;
    const ToolbarModel::Button* button =
        ShortcutButton(::KeyCode(!KeyDown, Key, KeyDown ? Shift : 0), toolbar, position);
    return button != nullptr && toolbar == MainFrmPort::Toolbar::Other ? position : 0;
}

qint16 MainFrm::ToolbarKeyDown(qint32 KeyCode, qint32 Shift, QString& Cmd, QString& Arg) {
    return ToolbarKey(::KeyCode(false, KeyCode, Shift), true, Cmd, Arg);
}

qint16 MainFrm::ToolbarKeyPress(qint32 KeyAscii, QString& Cmd, QString& Arg) {
    return ToolbarKey(::KeyCode(true, KeyAscii, 0), false, Cmd, Arg);
}

// Common frame of both key handlers. A command may run the event loop and let another key in; that
// key is dropped with 0 while the first is still being handled. Results are negative for failure,
// 0 for a key not used and 1 for a key that ran a command.
qint32 MainFrm::KeyEventRun(const char* Procedure, const std::function<qint32()>& Handle) {
    if (InKeyHandler)
        return 0;
    qlcModule::IdleTimerReset(idle_);
    InKeyHandler = true;
    const qint32 result = Handle();
    if (result < 0)
        DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource(Procedure), kToolbarPassThrough);
    InKeyHandler = false;
    return result;
}

qint32 MainFrm::KeyCommandRun(qint16 Lookup, const QString& Cmd, const QString& Arg, qint32& Key) {
    if (Lookup != 0)
        return -1;
    if (Cmd.isEmpty())
        return 0;
    // Cleared before the command runs, so the key counts as used up even if the command fails.
    Key = 0;
    return ExecuteCmd(Cmd, Arg, true) != 0 ? -1 : 1;
}

// Lets plain Escape leave the help view by running the CLOSE button's own tag. It acts only if
// that button is enabled and visible, so the key can do no more than a click could.
qint16 MainFrm::HelpLeaveKey(qint32 KeyCode, qint32 Shift, QString& Cmd, QString& Arg) {
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (KeyCode != WinKeyMap::Vk::Escape || Shift != 0 || top == nullptr ||
        top->Action != ActionNo::Help)
        return 0;
    const ToolbarModel::Button* close = tlbrMain.Find(QStringLiteral("CLOSE"));
    if (close == nullptr || !close->Enabled || !close->Visible)
        return 0;
    bool keyFlag = false;
    if (ButtonTag::GetTagData(close->Tag, Cmd, Arg, false, keyFlag)) {
        Cmd.clear();
        DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource("ToolbarKeyDown"),
                                kToolbarPassThrough);
        return -1;
    }
    return 0;
}

qint32 MainFrm::FormKeyDown(qint32& KeyCode, qint32 Shift) {
    return KeyEventRun("FormKeyDown", [&] {
        QString cmd;
        QString arg;
        qint16 lookup = ToolbarKeyDown(KeyCode, Shift, cmd, arg);
        // Escape gets its help meaning only when the set gives it no command, so a shortcut
        // defined in the database goes first.
        if (lookup == 0 && cmd.isEmpty())
            lookup = HelpLeaveKey(KeyCode, Shift, cmd, arg);
        return KeyCommandRun(lookup, cmd, arg, KeyCode);
    });
}

qint32 MainFrm::FormKeyPress(qint32& KeyAscii) {
    return KeyEventRun("FormKeyPress", [&] {
        QString cmd;
        QString arg;
        const qcliStack* top = qlcModule::StackTop(stack_);
        const qint16 lookup = ToolbarKeyPress(KeyAscii, cmd, arg);
        if (lookup != 0 || !cmd.isEmpty())
            return KeyCommandRun(lookup, cmd, arg, KeyAscii);
        // Typing ahead makes sense only in the two list views; elsewhere the character is left to
        // the window.
        if (top == nullptr ||
            (top->Action != ActionNo::Browse && top->Action != ActionNo::BrowseInternal))
            return 0;
        // Type-ahead: the list finds the character's key (once a procedure that waits in the
        // event loop has returned).
        const qint32 typed = KeyAscii;
        // The character is copied because KeyAscii refers to the caller's variable, which may be
        // gone when the action runs. KeyEventRun has returned by then too, so the action records
        // its own error and calls CriticalError itself.
        if (AfterWaits([this, typed] {
                KeyboardMode = typed;
                Openers().KeyboardModeSet(typed);
                if (ExecuteCmd(QStringLiteral("KEYBOARD"), {}, true) != 0) {
                    DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource("FormKeyPress"),
                                            kToolbarPassThrough);
                    CriticalError();
                }
            })) {
            KeyAscii = 0;
            return 1;
        }
        KeyboardMode = KeyAscii;
        Openers().KeyboardModeSet(KeyAscii);
        if (ExecuteCmd(QStringLiteral("KEYBOARD"), {}, true) != 0)
            return -1;
        KeyAscii = 0;
        return 1;
    });
}

// The end of the line for key errors: a negative result has been recorded on the way up and is
// turned into CriticalError here. 0 and 1 need nothing more.
void MainFrm::Form_KeyDown(qint32& KeyCode, qint32 Shift) {
    if (FormKeyDown(KeyCode, Shift) < 0)
        CriticalError();
}

void MainFrm::Form_KeyPress(qint32& KeyAscii) {
    if (FormKeyPress(KeyAscii) < 0)
        CriticalError();
}

// --- Tools window ----------------------------------------------------------------------------

bool MainFrm::OtherDisp() {
    const QString source = NavigationErrors::MainFrmSource("OtherDisp");
    window_.ToolbarChanged(MainFrmPort::Toolbar::Other, tlbrOther);
    qlcModule::HookFlagsSet(globals_, kToolbarHookPassAll);
    const bool failed = window_.ToolsShow(*tools_);
    qlcModule::HookFlagsSet(globals_, 0);
    if (failed) {
        DvRtxExtra::ErrorRecord(source, kToolbarPassThrough);
        return true;
    }
    // A copy, because the command run below may open the tools window again and change its tag.
    const QString tag = tools_->Tag;
    if (tag.isEmpty())
        return false;
    // "KEY=1,CODE=argument": the key runs with the argument of the button's own tag.
    const qsizetype first = tag.indexOf(QLatin1Char('='));
    // For "PRINT=1,PRINT=a=b" cmd is "PRINT", rest is "1,PRINT=a=b" and arg is "a=b": only the
    // first two equals signs divide, later ones belong to the argument. With a single sign, all
    // that follows it is the argument.
    const QString cmd = first < 0 ? tag : tag.left(first);
    const QString rest = first < 0 ? QString() : tag.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char('='));
    const QString arg = second < 0 ? rest : rest.mid(second + 1);
    if (ExecuteCmd(cmd, arg, false) != 0) {
        DvRtxExtra::ErrorRecord(source, kToolbarPassThrough);
        return true;
    }
    return false;
}
