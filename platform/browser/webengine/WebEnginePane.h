#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/browser/BrowserPane.h"
#include "platform/rtx/PageCallScope.h"

class PaneFailurePage;
class PaneInputHold;
class QPrinter;
class QWebChannel;
class ScriptChannel;

// An HTML pane on Qt WebEngine. "dvq:" navigations are cancelled and handed to the pane's link
// handler with the link's text as the page wrote it; every other navigation passes the pane's
// navigation check first. Needs DvqScheme::Register before the QApplication and
// DvqScheme::Install after.
class WebEnginePane final : public QWebEngineView, public BrowserPane {
    Q_OBJECT

public:
    explicit WebEnginePane(QWidget* parent = nullptr);
    ~WebEnginePane() override;

    // Starts the engine and readies the panes' profile, which the first pane otherwise does:
    // the program calls it while it waits on other work. Repeated calls cost nothing.
    static void PrepareEngine();

    void Navigate(const QUrl& url) override;
    // This pane shows itself and loads its first page once `lead`'s first page has loaded (or
    // failed), at most a few seconds later: at a window's start the page the reader came for has
    // the engine to itself, and a side pane follows it. What this pane is asked to show
    // meanwhile waits, the last address kept.
    void FollowFirstPageOf(WebEnginePane& lead);
    // Shows the pane as a window of its own (the help, a page's new window), with the keyboard:
    // on a display without a window manager nobody else gives a window the keyboard.
    void ShowWindow();
    void setVisible(bool visible) override;
    QUrl Url() const override;
    QString Title() const override;
    void Stop() override;
    bool Busy() const override { return loading_ || printing_; }
    void SetSilent(bool silent) override { silent_ = silent; }
    bool Silent() const override { return silent_; }
    // Levels 0 to 4 are the page's zoom factor at 8, 9, 10, 12 and 14 points against 10.
    [[nodiscard]] bool ZoomRange(qint32& Current, qint32& Low, qint32& High) const override;
    [[nodiscard]] bool SetZoomLevel(qint32 Level) override;
    void CopySelection() override;
    [[nodiscard]] bool GoBack() override;
    [[nodiscard]] bool GoForward() override;
    [[nodiscard]] bool Refresh() override;
    [[nodiscard]] bool SaveAs(const QStringList& Folders, const QString& Language = {}) override;
    // Where SaveAs asks the reader for a file name: the folders to keep to (the first to start
    // in), the page's title as the name offered, the session's language; an empty answer is the
    // reader's cancel. Without one no page is saved: the program gives its confined dialog.
    using SaveChooser = std::function<QString(const QStringList& folders, const QString& name,
                                              const QString& language)>;
    void SetSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }
    // What a trusted page's file input gets: the file the reader chose, "" for none. Without a
    // chooser, and for every other page, a file input gets no file and shows no dialog.
    using FileChooser = std::function<QString()>;
    void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    [[nodiscard]] bool PrintSetup() override;
    // The page as the engine lays it out for paper, a PDF document of text: written to the file
    // of a printer set to PDF output with a file name, else handed to the print queue (the one
    // SetPrintQueue named, or the printer's own; the print dialog's choice when it is shown).
    // True while a print is under way.
    [[nodiscard]] bool Print(bool ShowDialog) override;
    // The pane's printer, kept with its page set-up for the pane's life.
    QPrinter& Printer();
    // The print queue the program chose for this pane's prints; empty: the printer's own.
    void SetPrintQueue(const QString& queue) { printQueue_ = queue; }
    // Stops and then waits while the pane is busy, at most `TimeoutMs`, taking no input.
    void StopWait(qint32 TimeoutMs) override;

    // Asked when a page wants a new window: true refuses it. None refuses every one.
    using NewWindowFilter = std::function<bool()>;
    void SetNewWindowFilter(NewWindowFilter filter) { newWindowFilter_ = std::move(filter); }
    // The navigation check of the windows this pane opens (none: they go where their pages
    // lead).
    void SetNewWindowNavigation(NavigationRequest check) {
        newWindowNavigation_ = std::move(check);
    }

    // The documents the program trusts. A local document it does not trust never loads as a frame
    // of a trusted page, nor in a window a trusted page opened: local documents share one origin,
    // and such a document could reach into the trusted one. Command links come with the address
    // of the document they are in, for the handler to judge.
    void SetTrustCheck(std::function<bool(const QUrl&)> trusted);
    // Publishes `channel` (with the JavaScript layer "QRove" in every page) to the pages of this
    // pane that `trusted` accepts (the pane's trust check from then on); any other page gets no
    // transport, and the channel refuses its calls. Trust is decided once for each page, from its
    // address, before it commits; the objects a page held are dropped when it goes. Not owned.
    void SetScriptChannel(ScriptChannel* channel, std::function<bool(const QUrl&)> trusted);
    void RunScript(const QString& source, ScriptResult done) override;
    PageTicket Ticket() const override { return PageTicket{pageSerial_}; }
    bool Shows(PageTicket ticket) const override { return ticket.Serial == pageSerial_; }
    // Every navigation, the program's or the page's, leaves the page shown first.
    bool Fresh() const override { return pageSerial_ == 0; }
    void AddPageScript(const QString& name, const QString& source) override;

