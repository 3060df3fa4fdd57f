#include "platform/browser/webengine/WebEnginePane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/browser/HtmlZoom.h"
#include "platform/browser/ReaderTraces.h"
#include "platform/browser/ScriptChannel.h"
#include "platform/browser/webengine/DvqScheme.h"
#include "platform/browser/webengine/PaneDesktopGuard.h"
#include "platform/browser/webengine/PaneDragGuard.h"
#include "platform/browser/webengine/PaneFailurePage.h"
#include "platform/browser/webengine/PaneFocusKeeper.h"
#include "platform/browser/webengine/PaneInputHold.h"
#include "platform/browser/webengine/PaneLinkEnter.h"
#include "platform/browser/webengine/PrinterChoice.h"
#include "platform/browser/webengine/PrinterQueue.h"
#include "platform/browser/webengine/ReaderClipboard.h"
#include "platform/browser/webengine/ReaderProfile.h"
#include "platform/rtx/PageCallScope.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/WaitScope.h"
#include "platform/ui/widgets/ActiveWindowBack.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/PageSurface.h"

namespace {

// The engine rebuilds "dvq:" URLs before the program sees them ("DVQ://..." arrives empty, "%"
// is encoded once more), so a script in every frame takes the href attribute of a clicked
// command link as written and navigates to it hex-encoded under this prefix instead, with the
// address of the document the link is in. The pane's token, which only this script holds,
// tells its links from those a page could write in the same form; the address is taken as the
// document starts, before any script of the page runs, and whether the reader clicked (or a
// script of the page did).
const QString kRawPrefix = QStringLiteral("dvq:qrove-raw:");

constexpr qint32 kErrPathAccess = 75;
// The engine's question before a page is left, as it words it.
const char* const kEngineContext = "QWebEnginePage";
const char* const kLeaveQuestion =
    "Are you sure you want to leave this page? Changes that you made may not be saved.";
// The longest a window shown with the keyboard catches the keys typed for it elsewhere.
constexpr int kMostKeyboardWaitMs = 3000;
// The longest a side pane's first page waits for the lead pane's.
constexpr int kMostHeldMs = 3000;
// How often the pane looks whether a page the engine does not report has come, and for how long.
constexpr int kUnreportedLookMs = 20;
constexpr qint64 kMostUnreportedMs = 10000;

const char* const kRawHrefScript = R"JS(
(function () {
  if (window.__qroveDvq) return;
  window.__qroveDvq = true;
  var token = '%1', encoder = new TextEncoder(), here = String(document.URL);
  function hex(text) {
    var bytes = encoder.encode(text), out = '';
    for (var i = 0; i < bytes.length; ++i) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }
  function linkOf(n) {
    while (n && !(n.nodeType === 1 && (n.tagName.toUpperCase() === 'A' ||
                                       n.tagName.toUpperCase() === 'AREA') &&
                  n.hasAttribute('href')))
      n = n.parentNode;
    return n;
  }
  function command(n) {
    return !!n && n.getAttribute('href').trim().slice(0, 4).toUpperCase() === 'DVQ:';
  }
  // Whether a link leads the page itself elsewhere (the engine asks the program about the page's
  // own navigations only).
  function mainFrame(n) {
    var target = (n.getAttribute('target') || '').toLowerCase();
    return window.top === window ? /^(|_self|_top|_parent)$/.test(target) : target === '_top';
  }
  // Whether a command link has the focus, told as it moves (a frame is told by its own document).
  var log = console.debug.bind(console);
  window.addEventListener('focusin', function (e) {
    var t = e.target;
    if (!t || !t.tagName || /^I?FRAME$/i.test(t.tagName)) return;
    log('qrove-link-focus:' + token + ':' + (command(linkOf(t)) ? '1' : '0'));
  }, true);
  window.addEventListener('click', function (e) {
    var n = linkOf(e.target), follows = !e.defaultPrevented && command(n);
    // Whether the reader's click was on a command link (1), on another link that the engine
    // follows (2: the program is asked about it, and may refuse it with a box), or on neither,
    // told at once: the keys typed after it wait for the word.
    var other = !e.defaultPrevented && !!n && !command(n) && mainFrame(n) &&
                !/^(#|javascript:)/i.test(n.getAttribute('href').trim()) &&
                !n.hasAttribute('download');
    if (e.isTrusted)
      log('qrove-link-click:' + token + ':' + (follows ? '1' : other ? '2' : '0'));
    if (!follows) return;
    var raw = n.getAttribute('href').trim();
    e.preventDefault();
    window.location.href = 'dvq:qrove-raw:' + token + ':' + hex(here) + ':' + hex(raw) + ':' +
                           (e.isTrusted ? 'r' : 's');
  }, false);
})();
)JS";

// Qt 6.4 says nothing of a frame that completes: the page's script listens for the load of its
// frames and reports each, with where all the page's frames are, through the console under the
// pane's token (console.debug taken before any page script can replace it).
const char* const kFrameReportScript = R"JS(
(function () {
  if (window.__qroveFrames) return;
  window.__qroveFrames = true;
  var log = console.debug.bind(console), token = '%1';
  function where(f) {
    var u = f.src;
    try { u = f.contentWindow.location.href; } catch (e) {}
    return u;
  }
  function frames() {
    var r = [], f = document.querySelectorAll('frame,iframe');
    for (var i = 0; i < f.length; ++i) r.push(where(f[i]));
    return r;
  }
  document.addEventListener('load', function (e) {
    var t = e.target;
    if (!t || !t.tagName) return;
    var n = t.tagName.toUpperCase();
    if (n !== 'FRAME' && n !== 'IFRAME') return;
    log(token + JSON.stringify({url: where(t), frames: frames()}));
  }, true);
})();
)JS";

const char* const kFrameListScript = R"JS(
(function () {
  var r = [], f = document.querySelectorAll('frame,iframe');
  for (var i = 0; i < f.length; ++i) {
    var u = f[i].src;
    try { u = f[i].contentWindow.location.href; } catch (e) {}
    r.push(u);
  }
  return r;
})()
)JS";

