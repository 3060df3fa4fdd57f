#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class BrowserPane;

// The browser-pane commands of the views: back, forward, reload, stop, save, print and page
// set-up, copy, navigating and blanking a pane, and its zoom level. Each command routine is true
// when the pane could not carry the command out (recorded as "KXCliMod." and the routine's name);
// a command with nothing to do (back at the first page) succeeds.
namespace KXCliMod {

// Saves the page in a file the reader names inside one of `Folders` (the export folders).
[[nodiscard]] bool HtmlSave(BrowserPane& Browser, const QStringList& Folders,
                            const QString& Language = {});
// Reloads the page completely, past the cache.
[[nodiscard]] bool HtmlRefresh(BrowserPane& Browser);
[[nodiscard]] bool HtmlBack(BrowserPane& Browser);
[[nodiscard]] bool HtmlForward(BrowserPane& Browser);
[[nodiscard]] bool HtmlStop(BrowserPane& Browser);
[[nodiscard]] bool HtmlPrintSetup(BrowserPane& Browser);
// Copies the page's selection.
[[nodiscard]] bool HtmlCopy(BrowserPane& Browser);
// Starts printing the page, through the print dialog with `ShowDialog`; the pane is busy until
// the printer has it.
[[nodiscard]] bool HtmlPrint(BrowserPane& Browser, bool ShowDialog);

// How long HtmlStopWait waits for a pane to stop.
inline constexpr qint32 kStopWaitMs = 5000;
// Stops the pane and waits while it is still busy, at most kStopWaitMs, letting the engine's
// events (but no input) run meanwhile: a pane only stops through them. Never fails.
void HtmlStopWait(BrowserPane& Browser);

// Loads `Url` in the pane. `Flags` and `Target` are the page reference's: a target names the
// frame of the page shown (without case) that takes the page, and the page around it stays; no
// target, one of the browser's own ("_top" …) or one that no frame of the page has loads the
// whole pane. The frame is sought in the page, which answers after the call returns. True
// (recorded) for an address that is not valid.
[[nodiscard]] bool HtmlNavigate(BrowserPane& Browser, const QUrl& Url, qint32 Flags,
                                const std::optional<QString>& Target = std::nullopt);

// Shows an empty page in the whole pane; it loads after the call returns. `UrlHistorySkip` (the
// pane's history-skip flag), when given, is set first, so that the page-completion step keeps the
// empty page out of the frame's history. A pane that never showed anything stays as it is. Never
// fails.
void HtmlBlank(BrowserPane& Browser, bool* UrlHistorySkip = nullptr);

// The pane's zoom level into `Current`, and its range into `RangeLow` and `RangeHigh`, each
// when given. True (recorded) when the pane has no level to give; what was not read yet keeps
// its value.
[[nodiscard]] bool HtmlFontCurrent(BrowserPane& Browser, qint32* Current = nullptr,
                                   qint32* RangeLow = nullptr, qint32* RangeHigh = nullptr);
// Reads the range into `RangeLow` and `RangeHigh`, sets `Level` (moved `Delta` steps from the
// current level when `Delta` is not 0) kept inside the range, and stores the level now in force
// in `Level`. True (recorded) when the pane cannot zoom.
[[nodiscard]] bool HtmlFontChange(BrowserPane& Browser, qint32 Delta, qint32& Level,
                                  qint32& RangeLow, qint32& RangeHigh);

}  // namespace KXCliMod
