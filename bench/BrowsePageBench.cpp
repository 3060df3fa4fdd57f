// The browse view's page over an index of 1,000,000 keys, drawn into the rows' backing image as
// the window draws it (800 by 600 pixels, 2 rows a key with the occurrence count):
// - a page down (the page built from the previous page's last key and drawn);
// - a one-row step down from the toolbar (the pixels moved, one key loaded, one row drawn);
// - the last key (a page built backwards).
// A frame lasts 16 ms; each of these should take a small part of it.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/views/RowPicImage.h"
#include "client/database/CatalogWriter.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "platform/browser/BrowserPane.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kKeys = 1'000'000;

// Stands in for a browser: it remembers the last address it was sent to and loads nothing, so no
// web engine takes part in the timings.
class BlankPane final : public BrowserPane {
public:
    void Navigate(const QUrl& url) override { url_ = url; }
    QUrl Url() const override { return url_; }
    QString Title() const override { return {}; }
    void Stop() override {}
    bool Busy() const override { return false; }
    void SetSilent(bool) override {}
    bool Silent() const override { return true; }

private:
    QUrl url_;
};

// Gives MainFrm the window it requires without opening one. Apart from handing out the blank pane,
// its methods do nothing or return a fixed value.
class BenchWindow final : public MainFrmPort {
public:
    void SetWindowCaption(const QString&) override {}
    void SetShellPanelVisible(bool) override {}
    void SetIdleTimerEnabled(bool) override {}
    BrowserPane& HtmlWeb() override { return pane_; }
    bool HookInstall() override { return false; }
    void HookRemove() override {}
    void TakeFocus() override {}

private:
    BlankPane pane_;
};

// Only the picture is real: rows are drawn into an 800 by 600 image, so the drawing is part of
// what is timed. Scroll bar, input box and panels ignore what they are told.
class BenchView final : public BrowseViewPort {
public:
    BenchView() { picture.Resize(800, 600); }
    RowPicPort& RowPic() override { return picture; }
    void ScrollBarSet(bool, qint16, qint16) override {}
    void InputBoxSetText(const QString&) override {}
    QString InputBoxText() const override { return {}; }
    void InputBoxSetCaption(const QString&) override {}
    void InputBoxSetFont(const KxRegSvr::FontDef&) override {}
    bool InputBoxEnabled() const override { return false; }
    void InputBoxFocus() override {}
    void SetPanelText(qint32, const QString&) override {}
    void SetPanel3Shown(bool) override {}
    bool LayoutPanes(qint32, bool) override { return false; }
    void MainFocus() override {}

    RowPicImage picture;
};

// The order of the members matters. MainFrm is built on the globals and the window, and
// MainFrmBrowse on MainFrm and the view; since members are destroyed in reverse, both go before
// the things they refer to.
struct Session {
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    BenchWindow window;
    BenchView view;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmBrowse> browse;
};

// Opens the browse once, on the first call, and every benchmark then works on that same session.
// Whatever position one leaves behind is where the next one finds the list.
Session& session() {
    static const std::unique_ptr<Session> data = [] {
        // QGuiApplication keeps references to argc and argv, so they are static and live as long
        // as it does.
        static int argc = 1;
        static char name[] = "browse_page_bench";
        static char* argv[] = {name, nullptr};
        // Must be set before the application is constructed, which is when Qt chooses its platform
        // plugin; "offscreen" lets the benchmark run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Its construction finishes before that of the session, so at exit the session and its
        // image are destroyed while the application still exists.
        static QGuiApplication app(argc, argv);
        auto s = std::make_unique<Session>();
        const QString folder = s->dir.path() + "/";
        auto database = std::make_shared<KxRegSvr::Database>();
        database->Name = "BENCH";
        database->Folder = folder;
        database->FilePrefix = "B";
        std::vector<CatalogWriter::IndexKey> keys;
        keys.reserve(kKeys);
        for (qint32 n = 1; n <= kKeys; ++n) {
            // The padded number keeps the titles in ascending order, from "TITLE OF BOOK
            // 000000001" on, with one record for each.
            keys.push_back(CatalogWriter::IndexKey::WithRecords(
                "TITLE OF BOOK " + QByteArray::number(n).rightJustified(9, '0'), {n}));
        }
        if (CatalogWriter::WriteIndex(folder + "B_I.KEYS", keys, 800, 0))
            std::abort();
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = "KEYS";
        index->Code = "KEYS";
        auto def = std::make_shared<KxRegSvr::BrowseDef>();
        def->Name = "KEYS";
        def->IndexName = "KEYS";
        def->DisplayFlags = 5;
        def->ShowOccurrences = 1;
        def->ScrollBar = true;
        def->Font.Name = "DejaVu Sans Mono";
        if (database->Indexes.Add(index, "KEYS") || database->Browses.Add(def, "KEYS") ||
            s->registry.Databases().Add(database, "BENCH") || s->registry.SelectDatabase("BENCH")) {
            std::abort();
        }
        // The registry is put in place before MainFrm is built on these globals. The stack's own
        // context needs it too, along with the temporary folder, before the browse is opened.
        s->globals.Registry = &s->registry;
        s->frm = std::make_unique<MainFrm>(s->globals, s->window);
        s->frm->Stack().Context.Registry = &s->registry;
        s->frm->Stack().Context.TempDir = s->dir.path();
        s->browse = std::make_unique<MainFrmBrowse>(*s->frm, s->view);
        if (qlcModule::StackPush(s->frm->Stack()) || qlcModule::StackPush(s->frm->Stack()))
            std::abort();
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = "KEYS";
        // Passed as a variable because OpenBrowse may write to it; the result is not used here.
        qint32 flags = 0;
        if (s->browse->OpenBrowse(rec, flags))
            std::abort();
        return s;
    }();
    return *data;
}

// Looks up the top of the stack at each call instead of keeping a reference, so it follows any
// change of the stack.
qlcBrowse& list() {
    return qlcModule::StackTop(session().frm->Stack())->Browse();
}

void BM_BrowsePageDown(benchmark::State& state) {
    MainFrmBrowse& browse = *session().browse;
    // Google Benchmark may call this function several times with different iteration counts. Going
    // to the first key each time gives every call the same start, whatever ran before on the
    // shared session.
    if (browse.BrowseTop())
        std::abort();
    for (auto _ : state) {
        if (browse.BrowsePageDown())
            std::abort();
    }
    // Read after the loop, so these describe the last page shown; they help to judge the time per
    // page by the number of rows and keys it holds.
    state.counters["rows"] = list().ListRows;
    state.counters["keys_per_page"] = list().KeyList.Count();
}
BENCHMARK(BM_BrowsePageDown)->Unit(benchmark::kMicrosecond);

void BM_BrowseRowDownScroll(benchmark::State& state) {
    MainFrmBrowse& browse = *session().browse;
    // Starts from the first key for the same reason as the page-down benchmark; every iteration
    // then moves on from the row the last one reached.
    if (browse.BrowseTop())
        std::abort();
    for (auto _ : state) {
        if (browse.BrowseRowDown(false))
            std::abort();
    }
}
BENCHMARK(BM_BrowseRowDownScroll)->Unit(benchmark::kMicrosecond);

// Needs no reset to the top: each iteration asks for the end of the list again, so from the second
// one on the list already stands there.
void BM_BrowseBottom(benchmark::State& state) {
    MainFrmBrowse& browse = *session().browse;
    for (auto _ : state) {
        if (browse.BrowseBottom())
            std::abort();
    }
}
BENCHMARK(BM_BrowseBottom)->Unit(benchmark::kMicrosecond);

}  // namespace