// Whether the page takes the reader's input: three of its frames drawn (counted in the program's
// own world) and the focus its own. The engine holds back the frames of a page served over HTTP
// until something of its content is painted, at most half a second, and drops clicks and keys
// meanwhile (a page of form fields alone paints no content, and it takes no input for that long):
// the frames count from when the page is on the screen. The half second counts here from the
// page's first paint, or from the first question when nothing was painted, both after the engine
// began holding.
const char* const kInputReadyScript = R"JS(
(function () {
  var state = window.__qroveInput;
  if (state === undefined)
    state = window.__qroveInput = {asked: performance.now(), frames: -1};
  if (state.frames < 0) {
    var from = state.asked, contentful = false, paints = performance.getEntriesByType('paint');
    for (var i = 0; i < paints.length; ++i) {
      if (paints[i].name === 'first-contentful-paint') contentful = true;
      if (paints[i].name === 'first-paint') from = Math.min(from, paints[i].startTime);
    }
    if (!/^https?:$/.test(location.protocol) || contentful || performance.now() - from > 600) {
      state.frames = 0;
      (function tick() { if (++state.frames < 3) requestAnimationFrame(tick); })();
    }
  }
  return state.frames >= 3 && document.hasFocus();
})()
)JS";

// The scripts the program adds to every page post their messages through a function handed to
// them alone: it writes to the console as taken when the document starts, before any script of
// the page can replace it, under this prefix, the pane's token and the document's address.
const QString kMessagePrefix = QStringLiteral("qrove-page-message:");
// The pane's own script tells whether a command link has the focus under this prefix and the
// link token.
const QString kLinkFocusPrefix = QStringLiteral("qrove-link-focus:");
// The pane's own script tells whether the reader's click was on a command link under this
// prefix and the link token.
const QString kLinkClickPrefix = QStringLiteral("qrove-link-click:");
// How long the keys typed after Enter on a command link wait for the program to take the link.
constexpr int kMostLinkWaitMs = 3000;
// How long the keys typed after a click on a page wait for the page to say what was clicked.
constexpr int kMostClickWordMs = 1000;

const char* const kPageScriptFrame = R"JS(
(function (qrovePost) {
%1
})((function () {
  var log = console.debug.bind(console);
  var mark = '%2' + encodeURIComponent(String(document.URL)) + ':';
  return function (text) { log(mark + String(text)); };
})());
)JS";

// A command link as it reaches the pane: its text, the document it is in when the pane's own
// script handed it over, and whether the reader's own click followed it.
struct CommandLink final {
    QString Text;
    std::optional<QUrl> Document;
    bool ByReader = false;
};

// The raw href and its document that the script handed over under `token`, else the URL as the
// engine rebuilt it (a command link navigated by a page's own script) from no known document.
CommandLink ReadCommandLink(const QUrl& url, const QString& token) {
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString prefix = kRawPrefix + token + QLatin1Char(':');
    if (token.isEmpty() || !text.startsWith(prefix, Qt::CaseInsensitive))
        return {url.toString(), std::nullopt};
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return {url.toString(), std::nullopt};
    return {QString::fromUtf8(QByteArray::fromHex(parts[1].toLatin1())),
            QUrl(QString::fromUtf8(QByteArray::fromHex(parts[0].toLatin1()))), parts[2] == u"r"};
}

// The address of a document: moving to an anchor stays in the same one.
QUrl DocumentOf(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

BrowserPane::NavigationKind KindOf(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeTyped:
            return BrowserPane::NavigationKind::Program;
        case QWebEnginePage::NavigationTypeBackForward:
        case QWebEnginePage::NavigationTypeReload:
            return BrowserPane::NavigationKind::History;
        case QWebEnginePage::NavigationTypeLinkClicked:
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return BrowserPane::NavigationKind::Link;
        case QWebEnginePage::NavigationTypeRedirect:
            return BrowserPane::NavigationKind::Redirect;
        default:
            return BrowserPane::NavigationKind::Other;
    }
}

}  // namespace

// The pane's page: stops "dvq:" navigations, which carry commands for the program, hands every
// other navigation to the pane's check first, and keeps script messages quiet when the pane is
// silent.
class WebEnginePane::Page final : public QWebEnginePage {
public:
    Page(WebEnginePane& pane, QWebEngineProfile* profile)
        : QWebEnginePage(profile, &pane), pane_(pane) {}

    // The pane has gone and left the page to end its print: the page goes nowhere and asks
    // nothing of the pane from now on.
    void Orphan() { orphaned_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (orphaned_)
            return false;
        if (url.scheme().compare(QLatin1String("dvq"), Qt::CaseInsensitive) == 0) {
            CommandLink link = ReadCommandLink(url, pane_.linkToken_);
            // A link that a frame's script navigated to comes from no document the pane knows:
            // it does nothing. The top document's own is judged as that document.
            if (!link.Document && !isMainFrame)
                return false;
            const QUrl document = link.Document.value_or(pane_.url());
            ++pane_.linksTaken_;
            // Run after the engine's callback: the actions may open dialogs and navigate.
            QMetaObject::invokeMethod(
                &pane_,
                [pane = QPointer<WebEnginePane>(&pane_), ticket = pane_.Ticket(),
                 text = std::move(link.Text), document, byReader = link.ByReader] {
                    if (!pane || !pane->Shows(ticket))
                        return;
                    if (byReader) {
                        const quint64 navigations = pane->navigations_;
                        pane->NotifyDvqLink(text, document);
                        // The command has run: a box it brought has had the keys typed ahead.
                        KeyboardOnShow::ActionSettled();
                        // The command brought no page to this pane: the keys typed after the
                        // reader's Enter are this page's again.
                        if (pane && pane->navigations_ == navigations && pane->linkEnterHeld_) {
                            pane->linkEnterHeld_ = false;
                            pane->inputHold_->Release();
                        }
                        return;
                    }
                    // A page's script that follows a failing link again and again brings up
                    // one box.
                    const KxRtxOle::PageCallScope page(pane->linkBoxes_);
                    pane->NotifyDvqLink(text, document);
                },
                Qt::QueuedConnection);
            return false;
        }
        // A local document the program does not trust shares the origin of its own pages: it
        // never loads where one of them could be reached from it.
        if (pane_.untrustedLocal(url) &&
            (isMainFrame ? pane_.openedByTrusted_ : pane_.trusted_(pane_.url())))
            return false;
        pane_.inRequest_ = true;
        const bool cancel =
            pane_.NotifyNavigationRequest(url.toString(), KindOf(type), isMainFrame);
        pane_.inRequest_ = false;
        // The reader's link asked about: a box its refusal brings has marked itself pending.
        if (isMainFrame && type == NavigationTypeLinkClicked)
            pane_.linkNavigationAsked();
        if (cancel)
            return false;
        const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (accepted && isMainFrame) {
            // The page that was shown is going: what it asked for no longer answers.
            const bool sameDocument = type != NavigationTypeReload && url.hasFragment() &&
                                      DocumentOf(url) == DocumentOf(pane_.url());
            if (!sameDocument) {
                pane_.leave();
                pane_.accepted_ = DocumentOf(url);
            }
            // The new document must find the transport (or none) when its scripts first run.
            pane_.applyTrust(url, false);
        }
        return accepted;
    }

