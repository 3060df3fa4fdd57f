#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "client/mainwindow/ActionRecord.h"
#include "client/navigation/qlcModuleStack.h"

class BrowserPane;
struct qlcGlobals;
namespace KxRegSvr {
class Registry;
}

// The page openers: menu and help pages into the main pane, any page reference into a pane. A
// view opens in two steps: the Open step finds the definition, picks the page for the reader's
// language and pushes a frame (unless the record is a replay); the Show step records the page in
// the frame's history and navigates the pane. Boolean results are failure flags, the reason
// recorded under "qlcModule.<procedure>".
namespace qlcModule {

// The URL of a page reference's file part: a URL with a scheme as it stands, anything else a
// local path.
QUrl PageUrl(const QString& file);

// Navigates `Browser` to a page reference ("file@@flags@@target"). `Target` (nullopt: the
// reference's) and `Flags` (-1: the reference's) replace its parts. Flag 0x2000 first cuts the
// stack back to its base frame and never reaches the pane; the flags and target are kept in
// `stack` for the page's completion.
[[nodiscard]] bool NavigateExecute(NavStack& stack, IdleClock& idle, BrowserPane& Browser,
                                   const QString& PageRef,
                                   const std::optional<QString>& Target = std::nullopt,
                                   qint32 Flags = -1);

// Open steps: the definition named by Rec.ActionArg in the current database's menus (pages) and
// the position of its page for the reader's language.
[[nodiscard]] bool MenuOpen(NavStack& stack, KxRegSvr::Registry& registry, ActionRecord& Rec,
                            qint32& Position);
[[nodiscard]] bool HelpOpen(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec,
                            qint32& Position);

// Show steps: store the record in the top frame, record the page (a replay shows the frame's
// current page instead) and navigate the main pane. `Override` replaces the menu's own page.
[[nodiscard]] bool MenuShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                            ActionRecord& Rec, const QString& Context, qint32 Position,
                            BrowserPane& Browser, QString& Url, const QString& Override = {});
[[nodiscard]] bool HelpShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                            ActionRecord& Rec, const QString& Context, qint32 Position,
                            BrowserPane& Browser);

// Shows the tips page `TipsName` (of the current database's pages) in the tips pane `Browser`:
// a replay shows the frame's current tips entry again, else the page for the reader's language
// enters the frame's tips history (no page for the language: nothing changes). An empty name
// shows nothing.
[[nodiscard]] bool TipShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                           const QString& TipsName, BrowserPane& Browser, bool Replay);

// Fills a help request: action HELP, the page, no replay, "Richiesta aiuto da '<source>'".
[[nodiscard]] bool HelpPrepare(ActionRecord& Rec, const QString& PageName, const QString& Source);

}  // namespace qlcModule
