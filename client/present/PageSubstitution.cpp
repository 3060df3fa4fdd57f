/*
 * Replaces the placeholders in a page's scripts, title and body with values from the session, the
 * callbacks in `sources_` and the waiting asynchronous messages. DocumentReplaceVars works through
 * one text, form by form, and the first DocumentReplace applies it to the three parts of a
 * document and notes which changed. The second DocumentReplace reads those parts from a live pane
 * by script, uses the first on them and sends back only the changes. Its two scripts answer later,
 * so the result comes through `done`. Messages set beforehand wait until a text with their marker
 * is processed.
 */
#include "client/present/PageSubstitution.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/browser/BrowserPane.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"

namespace {

// Where a placeholder's value comes from; forms that differ only in spelling share a source.
enum class Source { Variables, Messages, Async, Image, ImageList, Field, Key, Info };

// The placeholder forms in the order they are processed; `each` replaces every occurrence,
// otherwise only the first and only with a value.
struct Marker {
    const char* open;
    const char* close;
    Source source;
    // False also means that an empty value leaves the placeholder standing; with true an empty
    // value removes it.
    bool each;
};

// The order matters: a value brought in by one form may hold placeholders of a later form, and
// these are still replaced in the same run.
constexpr Marker kMarkers[] = {
    {"<DVQ@VAR>", "</DVQ@VAR>", Source::Variables, true},
    {"<DVQVAR>", "</DVQVAR>", Source::Variables, true},
    {"<!-- DVQ@VAR>", "</DVQ@VAR -->", Source::Variables, true},
    {"<!-- DVQVAR>", "</DVQVAR -->", Source::Variables, true},
    {"<!-- DVQ@SYSMSG>", "</DVQ@SYSMSG -->", Source::Messages, true},
    {"<!-- DVQSYSMSG>", "</DVQSYSMSG -->", Source::Messages, true},
    {"<!-- DVQ@ASYNCMSG", "-->", Source::Async, true},
    {"<!-- DVQASYNCMSG", "-->", Source::Async, true},
    {"<DVQ@IMAGE>", "</DVQ@IMAGE>", Source::Image, false},
    {"<DVQIMAGE>", "</DVQIMAGE>", Source::Image, false},
    {"<DVQ@IMAGELIST>", "</DVQ@IMAGELIST>", Source::ImageList, false},
    {"<DVQIMAGELIST>", "</DVQIMAGELIST>", Source::ImageList, false},
    {"<DVQ@FIELD>", "</DVQ@FIELD>", Source::Field, true},
    {"<DVQFIELD>", "</DVQFIELD>", Source::Field, true},
    {"<DVQ@KEY>", "</DVQ@KEY>", Source::Key, true},
    {"<DVQKEY>", "</DVQKEY>", Source::Key, true},
    {"<!-- DVQ@INFO>", "</DVQ@INFO -->", Source::Info, true},
    {"<!-- DVQINFO>", "</DVQINFO -->", Source::Info, true},
};

// Each search starts again at the top of the text, so a value that holds its own placeholder
// would be replaced forever: a form gets this many replacements beyond the placeholders the
// text held when the form's turn came.
constexpr qint32 kExtraRounds = 16;

// Case must not count: the HTML parser lowers tag names, so a body read back through innerHTML has
// <dvq@var> where the page's source had <DVQ@VAR>.
qsizetype find(const QString& text, const char* marker, qsizetype from) {
    return text.indexOf(QLatin1String(marker), from, Qt::CaseInsensitive);
}

}  // namespace