    QWebEnginePage* createWindow(WebWindowType type) override {
        (void)type;
        if (orphaned_)
            return nullptr;
        if (!pane_.newWindowFilter_ || pane_.newWindowFilter_()) {
            emit pane_.NewWindowRefused();
            return nullptr;
        }
        // Allowed: the page opens in a window of its own, with no program behind its links and
        // the opener's check on where it goes.
        auto* window = new WebEnginePane();
        window->pageWindow_ = true;
        if (pane_.newWindowNavigation_)
            window->SetNavigationRequestHandler(pane_.newWindowNavigation_);
        window->trusted_ = pane_.trusted_;
        window->openedByTrusted_ = pane_.trusted_ && pane_.trusted_(pane_.url());
        // Its script reaches the opener's window whatever that shows later: it goes before the
        // pane leaves the untrusted page for another, which may be one with the bridge.
        if (!window->openedByTrusted_)
            pane_.untrustedPopups_.append(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        new ActiveWindowBackOnHide(*window);
        window->resize(pane_.size());
        // The window comes on top, so it takes the keyboard, whichever window had it (the
        // opener's, where the reader followed a link, or another page's window, when a script
        // opens this one later): the reader types into the window they see, and Esc closes it.
        // The words typed meanwhile go to its page once it is there. Over a box the reader is
        // answering it waits until the box has gone.
        window->awaitFirstPage();
        window->showWhenNoBox();
        return window->page();
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (orphaned_)
            return;
        if (message.startsWith(pane_.frameToken_)) {
            // A frame of the page that is going completes for no one.
            if (pane_.leaving_)
                return;
            const QJsonObject report =
                QJsonDocument::fromJson(message.mid(pane_.frameToken_.size()).toUtf8()).object();
            QStringList frames;
            for (const QJsonValue& frame : report.value(QLatin1String("frames")).toArray())
                frames.append(frame.toString());
            emit pane_.DocumentCompleted(report.value(QLatin1String("url")).toString(), frames);
            return;
        }
        if (message.startsWith(kLinkClickPrefix)) {
            const QString mark = kLinkClickPrefix + pane_.linkToken_ + QLatin1Char(':');
            if (message.startsWith(mark))
                pane_.linkClickWord(message.mid(mark.size()));
            return;
        }
        if (message.startsWith(kLinkFocusPrefix)) {
            // Only the pane's own script holds the token.
            const QString mark = kLinkFocusPrefix + pane_.linkToken_ + QLatin1Char(':');
            if (message.startsWith(mark))
                pane_.commandLinkFocused_ = message.mid(mark.size()) == u"1";
            return;
        }
        if (message.startsWith(kMessagePrefix)) {
            // Only the program's own scripts hold the token; any other such message is a page's
            // and says nothing.
            const QString mark = kMessagePrefix + pane_.messageToken_ + QLatin1Char(':');
            if (!message.startsWith(mark))
                return;
            const qsizetype end = message.indexOf(QLatin1Char(':'), mark.size());
            if (end < 0)
                return;
            const QUrl document(
                QUrl::fromPercentEncoding(message.mid(mark.size(), end - mark.size()).toUtf8()));
            pane_.NotifyPageMessage(message.mid(end + 1), document);
            return;
        }
        if (!pane_.Silent())
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

    // A page's file input: an outside page gets no file and no dialog; a trusted one what the
    // program's chooser gives (its confined dialog), one file at most, never a folder.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override {
        (void)oldFiles;
        (void)acceptedMimeTypes;
        if ((mode != FileSelectOpen && mode != FileSelectOpenMultiple) || !trustedPage() ||
            !pane_.fileChooser_)
            return {};
        QString chosen;
        {
            const KxRtxOle::WaitScope waiting;
            chosen = pane_.fileChooser_();
        }
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    }

    // The script boxes are the program's own pages' only: an outside page's alert, question or
    // prompt shows nothing (it could repeat one box after another), and its question on leaving
    // never keeps the reader on it.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override {
        if (trustedScript(securityOrigin))
            QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    }

    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override {
        if (trustedScript(securityOrigin))
            return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
        // The engine asks its question on leaving a page through this call, in its own words
        // (the engine's text, translated as the engine does: no text of this program's).
        return msg == QCoreApplication::translate(kEngineContext, kLeaveQuestion);
    }

    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override {
        if (trustedScript(securityOrigin))
            return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
        return false;
    }

private:
    bool trustedPage() const { return !orphaned_ && pane_.trusted_ && pane_.trusted_(pane_.url()); }
    // A script of a trusted page's own documents: an outside frame in it is not.
    bool trustedScript(const QUrl& origin) const {
        return trustedPage() &&
               (origin.isEmpty() || origin.isLocalFile() ||
                origin.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0);
    }

