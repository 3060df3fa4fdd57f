#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/rtx/Collection.h"

class BrowserPane;

namespace KxRegSvr {
class Registry;
}

// The placeholders of a loaded page, filled by the main window once the page has loaded: the
// configuration's variables and messages, pending asynchronous messages, the image view's image
// and image list, fields of the current record, the current browse key and file-dependent
// texts. Markers are matched without case; each has a tag form ("<DVQ@VAR>…</DVQ@VAR>") and, for
// some, a comment form ("<!-- DVQ@VAR>…</DVQ@VAR -->"); the older spelling without "@" works
// the same. Record values and keys are inserted escaped.
//
// Substitution is for the program's own pages only: the caller runs it on pages of the
// configuration's folders and the program's temp pages, never on web-client pages.

// Where the values of the placeholders come from. A source that is not set gives empty values.
struct PlaceholderSources {
    KxRegSvr::Registry* Session = nullptr;  // variables and message table
    std::function<QString()> Image;         // the current image's <img> tag, "" when none
    std::function<QString()> ImageList;     // the image list's HTML, "" when none
    // The value of field `code` of the current record, already escaped for HTML; "" when none.
    std::function<QString(qint32 code)> Field;
    // The display text of the current browse key as stored (escaped here); "" when none.
    std::function<QString()> Key;
    // Folders whose files the information form may test; a path elsewhere counts as missing.
    QStringList InfoFolders;
};

// The texts of a loaded document that substitution reads and writes.
struct PageDocumentText {
    QStringList Scripts;  // innerHTML of each script element, in document order
    QString Title;
    QString Body;  // innerHTML of the body
};

// Which parts of a PageDocumentText the substitution changed, so that only those are written
// back to the page.
struct PageDocumentChanges {
    QList<bool> Scripts;
    bool Title = false;
    bool Body = false;
};

class PageSubstitution final {
public:
    // Sets the window caption's context text from a page title.
    using CaptionSetter = std::function<void(const QString& context)>;

    explicit PageSubstitution(PlaceholderSources sources = {}) : sources_(std::move(sources)) {}

    PlaceholderSources& Sources() { return sources_; }

    // Substitutes every placeholder of `Text` in place; `Changed` tells whether anything was
    // replaced or inserted. True on failure (recorded as "MainFrm.DocumentReplaceVars"): the
    // text keeps what was replaced so far.
    [[nodiscard]] bool DocumentReplaceVars(QString& Text, bool& Changed);

    // Substitutes the scripts (twice over), the title and the body of a loaded document,
    // recording in `Changes` what to write back. With `Caption`, a non-empty title becomes the
    // caption's context text through `setCaption`. True on failure (recorded as
    // "MainFrm.DocumentReplace").
    [[nodiscard]] bool DocumentReplace(PageDocumentText& Document, bool Caption,
                                       PageDocumentChanges& Changes,
                                       const CaptionSetter& setCaption = {});

    // DocumentReplace on the page `Pane` shows: its texts are read, substituted and the changed
    // ones written back, each through one script. The pane answers later: the work ends in
    // its callbacks, and `done` (when given) runs once the page has its texts back (true when
    // they could not be read). A page that went before the answer is left alone; a pane that
    // never answers leaves the page as it is. With `FrameUrl`, the document is that of the
    // page's frame now showing that address (as the page reports its frames), when the page may
    // reach it.
    void DocumentReplace(BrowserPane& Pane, bool Caption, CaptionSetter setCaption = {},
                         std::function<void(bool failed)> done = {}, const QString& FrameUrl = {});

    // Keeps `Text` under `Key` until a page's asynchronous-message comment of that key shows it
    // once.
    void AsyncMessageSet(const QString& Key, const QString& Text);
    const KxRtxOle::Collection<QString>& AsyncMessages() const { return asyncMessages_; }

private:
    PlaceholderSources sources_;
    KxRtxOle::Collection<QString> asyncMessages_;
    // The pane's answers come after this object may have gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