bool PageSubstitution::DocumentReplaceVars(QString& Text, bool& Changed) {
    Changed = false;
    const PlaceholderSources& s = sources_;

    // Gives the value for one placeholder, or an empty string when its source is absent or refuses
    // the content. `contentAt` is a position in `Text` itself, so `Text` must not change between
    // the search and this call.
    auto value = [&](Source source, const QString& content, qsizetype contentAt) -> QString {
        switch (source) {
            case Source::Variables:
            case Source::Messages: {
                if (s.Session == nullptr)
                    return {};
                const KxRegSvr::TextItems& items = source == Source::Variables
                                                       ? s.Session->Variables().Items
                                                       : s.Session->Config().Messages.Items;
                return s.Session->SubstituteVars(content, items);
            }
            case Source::Image:
                return s.Image ? s.Image() : QString();
            case Source::ImageList:
                return s.ImageList ? s.ImageList() : QString();
            case Source::Field: {
                // The code is read from the four characters after the marker, whatever follows.
                const double number =
                    std::nearbyint(KxRtxOle::Utility::LeadingNumber(Text.mid(contentAt, 4)));
                // For "12</DVQ@FIELD>" the four characters are "12</", which give field 12. The
                // negated test also refuses a value that is not a number.
                if (!s.Field || !(number >= 1 && number <= 65535))
                    return {};
                return s.Field(static_cast<qint32>(number));
            }
            case Source::Key:
                // The key goes into the page escaped, and escaping needs the session; without one
                // the value is empty.
                if (!s.Key || s.Session == nullptr)
                    return {};
                return s.Session->HtmlEscape(s.Key());
            case Source::Info: {
                // The content is a path, "::" and a text: "dir/a.txt::More" shows "More" if
                // dir/a.txt exists inside one of the info folders.
                const qsizetype split = content.indexOf(QLatin1String("::"));
                if (split < 0)
                    return {};
                const QString path = content.left(split);
                bool inside = false;
                for (const QString& folder : s.InfoFolders)
                    inside = inside || KxRtxOle::Utility::InsideFolder(path, folder);
                // The folder test comes first, so a path outside the folders is not looked up on
                // disk; with no folders listed, none qualifies.
                if (!inside || KxRtxOle::Utility::FileTest(path) != KxRtxOle::Utility::FileFound)
                    return {};
                return content.mid(split + 2);
            }
            // Listed only to complete the switch: the loop below handles these markers itself and
            // does not ask for a value.
            case Source::Async:
                break;
        }
        return {};
    };

    for (const Marker& m : kMarkers) {
        const qsizetype openSize = static_cast<qsizetype>(qstrlen(m.open));
        const qsizetype closeSize = static_cast<qsizetype>(qstrlen(m.close));
        // These markers stay in the text and the message is put in behind them, so a later message
        // for the same key can use the marker again. The newest then stands first, directly after
        // the marker.
        if (m.source == Source::Async) {
            qsizetype from = 0;
            for (;;) {
                const qsizetype open = find(Text, m.open, from);
                if (open < 0)
                    break;
                const qsizetype close = find(Text, m.close, open);
                if (close < 0)
                    break;
                // "<!-- DVQ@ASYNCMSG = job1 -->" gives "= job1" and then the key "job1"; the
                // equals sign may be left out.
                QString key = Text.mid(open + openSize, close - open - openSize).trimmed();
                if (key.startsWith(u'='))
                    key = key.mid(1).trimmed();
                if (!key.isEmpty() && asyncMessages_.Exists(key)) {
                    // Copied before the entry is removed. Each message is used once: of two
                    // markers with the same key, the first takes it.
                    const QString message = *asyncMessages_.Item(key);
                    (void)asyncMessages_.Remove(key);
                    Text.insert(close + closeSize, message);
                    Changed = true;
                }
                // Going on just past this marker's start avoids finding it again, and still
                // reaches markers inside the message put in.
                from = open + 1;
            }
            continue;
        }
        // With 3 placeholders in the text, the form gets 3 + 16 = 19 replacements.
        qint32 rounds =
            static_cast<qint32>(Text.count(QLatin1String(m.open), Qt::CaseInsensitive)) +
            kExtraRounds;
        for (;;) {
            const qsizetype open = find(Text, m.open, 0);
            if (open < 0)
                break;
            // If no closing mark follows the first opening one, none follows a later one either,
            // so the form is finished.
            const qsizetype close = find(Text, m.close, open);
            if (close < 0)
                break;
            const qsizetype contentAt = open + openSize;
            const QString replacement =
                value(m.source, Text.mid(contentAt, close - contentAt), contentAt);
            // An image form without a value ends here, before the text is touched or counted as
            // changed.
            if (!m.each && replacement.isEmpty())
                break;
            Text.replace(open, close + closeSize - open, replacement);
            Changed = true;
            if (!m.each || --rounds <= 0)
                break;
        }
    }
    return false;
}

// Works on texts alone, without a pane. The order of scripts, title and body decides which text
// takes a waiting message, since the first matching marker uses it up.
bool PageSubstitution::DocumentReplace(PageDocumentText& Document, bool Caption,
                                       PageDocumentChanges& Changes,
                                       const CaptionSetter& setCaption) {
    Changes = {};
    // Also sizes the list to one entry per script, which the indexing below relies on.
    Changes.Scripts.fill(false, Document.Scripts.size());
    bool changed = false;
    // Twice over the scripts: what the first pass left or brought in is replaced in the second.
    for (qint32 pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < Document.Scripts.size(); ++i) {
            (void)DocumentReplaceVars(Document.Scripts[i], changed);
            // `changed` is reset by each call, so the second pass must add to the first one's
            // result, not overwrite it.
            Changes.Scripts[i] = Changes.Scripts[i] || changed;
        }
    }
    (void)DocumentReplaceVars(Document.Title, changed);
    Changes.Title = changed;
    // The caption follows the title even when no placeholder was replaced in it.
    if (!Document.Title.isEmpty() && Caption && setCaption)
        setCaption(Document.Title);
    (void)DocumentReplaceVars(Document.Body, changed);
    Changes.Body = changed;
    return false;
}