    WebEnginePane& pane_;
    bool orphaned_ = false;
};

WebEnginePane::~WebEnginePane() {
    *whole_ = false;
    // The engine stops the program when a page goes in the middle of a print: a page still
    // printing leaves the pane and goes once its print has ended.
    if (printing_) {
        auto* printing = static_cast<Page*>(page());
        printing->Orphan();
        printing->setWebChannel(nullptr);
        printing->setParent(nullptr);
    }
}

void WebEnginePane::PrepareEngine() {
    (void)ReaderProfile::Instance().Current();
    // What the reader's pages leave goes with the reader: the engine's store, and what they
    // copied.
    ReaderTraces::Add(QStringLiteral("page-engine"), [] { ReaderProfile::Instance().Renew(); });
    ReaderTraces::Add(QStringLiteral("clipboard"), [] { ReaderClipboard::Clear(); });
}

WebEnginePane::WebEnginePane(QWidget* parent) : QWebEngineView(parent) {
    PrepareEngine();
    // A window of its own (help, a page's new window) is ready for its page's drawing when it
    // first shows.
    PageSurface::Prepare(*this);
    auto* page = new Page(*this, ReaderProfile::Instance().Current());
    ReaderProfile::Instance().Adopt(*page);
    QWebEngineScript rawHref;
    rawHref.setName(QStringLiteral("qrove-dvq-raw-href"));
    linkToken_ = QUuid::createUuid().toString(QUuid::Id128);
    rawHref.setSourceCode(QString::fromLatin1(kRawHrefScript).arg(linkToken_));
    rawHref.setInjectionPoint(QWebEngineScript::DocumentCreation);
    rawHref.setWorldId(QWebEngineScript::MainWorld);
    rawHref.setRunsOnSubFrames(true);
    page->scripts().insert(rawHref);
    frameToken_ = QStringLiteral("qrove-frame-%1:").arg(QUuid::createUuid().toString(QUuid::Id128));
    messageToken_ = QUuid::createUuid().toString(QUuid::Id128);
    QWebEngineScript frameReport;
    frameReport.setName(QStringLiteral("qrove-frame-report"));
    frameReport.setSourceCode(QString::fromLatin1(kFrameReportScript).arg(frameToken_));
    frameReport.setInjectionPoint(QWebEngineScript::DocumentCreation);
    frameReport.setWorldId(QWebEngineScript::MainWorld);
    frameReport.setRunsOnSubFrames(false);
    page->scripts().insert(frameReport);
    setPage(page);
    inputHold_ = new PaneInputHold(*this);
    // The engine drops the clicks on a page it has not drawn yet, and the keys a page gets before
    // its focus: the page answers once three of its frames have been drawn and it has the focus.
    inputHold_->SetReadyCheck([this](std::function<void(bool)> answer) {
        this->page()->runJavaScript(
            QString::fromLatin1(kInputReadyScript), QWebEngineScript::ApplicationWorld,
            [whole = whole_, answer = std::move(answer)](const QVariant& ready) {
                if (*whole)
                    answer(ready.toBool());
            });
    });
    auto* desktopGuard =
        new PaneDesktopGuard(*this, [this] { return trusted_ && trusted_(url()); });
    connect(this, &QWebEngineView::urlChanged, desktopGuard, &PaneDesktopGuard::PageChanged);
    new PaneFocusKeeper(*this);
    new PaneDragGuard(*this);
    failurePage_ = new PaneFailurePage(*this);
    // Enter on a command link: the keys typed next are meant for the page the link brings, which
    // comes once the program has taken the link and run its command.
    new PaneLinkEnter(
        *this, [this] { return commandLinkFocused_; },
        [this](unsigned long time) {
            if (isVisible())
                linkCommandAwaited(time);
        },
        [this](unsigned long time) { linkClicked(time); });
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        inputHold_->LoadBegan();
        loading_ = true;
        // The engine reports a load again: the end of this one, not the pane, finishes the page.
        unreported_ = false;
        ++unreportedWatch_;
    });
    // The navigation the pane waits for has committed. An older one that the engine had already
    // readied commits first at times, and the engine then ends its one report of the load with
    // that page: the newer page is still coming, and the going one's frames complete for no one.
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        if (!accepted_.isEmpty() && DocumentOf(url) != accepted_)
            return;
        accepted_ = QUrl();
        leaving_ = false;
    });
    connect(this, &QWebEngineView::urlChanged, this, &WebEnginePane::NavigateCompleted);
    connectPage(page);
    connect(&ReaderProfile::Instance(), &ReaderProfile::Renewed, this, &WebEnginePane::readerGone);
}

void WebEnginePane::linkCommandAwaited(unsigned long time) {
    inputHold_->Start();
    // A box the command brings takes the keys typed after the reader's action.
    KeyboardOnShow::ActionPending(time);
    awaitLinkCommand();
}

void WebEnginePane::awaitLinkCommand() {
    const quint64 links = linksTaken_;
    const quint64 navigations = navigations_;
    linkEnterHeld_ = true;
    inputArrived_ = false;
    // A link the program never takes (a page's script stopped it) holds nothing for long.
    QTimer::singleShot(kMostLinkWaitMs, this, [this, links, navigations] {
        if (linkEnterHeld_ && linksTaken_ == links && navigations_ == navigations) {
            linkEnterHeld_ = false;
            KeyboardOnShow::ActionSettled();
            inputHold_->Release();
        }
    });
}

