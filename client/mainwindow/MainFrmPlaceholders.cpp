/*
 * Connects the main window's browser panes to the page code that fills placeholders, and runs page
 * refresh and text search on a given pane. Before each fill the window hands over callbacks that
 * look up images, record fields and the current browse key. They read the top stack frame when
 * they are called, so a value follows the view shown at that moment. Refresh shares the
 * already-stored flags with the page-completion step, and search keeps its state in the window
 * between calls.
 */
#include <QUrl>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qcliStack.h"
#include "client/present/KXCliModBrowser.h"
#include "client/present/frmHtmlFind.h"
#include "client/present/qlcModuleImages.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The image routines' questions and errors go to the reader through the program's boxes.
class ProgramImagePort final : public qlcModule::ImagePort {
public:
    // Keeps only a reference, so the globals must outlive the port.
    explicit ProgramImagePort(qlcGlobals& globals) : globals_(globals) {}
    void DispError(qint32 style) override { (void)qlcModule::DispError(globals_, {}, style); }
    qint32 DispMessage(const QString& text, qint32 style, const QString& title) override {
        return qlcModule::DispMessage(globals_, text, style, title);
    }
    QString AppMessage(const QString& key) override {
        return modAppMsg::AppMessage(globals_.Registry, key);
    }

private:
    qlcGlobals& globals_;
};

}  // namespace

// Both the pane's own address and, when one is given, the frame's address must pass PageTrusted;
// otherwise the method returns before any source is set.
void MainFrm::DocumentReplace(BrowserPane& Browser, bool Caption, const QString& FrameUrl) {
    // Web-client and other outside pages keep their text as it came, in frames too.
    if (!PageTrusted(Browser.Url()) || (!FrameUrl.isEmpty() && !PageTrusted(QUrl(FrameUrl))))
        return;
    // Created on first use and then kept; it must exist before the Image callback below
    // dereferences it.
    if (!imagePort_)
        imagePort_ = std::make_unique<ProgramImagePort>(globals_);
    PlaceholderSources& s = pages_.Sources();
    s.Session = globals_.Registry;
    s.InfoFolders = TrustedFolders();
    s.Image = [this] {
        if (globals_.Registry == nullptr)
            return QString();
        return qlcModule::ImageFileResolve(globals_.Images, *imagePort_, *globals_.Registry, false,
                                           false);
    };
    s.ImageList = [this] { return ImageListResolve(); };
    // Gives the text of the top record's field with this tag. Without a record, or when the load
    // returns zero or less, the placeholder gets an empty string.
    s.Field = [this](qint32 code) {
        qcliStack* top = qlcModule::StackTop(stack_);
        if (top == nullptr || !top->HasRecord())
            return QString();
        QByteArray value;
        qint32 tag = code;
        const KxRtxOle::Utility::ExitBlock keep;
        if (qlcModule::RecordFieldLoad(top->Record(), value, nullptr, &tag) <= 0)
            return QString();
        return KxRtxOle::Utility::FromCp1252(value);
    };
    s.Key = [this] {
        qcliStack* top = qlcModule::StackTop(stack_);
        if (top == nullptr || !top->HasBrowse())
            return QString();
        // Row and key numbers count from 1: with CurrRow 3 and CurrKey 0 the result is empty and
        // no key is loaded.
        qlcBrowse& browse = top->Browse();
        // The key of the list's current row.
        if (browse.CurrRow < 1 || browse.CurrKey < 1)
            return QString();
        qint32 keyNo = browse.CurrKey;
        QString key;
        qint32 occurrences = 0;
        const KxRtxOle::Utility::ExitBlock keep;
        if (qlcModule::BrowseKeyLoad(stack_.Context, browse, keyNo, 0, key, occurrences) != 0)
            return QString();
        return key;
    };
    pages_.DocumentReplace(
        Browser, Caption, [this](const QString& context) { (void)SetCaption(context); }, {},
        FrameUrl);
}

void MainFrm::AsyncMessageSet(const QString& Key, const QString& Text) {
    pages_.AsyncMessageSet(Key, Text);
}

bool MainFrm::RefreshHtml(BrowserPane& Browser) {
    // The page-completion step reads the main pane's flag for the main pane, the other one for
    // the others.
    bool& skip =
        &Browser == &window_.HtmlWeb() ? stack_.UrlAlreadyStored : stack_.TipsUrlAlreadyStored;
    // Set before the refresh starts, so that a completion arriving early already finds it. A
    // failed refresh takes it back, or the next page to complete would meet a mark not meant for
    // it.
    skip = true;
    if (KXCliMod::HtmlRefresh(Browser)) {
        skip = false;
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.RefreshHtml"), 4);
        return true;
    }
    return false;
}

bool MainFrm::HtmlSearch(BrowserPane& Browser, bool ShowDialog) {
    // Text and flags are passed by reference, so the form's choices go back to the search through
    // them.
    const KXCliMod::FindDialog dialog = [this](QString& text, qint32& flags) {
        frmHtmlFind form([this](frmHtmlFind& f) { return window_.ShowFindDialog(f); });
        return form.Find(text, flags);
    };
    const KXCliMod::FindQuestion question = [this](const QString& text, qint32 style,
                                                   const QString& title) {
        return qlcModule::DispMessage(globals_, text, style, title);
    };
    return KXCliMod::HtmlSearch(Browser, ShowDialog, findState_, dialog, question);
}
