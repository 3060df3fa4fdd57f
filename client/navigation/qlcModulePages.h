#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "client/navigation/ActionRecord.h"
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

// The URL of a page reference's file part: a local path (from the root or a drive) a file, a
// URL with a scheme as it stands, anything else a web address without its scheme, as a browser's
// address bar reads it.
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

// The web client's Open step: Rec.ActionArg "name::reference" takes the definition of that name
// (compared exactly) and keeps the reference, a reference alone takes the first definition.
// `Position` is the definition's place (1 = first). A frame is pushed unless the definition opens
// its pages in the browser application (Flags bit 2) or the record is a replay.
[[nodiscard]] bool WebClientOpen(NavStack& stack, KxRegSvr::Registry& registry, ActionRecord& Rec,
                                 qint32& Position);

// Show steps: store the record in the top frame, record the page (a replay shows the frame's
// current page instead) and navigate the main pane. `Override` replaces the menu's own page.
[[nodiscard]] bool MenuShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                            ActionRecord& Rec, const QString& Context, qint32 Position,
                            BrowserPane& Browser, QString& Url, const QString& Override = {});
[[nodiscard]] bool HelpShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                            ActionRecord& Rec, const QString& Context, qint32 Position,
                            BrowserPane& Browser);

// The web client's Show step: in the browser application (`OpenApplication`, for a definition
// with Flags bit 2; the frame is not touched), or recorded in the top frame and shown in the
// web-client pane `Browser`, whose navigation keeps the stack's navigate flags and target.
[[nodiscard]] bool WebClientShow(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec,
                                 qint32 Position, BrowserPane* Browser,
                                 const std::function<bool(const QUrl&)>& OpenApplication);

// Shows the tips page `TipsName` (of the current database's pages) in the tips pane `Browser`:
// a replay shows the frame's current tips entry again, else the page for the reader's language
// enters the frame's tips history (no page for the language: nothing changes). An empty name
// shows nothing.
[[nodiscard]] bool TipShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle,
                           const QString& TipsName, BrowserPane& Browser, bool Replay);

// Opens the help page `PageName` of the database `DbName` (empty: the current one) in that
// database's compiled help file: the entry is the page's file for the reader's language. A
// failure of the viewer adds this procedure's name to its error; any other (an unknown page,
// no file for the language) is recorded and shown at once. True on failure.
[[nodiscard]] bool HelpChmShow(qlcGlobals& globals, const QString& PageName,
                               const QString& DbName = {});

// Fills a help request: action HELP, the page, no replay, "Richiesta aiuto da '<source>'".
[[nodiscard]] bool HelpPrepare(ActionRecord& Rec, const QString& PageName, const QString& Source);

}  // namespace qlcModule