void WebEnginePane::linkClicked(unsigned long time) {
    // Input the pane holds already (for a page coming) waits for that page.
    if (!isVisible() || inputHold_->Holding())
        return;
    linkClickHeld_ = true;
    linkNavigationAwaited_ = false;
    linkNavigationAsked_ = false;
    clickNavigations_ = navigations_;
    inputHold_->Start();
    KeyboardOnShow::ActionPending(time);
    // A click the page says nothing of (one on no element of its, a page that is going) holds
    // nothing for long.
    QTimer::singleShot(kMostClickWordMs, this, [this, click = ++linkClicks_] {
        if (linkClicks_ == click && linkClickHeld_ && !linkNavigationAwaited_)
            linkClickDone();
    });
}

void WebEnginePane::linkClickWord(const QString& word) {
    if (!linkClickHeld_ || linkNavigationAwaited_)
        return;
    // Held on until the program has taken the link and run its command.
    if (word == u"1") {
        linkClickHeld_ = false;
        awaitLinkCommand();
        return;
    }
    // Held on until the engine has asked the program about the link's navigation, which it may
    // refuse with a box; a link the engine leaves (a script's) holds nothing for long.
    if (word == u"2" && !linkNavigationAsked_) {
        linkNavigationAwaited_ = true;
        QTimer::singleShot(kMostLinkWaitMs, this, [this, click = linkClicks_] {
            if (linkClicks_ == click && linkNavigationAwaited_)
                linkClickDone();
        });
        return;
    }
    linkClickDone();
}

void WebEnginePane::linkNavigationAsked() {
    if (!linkClickHeld_)
        return;
    linkNavigationAsked_ = true;
    if (linkNavigationAwaited_)
        linkClickDone();
}

void WebEnginePane::linkClickDone() {
    if (!std::exchange(linkClickHeld_, false))
        return;
    linkNavigationAwaited_ = false;
    KeyboardOnShow::ActionSettled();
    // A page the click brought (a link of its own) holds the input for itself.
    if (!linkEnterHeld_ && navigations_ == clickNavigations_)
        inputHold_->Release();
}

void WebEnginePane::connectPage(QWebEnginePage* page) {
    // The page the reader's input waits for is the last one the program asked for: one it left
    // on the way (a blank page first) does not end the wait; one that fails or stops does.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const QUrl loaded = info.url().adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
        // Without an address awaited, the first page that is not the blank one a window starts
        // with.
        const bool awaited =
            inputAwaits_.isEmpty()
                ? !firstLoaded_ &&
                      loaded.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) != 0
                : loaded == inputAwaits_;
        if (!inputHold_->Holding() || info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
            !awaited)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            inputArrived_ = true;
        else
            inputHold_->Release();
    });
    // The end of a load, with the address it was for.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        // The engine reports one load while it is busy, whatever it was asked meanwhile: a
        // navigation it accepted then that has not committed yet, and whose own end this is
        // not, gets no report of its own. The pane waits for that page itself.
        if (!accepted_.isEmpty() && DocumentOf(info.url()) != accepted_) {
            awaitUnreported();
            return;
        }
        // The page the pane completed itself, reported again.
        if (selfFinished_ == pageSerial_) {
            loading_ = false;
            return;
        }
        accepted_ = QUrl();
        finishLoad(ok);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEnginePane::LoadingChanged);
    connect(page, &QWebEnginePage::linkHovered, this, &WebEnginePane::LinkHovered);
}

void WebEnginePane::readerGone() {
    if (page()->profile() == ReaderProfile::Instance().Current())
        return;
    // A window a page opened belongs to the reader who opened it.
    if (pageWindow_) {
        hide();
        deleteLater();
        return;
    }
    // A print under way keeps its page (emptied of the last reader's cookies and cache) until
    // the pane goes.
    if (printing_)
        return;
    renewPage();
}

void WebEnginePane::renewPage() {
    QWebEnginePage* old = page();
    auto* fresh = new Page(*this, ReaderProfile::Instance().Current());
    ReaderProfile::Instance().Adopt(*fresh);
    // The program's own scripts (command links, frame reports, the channel's layer, the page
    // scripts) go on with the pane; the page's history, form values and storage do not.
    for (const QWebEngineScript& script : old->scripts().toList())
        fresh->scripts().insert(script);
    fresh->setZoomFactor(old->zoomFactor());
    // Nothing the old page still says reaches the pane or its owners.
    old->disconnect(this);
    delete failurePage_;
    leave();
    ++unreportedWatch_;
    unreported_ = false;
    loading_ = false;
    accepted_ = QUrl();
    selfFinished_.reset();
    commandLinkFocused_ = false;
    linkEnterHeld_ = false;
    inputHold_->Release();
    setPage(fresh);
    connectPage(fresh);
    failurePage_ = new PaneFailurePage(*this);
    applyTrust(url(), true);
    // Later: the call that brought the reader's end may come from inside the old page's work.
    old->deleteLater();
}

void WebEnginePane::finishLoad(bool ok) {
    loading_ = false;
    firstLoaded_ = true;
    leaving_ = false;
    const QUrl shown = url();
    // A navigation that was checked but never committed leaves the page shown as it was.
    applyTrust(shown, true);
    NotifyLoadFinished(shown, ok);
    emit PageLoaded(shown, ok);
    if (!ok)
        return;
    // The page completes after its frames; where they are comes from the page itself. The
    // reader's input kept meanwhile goes to it then, once the program has filled it in.
    this->page()->runJavaScript(
        QString::fromLatin1(kFrameListScript), QWebEngineScript::ApplicationWorld,
        [pane = QPointer<WebEnginePane>(this), whole = whole_, ticket = Ticket(),
         shown](const QVariant& result) {
            if (!pane || !*whole)
                return;
            if (pane->Shows(ticket))
                emit pane->DocumentCompleted(shown.toString(), result.toStringList());
            if (pane->inputArrived_)
                pane->inputHold_->Release();
        });
}

void WebEnginePane::awaitUnreported() {
    unreported_ = true;
    unreportedClock_.start();
    lookUnreported(++unreportedWatch_, accepted_, -1.0);
}