signals:
    // The same as the load-finished handler, for views and tests that wait on a signal.
    void PageLoaded(const QUrl& url, bool ok);
    // A document completed: the page itself after its last frame (`url` the page's), or one
    // frame of a frameset (`url` that frame's). `frames`: where the page's frames are, empty
    // for a page without frames.
    void DocumentCompleted(const QString& url, const QStringList& frames);
    // The main document's navigation committed.
    void NavigateCompleted(const QUrl& url);
    // Refused new windows, for tests.
    void NewWindowRefused();
    // The page's own reports, from whichever page the pane shows: a reader's end gives the pane
    // a new page, and those who listen here keep hearing.
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    void LinkHovered(const QString& url);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Shows no menu: the engine asks for its own here, by the Menu key or the right button.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Page;
    // Listens to `page`'s reports.
    void connectPage(QWebEnginePage* page);
    // The reader's session has ended: a window a page opened goes, any other pane takes a new
    // page on the next session's profile (the program shows its page again).
    void readerGone();
    void renewPage();
    // A window that a page opened.
    bool pageWindow_ = false;
    PaneFailurePage* failurePage_ = nullptr;
    NewWindowFilter newWindowFilter_;
    SaveChooser saveChooser_;
    FileChooser fileChooser_;
    // The error boxes the command links of the page shown have brought up.
    KxRtxOle::PageBoxes linkBoxes_;
    NavigationRequest newWindowNavigation_;
    // Marks the frame reports of this pane's own script among the page's console messages.
    QString frameToken_;
    // Marks the command links that this pane's own script hands over.
    QString linkToken_;
    // Marks the messages of the scripts the program adds to the pane's pages.
    QString messageToken_;
    // Whether `url` is a local document that the trust check refuses.
    bool untrustedLocal(const QUrl& url) const;
    // The pane is a window that a trusted page opened.
    bool openedByTrusted_ = false;
    // The windows that an untrusted page of this pane opened, closed as the pane leaves it.
    QList<QPointer<WebEnginePane>> untrustedPopups_;
    // Counts the documents the pane has gone to; `leaving_` from the moment a navigation to
    // another document is accepted until it commits or ends.
    quint64 pageSerial_ = 0;
    bool leaving_ = false;
    void leave();
    // Installs or removes the transport for a page at `url`; `committed`: the page is the one
    // shown now, so the channel's own check follows too.
    void applyTrust(const QUrl& url, bool committed);
    bool loading_ = false;
    bool printing_ = false;
    // The document of a navigation the engine accepted that has not committed yet; whether the
    // pane waits for a page itself, the engine having ended its report of the load before (each
    // wait counted: an answer of an earlier one is no one's); the page the pane completed so.
    QUrl accepted_;
    bool unreported_ = false;
    quint64 unreportedWatch_ = 0;
    QElapsedTimer unreportedClock_;
    std::optional<quint64> selfFinished_;
    void finishLoad(bool ok);
    void awaitUnreported();
    void lookUnreported(quint64 watch, const QUrl& coming, double going);
    // The reader's input while the program replaces the page, for the page that comes.
    PaneInputHold* inputHold_ = nullptr;
    // False once the pane starts to go. A page answers its scripts' pending calls, empty, as it
    // is destroyed, and the pages the pane made after its parts go after them: the answers look
    // here first and reach nothing of the pane then.
    std::shared_ptr<bool> whole_ = std::make_shared<bool>(true);
    // The page that input waits for, and whether it has loaded (the program fills it in next).
    QUrl inputAwaits_;
    bool inputArrived_ = false;
    // Whether a command link of the page has the focus; the command links the program has taken
    // and the navigations it asked for, counted; input held since the reader's Enter on a
    // command link, for the page it brings.
    bool commandLinkFocused_ = false;
    quint64 linksTaken_ = 0;
    quint64 navigations_ = 0;
    bool linkEnterHeld_ = false;
    // Input held since the reader's click on the page, until the page says whether the click was
    // on a command link (counted: a word or bound for an earlier click is no one's); the keys
    // then wait for what the link brings, as after Enter. A click on another link holds them
    // until the engine has asked about its navigation (awaited; asked already).
    bool linkClickHeld_ = false;
    bool linkNavigationAwaited_ = false;
    bool linkNavigationAsked_ = false;
    quint64 linkClicks_ = 0;
    quint64 clickNavigations_ = 0;
    void linkClicked(unsigned long time);
    // The page's word on the click: "1" a command link, "2" another link the engine follows.
    void linkClickWord(const QString& word);
    void linkNavigationAsked();
    void linkClickDone();
    // Input held from the reader's action at `time` until the program has taken the command link
    // and run its command, or a while.
    void linkCommandAwaited(unsigned long time);
    void awaitLinkCommand();
    // The pane's first page has loaded or failed.
    bool firstLoaded_ = false;
    // Input waits for the first page the engine brings, whatever its address (a new window's).
    void awaitFirstPage();
    // Shown as a window with the keyboard, which it has not had yet; the window that had it then;
    // whether keys typed meanwhile were caught on their way to that window.
    bool keyboardAsked_ = false;
    QPointer<QWidget> keyboardFrom_;
    bool keysCaught_ = false;
    bool catching_ = false;
    // The time stamps of the last keys that reached this window while it caught keys.
    std::array<quint64, 16> ownKeys_{};
    size_t nextOwnKey_ = 0;
    quint64 keyboardAsks_ = 0;
    void askKeyboard(QWidget* from);
    void keyboardCame();
    void stopCatching();
    // Shown with the keyboard at once, or when the box the reader is answering has gone.
    void showWhenNoBox();
    // The pane whose first page this one waits for, what waits for it, and whether the wait
    // is over (for good) or bounded by a timer already.
    QPointer<WebEnginePane> lead_;
    QUrl held_;
    bool holding_ = false;
    bool showHeld_ = false;
    bool released_ = false;
    bool bounded_ = false;
    bool held() const { return lead_ && !lead_->firstLoaded_ && !released_; }
    void boundHold();
    void releaseHeld();
    std::unique_ptr<QPrinter> printer_;
    QString printQueue_;
    QPointer<ScriptChannel> scriptChannel_;
    QWebChannel* webChannel_ = nullptr;
    std::function<bool(const QUrl&)> trusted_;
    QUrl document_;
    bool inRequest_ = false;
    bool silent_ = true;
};