// `done` gets true when the document could not be read or was no longer there for the write. If
// this object has gone before the page's first answer, `done` is not called at all.
void PageSubstitution::DocumentReplace(BrowserPane& Pane, bool Caption, CaptionSetter setCaption,
                                       std::function<void(bool failed)> done,
                                       const QString& FrameUrl) {
    // The document: the page's own, or that of the page's frame now at `FrameUrl` (frames of
    // another origin cannot be reached and are left alone).
    const QString frame =
        QStringLiteral(
            "var f=%1,doc=document;if(f){doc=null;"
            "var e=document.querySelectorAll('frame,iframe');for(var i=0;i<e.length;i++){"
            "try{if(e[i].contentWindow.location.href===f){doc=e[i].contentDocument;break;}}"
            "catch(x){}}}")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{FrameUrl})
                                       .toJson(QJsonDocument::Compact)
                                       .mid(1)
                                       .chopped(1)));
    // The same frame lookup opens both scripts, so reading and writing find their document in the
    // same way. With an empty `FrameUrl` the lookup is skipped and the page's own document is
    // used.
    const QString read = QStringLiteral("(function(){") + frame +
                         QStringLiteral(
                             "if(!doc)return null;var s=doc.getElementsByTagName('script'),a=[];"
                             "for(var i=0;i<s.length;i++)a.push(s[i].innerHTML);"
                             "return {scripts:a,title:doc.title,"
                             "body:doc.body?doc.body.innerHTML:'',url:doc.URL};})()");
    // The answer may come after this object's end; the weak pointer lets the callback notice that
    // before it uses any member.
    std::weak_ptr<int> alive = alive_;
    BrowserPane* pane = &Pane;
    Pane.RunScript(read, [this, alive, pane, Caption, frame, setCaption = std::move(setCaption),
                          done = std::move(done)](const QVariant& answer) {
        if (alive.expired())
            return;
        const QVariantMap map = answer.toMap();
        // Even a blank document answers with its four entries, so an empty map means that none was
        // reached.
        if (map.isEmpty()) {
            if (done)
                done(true);
            return;
        }
        PageDocumentText document;
        document.Scripts = map.value(QStringLiteral("scripts")).toStringList();
        document.Title = map.value(QStringLiteral("title")).toString();
        document.Body = map.value(QStringLiteral("body")).toString();
        const QString url = map.value(QStringLiteral("url")).toString();
        PageDocumentChanges changes;
        (void)DocumentReplace(document, Caption, changes, setCaption);

        // Only what changed goes back, as data: the values never become script text.
        QJsonObject update;
        QJsonObject scripts;
        // Scripts are keyed by their place in the document: if only the third changed, the object
        // holds just "2" and the others are left untouched.
        for (qsizetype i = 0; i < document.Scripts.size(); ++i) {
            if (changes.Scripts.value(i))
                scripts.insert(QString::number(i), document.Scripts[i]);
        }
        update.insert(QStringLiteral("scripts"), scripts);
        if (changes.Title)
            update.insert(QStringLiteral("title"), document.Title);
        if (changes.Body)
            update.insert(QStringLiteral("body"), document.Body);
        // The pane may have moved to another page between the two scripts. The write compares this
        // address first and answers false if it differs, so that old text does not land in a new
        // page.
        update.insert(QStringLiteral("url"), url);
        const QString write =
            QStringLiteral("(function(d){") + frame +
            QStringLiteral(
                "if(!doc||doc.URL!==d.url)return false;"
                "var s=doc.getElementsByTagName('script');"
                "for(var k in d.scripts)if(s[k])s[k].innerHTML=d.scripts[k];"
                "if('title' in d)doc.title=d.title;"
                "if('body' in d&&doc.body)doc.body.innerHTML=d.body;return true;})(") +
            QString::fromUtf8(QJsonDocument(update).toJson(QJsonDocument::Compact)) +
            QStringLiteral(")");
        // This callback uses nothing of the object, only its copy of `done`, and so needs no check
        // that the object still exists.
        pane->RunScript(write, [done](const QVariant& written) {
            if (done)
                done(!written.toBool());
        });
    });
}

// Keeps at most one waiting message per key: a new text takes the place of one not yet shown.
void PageSubstitution::AsyncMessageSet(const QString& Key, const QString& Text) {
    if (asyncMessages_.Exists(Key))
        (void)asyncMessages_.Remove(Key);
    (void)asyncMessages_.Add(Text, Key);
}