void WebEnginePane::lookUnreported(quint64 watch, const QUrl& coming, double going) {
    // The document shown, when it began and whether it is complete: the coming page is a
    // document of its address that began after the going one (or after the address changed).
    page()->runJavaScript(
        QStringLiteral("[performance.timeOrigin, document.readyState, String(document.URL)]"),
        QWebEngineScript::ApplicationWorld,
        [pane = QPointer<WebEnginePane>(this), whole = whole_, watch, coming,
         going](const QVariant& result) {
            if (!pane || !*whole || pane->unreportedWatch_ != watch)
                return;
            const QVariantList answer = result.toList();
            const double began = answer.value(0).toDouble();
            const bool complete = answer.value(1).toString() == QLatin1String("complete");
            const bool committed = DocumentOf(QUrl(answer.value(2).toString())) == coming &&
                                   (pane->accepted_.isEmpty() || (going >= 0.0 && began != going));
            if ((committed && complete) || pane->unreportedClock_.elapsed() >= kMostUnreportedMs) {
                ++pane->unreportedWatch_;
                pane->unreported_ = false;
                pane->accepted_ = QUrl();
                if (committed && complete) {
                    pane->selfFinished_ = pane->pageSerial_;
                    const QUrl shown =
                        pane->url().adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
                    if (pane->inputHold_->Holding() && shown == pane->inputAwaits_)
                        pane->inputArrived_ = true;
                }
                pane->finishLoad(committed && complete);
                return;
            }
            QTimer::singleShot(kUnreportedLookMs, pane, [pane, watch, coming, began] {
                if (pane && pane->unreportedWatch_ == watch)
                    pane->lookUnreported(watch, coming, began);
            });
        });
}

namespace {

QString ResourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

void WebEnginePane::SetTrustCheck(std::function<bool(const QUrl&)> trusted) {
    trusted_ = std::move(trusted);
}

bool WebEnginePane::untrustedLocal(const QUrl& url) const {
    return trusted_ && url.isLocalFile() && !trusted_(url);
}

void WebEnginePane::SetScriptChannel(ScriptChannel* channel,
                                     std::function<bool(const QUrl&)> trusted) {
    scriptChannel_ = channel;
    trusted_ = std::move(trusted);
    if (webChannel_ == nullptr) {
        webChannel_ = new QWebChannel(this);
        QWebEngineScript layer;
        layer.setName(QStringLiteral("qrove-script-channel"));
        layer.setSourceCode(ResourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                            QLatin1Char('\n') + ResourceText(QStringLiteral(":/qrove/qrove.js")));
        layer.setInjectionPoint(QWebEngineScript::DocumentCreation);
        layer.setWorldId(QWebEngineScript::MainWorld);
        layer.setRunsOnSubFrames(false);
        page()->scripts().insert(layer);
        connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
            if (DocumentOf(url) != document_ && scriptChannel_)
                scriptChannel_->Reset();
            document_ = DocumentOf(url);
            applyTrust(url, true);
        });
    }
    const QHash<QString, QObject*> published = webChannel_->registeredObjects();
    for (QObject* object : published)
        webChannel_->deregisterObject(object);
    if (channel != nullptr)
        webChannel_->registerObject(QStringLiteral("qrove"), channel);
    applyTrust(url(), true);
}

void WebEnginePane::leave() {
    ++pageSerial_;
    leaving_ = true;
    commandLinkFocused_ = false;
    linkBoxes_.Clear();
    // Now, not from the event loop: the next document may commit before a deferred close.
    const QList<QPointer<WebEnginePane>> popups = std::move(untrustedPopups_);
    untrustedPopups_.clear();
    for (const QPointer<WebEnginePane>& popup : popups)
        delete popup.data();
    // Calls the going page still makes would act on the next one.
    if (scriptChannel_)
        scriptChannel_->SetTrusted(false);
}

void WebEnginePane::applyTrust(const QUrl& url, bool committed) {
    if (webChannel_ == nullptr)
        return;
    const bool trusted = scriptChannel_ && trusted_ && trusted_(url);
    QWebChannel* wanted = trusted ? webChannel_ : nullptr;
    if (page()->webChannel() != wanted)
        page()->setWebChannel(wanted, QWebEngineScript::MainWorld);
    if (committed && scriptChannel_)
        scriptChannel_->SetTrusted(trusted);
}

void WebEnginePane::Navigate(const QUrl& url) {
    ++navigations_;
    linkEnterHeld_ = false;
    // The program has moved on from the page shown: its answers stop now, not when the engine
    // gets to the navigation.
    leave();
    if (held()) {
        held_ = url;
        holding_ = true;
        boundHold();
        return;
    }
    // Clicks and keys that come before the new page is there are meant for it.
    if (isVisible()) {
        inputAwaits_ = url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
        inputArrived_ = false;
        inputHold_->Start();
    }
    // An address still waiting for the release (queued after the lead's page) is older than
    // this one: it never loads.
    holding_ = false;
    held_ = QUrl();
    // A navigation asked for while the engine checks another one starts after that check.
    if (inRequest_) {
        QMetaObject::invokeMethod(
            this, [this, url] { load(url); }, Qt::QueuedConnection);
        return;
    }
    load(url);
}

void WebEnginePane::ShowWindow() {
    askKeyboard(QApplication::activeWindow());
    show();
    raise();
    activateWindow();
    // As soon as it is on the screen, not once the program has heard so.
    KeyboardOnShow::TakeNow(*this);
}

void WebEnginePane::showWhenNoBox() {
    if (QApplication::activeModalWidget() == nullptr) {
        ShowWindow();
        return;
    }
    // The box gives the keyboard back to the window it came over as it goes.
    auto* waiter = new QObject(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, waiter, [this, waiter] {
        if (QApplication::activeModalWidget() != nullptr)
            return;
        waiter->deleteLater();
        ShowWindow();
    });
}

