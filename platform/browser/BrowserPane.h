#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

// An HTML pane as the program's logic sees it: where it navigates, what it shows, when a page has
// loaded, and the "DVQ:" links clicked in it. The WebEngine adapter implements it; tests use a
// fake, so the logic never needs a browser.
class BrowserPane {
public:
    // A page has finished loading; `ok` false for a failed or cancelled load, which is not an
    // error by itself (a cancelled "dvq:" navigation also ends so).
    using LoadFinished = std::function<void(const QUrl& url, bool ok)>;
    // A "DVQ:" link was clicked: its text as the page wrote it, and the address of the document
    // it is in (the page's own, or one of its frames).
    using DvqLink = std::function<void(const QString& href, const QUrl& document)>;
    // What started a navigation: the program (Navigate), the pane's own history (back, forward,
    // reload), a link or form of the page, a server's redirect, or anything else (a page's
    // script, a frame of the page).
    enum class NavigationKind { Program, History, Link, Redirect, Other };
    // Any other navigation of the pane (the program's own too), of its top document
    // (`mainFrame`) or of one of its frames, before anything loads; true cancels it.
    using NavigationRequest =
        std::function<bool(const QString& url, NavigationKind kind, bool mainFrame)>;

    // What a page script gave back, converted from JavaScript (invalid for null or undefined,
    // and when the pane could not run it).
    using ScriptResult = std::function<void(const QVariant& result)>;
    // A script that AddPageScript added posted a message: its text, and the address of the
    // document the script ran in, taken as that document started.
    using PageMessage = std::function<void(const QString& text, const QUrl& document)>;
    // A print has ended; `ok` false when the printer did not take the page.
    using PrintEnded = std::function<void(bool ok)>;

    virtual ~BrowserPane() = default;

    virtual void Navigate(const QUrl& url) = 0;
    // The page shown, or the one being loaded.
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    virtual void Stop() = 0;
    virtual bool Busy() const = 0;
    // The pane has never been asked to show anything: nothing is shown and nothing is on its way.
    virtual bool Fresh() const { return false; }
    // Stops the pane and waits while it is still busy, at most `TimeoutMs`.
    virtual void StopWait(qint32 TimeoutMs) {
        (void)TimeoutMs;
        Stop();
    }
    // Silent panes show no script errors.
    virtual void SetSilent(bool silent) = 0;
    virtual bool Silent() const = 0;
    // The text-size zoom: the current level and the range the pane offers. True when the pane
    // cannot tell (no document). A pane without a zoom of its own keeps the level here.
    [[nodiscard]] virtual bool ZoomRange(qint32& Current, qint32& Low, qint32& High) const {
        Current = zoomLevel_;
        Low = kZoomLowest;
        High = kZoomHighest;
        return false;
    }
    // Sets the level, kept inside the range; true when the pane cannot zoom.
    [[nodiscard]] virtual bool SetZoomLevel(qint32 Level) {
        zoomLevel_ = qBound(kZoomLowest, Level, kZoomHighest);
        return false;
    }
    // Copies the selection of the page to the clipboard.
    virtual void CopySelection() {}
    // The pane's own commands. Each is true when this pane has no such command; a command with
    // nothing to do (back at the first page) is no failure.
    [[nodiscard]] virtual bool GoBack() { return true; }
    [[nodiscard]] virtual bool GoForward() { return true; }
    // Reloads the page from its source, past any cache.
    [[nodiscard]] virtual bool Refresh() { return true; }
    // Asks the reader for a file in one of `Folders` (offered in the first) and saves the page
    // there; nothing is written outside them (a name elsewhere, or a link at the name that leads
    // elsewhere, is refused, as is every name without folders). The reader's cancel is no
    // failure. The dialog speaks `Language` ("EN" English, else Italian).
    [[nodiscard]] virtual bool SaveAs(const QStringList& Folders, const QString& Language = {}) {
        (void)Folders;
        (void)Language;
        return true;
    }
    // The page set-up dialog of the pane's printer.
    [[nodiscard]] virtual bool PrintSetup() { return true; }
    // Prints the page on the pane's printer, through the print dialog with `ShowDialog`. The
    // pane stays busy until the printer has the page; the print-ended handler then hears
    // whether it took it.
    [[nodiscard]] virtual bool Print(bool ShowDialog) {
        (void)ShowDialog;
        return true;
    }
    // The page shown, as a continuation that waits on it remembers it: Shows is false once the
    // pane has left that page for another document (or is on its way to one).
    struct PageTicket final {
        quint64 Serial = 0;
    };
    virtual PageTicket Ticket() const { return {}; }
    virtual bool Shows(PageTicket ticket) const { return ticket.Serial == 0; }
    // Runs `source` in the main world of the page shown; `done` gets its value later, after the
    // caller has returned, and only while that page is still the one shown (Shows): an answer
    // for a page that is gone never comes, and callers guard against an answer that never
    // comes. A pane without pages never answers.
    virtual void RunScript(const QString& source, ScriptResult done) {
        (void)source;
        (void)done;
    }
    // Adds a script that runs in the main world of every page the pane loads as its document
    // starts, before the page's own scripts (top frame only). The script posts a message to the
    // program by calling qrovePost(text), a function only it is handed: no page script can post
    // one, nor claim another document's address. A pane without pages keeps nothing.
    virtual void AddPageScript(const QString& name, const QString& source) {
        (void)name;
        (void)source;
    }

    static constexpr qint32 kZoomLowest = 0;
    static constexpr qint32 kZoomHighest = 4;

    void SetLoadFinishedHandler(LoadFinished handler) { loadFinished_ = std::move(handler); }
    void SetDvqLinkHandler(DvqLink handler) { dvqLink_ = std::move(handler); }
    void SetNavigationRequestHandler(NavigationRequest handler) {
        navigationRequest_ = std::move(handler);
    }
    void SetPageMessageHandler(PageMessage handler) { pageMessage_ = std::move(handler); }
    void SetPrintEndedHandler(PrintEnded handler) { printEnded_ = std::move(handler); }

protected:
    void NotifyLoadFinished(const QUrl& url, bool ok) const {
        if (loadFinished_)
            loadFinished_(url, ok);
    }
    void NotifyDvqLink(const QString& href, const QUrl& document) const {
        if (dvqLink_)
            dvqLink_(href, document);
    }
    bool NotifyNavigationRequest(const QString& url, NavigationKind kind, bool mainFrame) const {
        return navigationRequest_ ? navigationRequest_(url, kind, mainFrame) : false;
    }
    void NotifyPageMessage(const QString& text, const QUrl& document) const {
        if (pageMessage_)
            pageMessage_(text, document);
    }
    void NotifyPrintEnded(bool ok) const {
        if (printEnded_)
            printEnded_(ok);
    }

private:
    qint32 zoomLevel_ = 2;
    LoadFinished loadFinished_;
    DvqLink dvqLink_;
    NavigationRequest navigationRequest_;
    PageMessage pageMessage_;
    PrintEnded printEnded_;
};