void WebEnginePane::askKeyboard(QWidget* from) {
    keyboardAsked_ = true;
    if (from != this)
        keyboardFrom_ = from;
    // Until the window system hands this window the keyboard, the keys the reader types for it
    // still reach the window that had it; and the window system hands those on a moment after
    // this window has it. They are this window's.
    if (!std::exchange(catching_, true))
        qApp->installEventFilter(this);
    const quint64 ask = ++keyboardAsks_;
    QTimer::singleShot(kMostKeyboardWaitMs, this, [this, ask] {
        if (keyboardAsks_ != ask)
            return;
        stopCatching();
        // A window system that never hands it over keeps no key from the reader for long.
        if (keyboardAsked_)
            keyboardCame();
    });
}

void WebEnginePane::keyboardCame() {
    keyboardAsked_ = false;
    // The keys caught on their way elsewhere go to the page, once it takes them.
    if (std::exchange(keysCaught_, false) && firstLoaded_ && !loading_)
        inputHold_->Release();
}

void WebEnginePane::stopCatching() {
    if (std::exchange(catching_, false))
        qApp->removeEventFilter(this);
}

bool WebEnginePane::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!catching_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease) ||
        !watched->isWidgetType() || !isVisible())
        return QWebEngineView::eventFilter(watched, event);
    const QWidget* widget = static_cast<QWidget*>(watched);
    const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
    if (widget->window() == this) {
        ownKeys_[nextOwnKey_++ % ownKeys_.size()] = stamp;
        return QWebEngineView::eventFilter(watched, event);
    }
    // Keys for another of the program's windows while this one has or waits for the keyboard:
    // those the window system still hands there, and those that reach a page there after the
    // key that opened this window (kept by that page's pane while it loaded, the page leaves them
    // alone and its pane hands them on). A key this window had itself, which its page left alone
    // and its pane hands to the window's parent, is not one of them; a box is the reader's to
    // answer.
    if (QApplication::activeModalWidget() != nullptr ||
        (!keyboardAsked_ && QApplication::activeWindow() != this) ||
        (!event->spontaneous() &&
         std::find(ownKeys_.cbegin(), ownKeys_.cend(), stamp) != ownKeys_.cend()))
        return QWebEngineView::eventFilter(watched, event);
    inputHold_->Keep(*static_cast<QInputEvent*>(event));
    if (keyboardAsked_)
        keysCaught_ = true;
    else if (firstLoaded_ && !loading_)
        inputHold_->Release();
    return true;
}

bool WebEnginePane::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WinIdChange:
            // A window system's window made anew (the pane is made for its page's drawing from
            // the start, but a change of its kind remakes it) comes without the keyboard that the
            // old one had or asked for. Unless another window took it since.
            if (isWindow() && isVisible() &&
                (keyboardAsked_ || QApplication::activeWindow() == this)) {
                askKeyboard(keyboardFrom_);
                QTimer::singleShot(0, this, [this] {
                    const QWidget* active = QApplication::activeWindow();
                    if (keyboardAsked_ && isVisible() &&
                        (active == nullptr || active == keyboardFrom_ || active == this))
                        activateWindow();
                });
            }
            break;
        case QEvent::WindowActivate:
            if (keyboardAsked_)
                keyboardCame();
            break;
        case QEvent::Hide:
            if (keyboardAsked_)
                keyboardCame();
            stopCatching();
            break;
        default:
            break;
    }
    return QWebEngineView::event(event);
}

void WebEnginePane::awaitFirstPage() {
    inputAwaits_ = QUrl();
    inputArrived_ = false;
    inputHold_->Start();
}

void WebEnginePane::FollowFirstPageOf(WebEnginePane& lead) {
    lead_ = &lead;
    released_ = lead.firstLoaded_;
    // Once the event loop has had the lead's page painted.
    connect(&lead, &WebEnginePane::PageLoaded, this, &WebEnginePane::releaseHeld,
            Qt::QueuedConnection);
}

void WebEnginePane::setVisible(bool visible) {
    if (visible && held()) {
        // Hidden explicitly, so that showing the window does not show it either.
        showHeld_ = true;
        boundHold();
        QWebEngineView::setVisible(false);
        return;
    }
    showHeld_ = false;
    QWebEngineView::setVisible(visible);
}

void WebEnginePane::boundHold() {
    // A lead whose first page never ends (a check refused it before it began) holds no one for
    // long.
    if (std::exchange(bounded_, true))
        return;
    QTimer::singleShot(kMostHeldMs, this, &WebEnginePane::releaseHeld);
}

void WebEnginePane::releaseHeld() {
    if (std::exchange(released_, true))
        return;
    if (std::exchange(showHeld_, false))
        QWebEngineView::setVisible(true);
    if (!std::exchange(holding_, false))
        return;
    const QUrl url = std::exchange(held_, QUrl());
    if (inRequest_) {
        QMetaObject::invokeMethod(
            this, [this, url] { load(url); }, Qt::QueuedConnection);
        return;
    }
    load(url);
}

QUrl WebEnginePane::Url() const {
    return url();
}

QString WebEnginePane::Title() const {
    return title();
}

void WebEnginePane::Stop() {
    // A page the pane waits for itself stops with the rest: the engine reports no end of it.
    accepted_ = QUrl();
    if (std::exchange(unreported_, false)) {
        ++unreportedWatch_;
        loading_ = false;
    }
    // The page shown stays: the reader's input is its own again.
    inputHold_->Release();
    // A page still waiting for the lead pane's is stopped before it starts.
    holding_ = false;
    held_ = QUrl();
    // Inside a navigation check the navigation is refused instead.
    if (!inRequest_)
        stop();
}

bool WebEnginePane::ZoomRange(qint32& Current, qint32& Low, qint32& High) const {
    Low = kZoomLowest;
    High = kZoomHighest;
    Current = HtmlZoom::FontSizeToHtmlRange(static_cast<float>(zoomFactor() * 10.0 + 0.01));
    return false;
}

bool WebEnginePane::SetZoomLevel(qint32 Level) {
    setZoomFactor(HtmlZoom::HtmlRangeToFontSize(qBound(kZoomLowest, Level, kZoomHighest)) / 10.0);
    return false;
}

void WebEnginePane::StopWait(qint32 TimeoutMs) {
    Stop();
    if (!loading_)
        return;
    // The engine ends a load through the event loop: wait in one that takes no input.
    const KxRtxOle::WaitScope waiting;
    QEventLoop wait;
    QTimer::singleShot(TimeoutMs, &wait, &QEventLoop::quit);
    connect(this, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void WebEnginePane::CopySelection() {
    triggerPageAction(QWebEnginePage::Copy);
}

void WebEnginePane::RunScript(const QString& source, ScriptResult done) {
    // The answer belongs to the page that was asked: when another is shown, or on its way, by
    // the time it comes, it is dropped here for every caller.
    page()->runJavaScript(source, QWebEngineScript::MainWorld,
                          [pane = QPointer<WebEnginePane>(this), whole = whole_, ticket = Ticket(),
                           done](const QVariant& result) {
                              if (pane && *whole && pane->Shows(ticket) && done)
                                  done(result);
                          });
}

void WebEnginePane::AddPageScript(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(QString::fromLatin1(kPageScriptFrame)
                             .arg(source, kMessagePrefix + messageToken_ + QLatin1Char(':')));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page()->scripts().insert(script);
}

bool WebEnginePane::GoBack() {
    leave();
    back();
    return false;
}

bool WebEnginePane::GoForward() {
    leave();
    forward();
    return false;
}

bool WebEnginePane::Refresh() {
    leave();
    triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    return false;
}

bool WebEnginePane::SaveAs(const QStringList& Folders, const QString& Language) {
    QString path;
    if (!Folders.isEmpty()) {
        const QString offered = QDir(Folders.first()).filePath(title());
        if (saveChooser_) {
            const KxRtxOle::WaitScope waiting;
            path = saveChooser_(Folders, offered, Language);
        }
        if (path.isEmpty())
            return false;
    }
    // The page goes where the program may write, never through a link to elsewhere.
    const bool inside = std::any_of(Folders.cbegin(), Folders.cend(), [&path](const QString& f) {
        return KxRtxOle::Utility::InsideFolder(path, f);
    });
    if (!inside) {
        KxRtxOle::Utility::ErrorArgs error;
        error.number = kErrPathAccess;
        error.source = QStringLiteral("WebEnginePane.SaveAs");
        error.description =
            Folders.isEmpty()
                ? QCoreApplication::translate("WebEnginePane",
                                              "Nessuna cartella in cui salvare la pagina.")
                : QCoreApplication::translate("WebEnginePane",
                                              "Il file %1 non è in una cartella di esportazione.")
                      .arg(QDir::toNativeSeparators(path));
        KxRtxOle::Utility::ErrorPush(error);
        return true;
    }
    page()->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    return false;
}

QPrinter& WebEnginePane::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool WebEnginePane::PrintSetup() {
    // Answered by Esc or Enter, it hands on to the page the keys the reader typed right after,
    // which the display sent to its window before the program gave the keyboard back.
    (void)AnsweredDialog::Exec(
        std::make_unique<HiddenOnAnswer<QPageSetupDialog>>(&Printer(), this));
    return false;
}

bool WebEnginePane::Print(bool ShowDialog) {
    // One print at a time: the engine holds the printer until it has drawn the page.
    if (printing_)
        return true;
    QPrinter& printer = Printer();
    if (ShowDialog) {
        if (!PrinterChoice::Ask(printer, this))
            return false;
    }
    printing_ = true;
    // The page laid out for paper as a PDF document, kept as text: to a file it is written as it
    // is, to a printer it goes to the queue whole. Drawing it here as a picture at the printer's
    // resolution would take seconds a page and send the queue a heavy image.
    const bool toFile =
        printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    PrinterQueue::Job job;
    job.Printer = ShowDialog || printQueue_.isEmpty() ? printer.printerName() : printQueue_;
    job.Title = title();
    job.Copies = printer.copyCount();
    if (printer.duplex() == QPrinter::DuplexLongSide || printer.duplex() == QPrinter::DuplexAuto)
        job.Sides = QStringLiteral("two-sided-long-edge");
    else if (printer.duplex() == QPrinter::DuplexShortSide)
        job.Sides = QStringLiteral("two-sided-short-edge");
    const QString file = printer.outputFileName();
    page()->printToPdf(
        [this, pane = QPointer<WebEnginePane>(this), whole = whole_,
         printed = QPointer<QWebEnginePage>(page()), toFile, file,
         job = std::move(job)](const QByteArray& pdf) mutable {
            if (!*whole) {
                // The pane has gone and left the page to end its print.
                if (printed && printed->parent() == nullptr)
                    printed->deleteLater();
                return;
            }
            if (pane.isNull())
                return;
            const auto ended = [this](bool ok) {
                printing_ = false;
                NotifyPrintEnded(ok);
            };
            if (pdf.isEmpty()) {
                ended(false);
            } else if (toFile) {
                ended(!KxRtxOle::Utility::FileWriteReplacing(
                    file, [&pdf](QIODevice& out) { return out.write(pdf) != pdf.size(); }));
            } else {
                job.Pdf = pdf;
                PrinterQueue::Submit(std::move(job), this,
                                     [ended](bool ok, const QString&) { ended(ok); });
            }
        },
        printer.pageLayout());
    return false;
}

void WebEnginePane::contextMenuEvent(QContextMenuEvent* event) {
    // The engine's own menu (save, open in a new window, view the source, inspect) is no part
    // of a public terminal: a click the profile leaves to the pages reaches the page alone.
    event->accept();
}

bool WebEnginePane::focusNextPrevChild(bool next) {
    // The engine hands the focus on when Tab leaves the page's last stop, a moment after the
    // key: if the focus has left the pane meanwhile, it was handed on already, and moving it
    // again would skip the reader's next stop.
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || (focus != this && !isAncestorOf(focus)))
        return true;
    return QWebEngineView::focusNextPrevChild(next);
}
