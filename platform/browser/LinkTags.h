#pragma once

#include <QStringView>
#include <QtGlobal>
#include <vector>

// The "<a>" tags of a page where a browser's parser finds them: outside comments, markup
// declarations and the text of the elements whose content is no markup (script, style, title,
// textarea and their kind), every tag read attribute by attribute as the parser's tokenizer reads
// it, so that a ">" or a "<a" inside a quoted value neither ends a tag nor starts one. Inside svg
// and math the parser reads those elements' content as markup and a "<![CDATA[" as text up to
// "]]>", until the element ends or a tag of the page's own breaks out of it: the elements open
// there are followed as the parser's tree builder follows them (less the ends it implies). Each
// character of the page is looked at a bounded number of times.
namespace LinkTags {

struct Tag {
    qsizetype start = 0;       // its "<"
    qsizetype end = 0;         // just past its ">"; the page's length when the page ends inside it
    bool closing = false;      // "</a ...>"
    bool complete = true;      // false when the page ends inside the tag (a browser drops it)
    qsizetype hrefStart = -1;  // the value of its first "href" as written, quotes left out;
    qsizetype hrefEnd = -1;    // -1 when it has none
};

// Reads the start and end tags named "a" of a page, in the page's order.
class Reader final {
public:
    explicit Reader(QStringView page) : page_(page) {}
    // The next of them into `tag`; false past the last.
    bool Next(Tag& tag);
    // The tag `Next` gave last is taken out of the page (a "<" just before it written as the
    // text it was): the reading goes on as a page's parser reads the page without it, so that
    // one reading finds every link of the page its caller writes.
    void Drop();

    // The namespaces of the elements open inside svg or math.
    enum class Space : quint8 { Html, Svg, Math };
    // What a start tag tells besides its name, which stands in the page.
    struct StartTag {
        qsizetype nameStart = 0;
        qsizetype nameEnd = 0;
        quint64 nameKey = 0;  // its name's key as the tokenizer makes it; 0: a name to hash
        bool selfClosing = false;
        bool fontLook = false;      // a color, face or size attribute
        bool htmlEncoding = false;  // an encoding of text/html or application/xhtml+xml
    };

private:
    // A name an element of the page has had: where it first stands, what it is to the tree
    // builder, and where the innermost element open of that name stands (-1: none), among all
    // and among the page's own.
    struct Name {
        qsizetype start = 0;
        qsizetype size = 0;
        quint64 key = 0;
        quint32 kinds = 0;
        qsizetype innermost = -1;
        qsizetype innermostOwn = -1;
    };
    struct Open {
        quint32 name = 0;  // its number in `names_`
        Space space = Space::Html;
        bool htmlPoint = false;   // its content is read as the page's own
        bool textPoint = false;   // a math text element: tags in it are the page's own
        bool boundary = false;    // an end tag of the page's own looked for below it is not found
        qsizetype below = -1;     // where the next open element of its name stands, -1: none
        qsizetype belowOwn = -1;  // the same among the page's own elements
        qsizetype boundaryBelow = -1;  // where the innermost boundary below it stands
        qsizetype ownBelow = -1;  // where the innermost element of the page's own below it stands
        qsizetype specialBelow = -1;  // where the innermost special element below it stands
    };

    // Reads on to the next "<a>" at or before `stop`'s tag: false at `stop` or past the last.
    // `Track` follows the elements open.
    template <bool Track>
    bool Read(Tag& tag, qsizetype stop);
    // Follows the elements open from here on: reads the page again from its start up to the tag
    // at `upTo` to know those open there, less the tags dropped.
    void FollowOpen(qsizetype upTo);
    // The small steps below that the reading takes at every tag are inline: the library is built
    // position independent, where the compiler calls a function another library could replace
    // rather than write it in place. Their definitions are in the reader's source, its only user.
    // What the "<a>" given last does to the elements open, unless it was dropped.
    inline void Settle();
    // The number of the name of the tag read last, given it when it is new.
    inline quint32 NameOf(const StartTag& tag);
    // The same, looked for through the places after its own, or given.
    quint32 NameLookedFor(const StartTag& tag);
    // Where the name of key `key` is looked for in `slots_` first.
    inline size_t Place(quint64 key) const;
    // Where the reading goes on after the start tag `tag` that ends at `after`.
    qsizetype Started(const StartTag& tag, quint32 name, qsizetype after);
    qsizetype HtmlStarted(const StartTag& tag, quint32 name, qsizetype after);
    void Ended(quint32 name);
    // Closes the foreign elements innermost, down to one that holds the page's own tags.
    void PopForeign();
    // Opens an element of the name numbered `name`.
    inline void Push(quint32 name, Space space, bool htmlPoint, bool textPoint, bool boundary);
    // Closes the element open innermost.
    inline void PopOne();
    // Closes the elements open from `depth` on.
    void PopTo(size_t depth);
    // Whether the element open innermost is svg's or math's: a "<![CDATA[" is a section of text
    // there.
    bool Foreign() const { return !open_.empty() && open_.back().space != Space::Html; }

    QStringView page_;
    qsizetype at_ = 0;
    // Whether the elements open are followed: not until the first svg or math starts.
    bool tracking_ = false;
    // The start tag read last, and the "<a>" given last: whether it is still to act on the
    // elements open (read while they are followed), and its start.
    StartTag start_;
    StartTag link_;
    bool linkPending_ = false;
    bool linkClosing_ = false;
    qsizetype linkStart_ = -1;
    // The "<a>"s dropped while the elements open were not followed, for the reading again.
    std::vector<qsizetype> dropped_;
    // The elements open, innermost last (as the tree builder keeps them, less the ends it
    // implies); where the innermost boundary and the innermost element of the page's own among
    // them stand (-1: none): with each name's innermost, an end tag finds its element, and
    // whether anything stands between, without a walk through the elements open. Names are
    // found by their keys in `slots_` (numbers plus one, 0 for none), placed by a multiplier
    // that differs from one process to the next; a long name's is compared in place.
    std::vector<Open> open_;
    qsizetype boundary_ = -1;
    qsizetype own_ = -1;
    // The tables and templates of the page's own open: without one, a table's parts are ignored.
    int tables_ = 0;
    // Where the innermost special element of the page's own stands (-1: none), past which an end
    // tag of a name with no rule of its own does not look.
    qsizetype special_ = -1;
    std::vector<Name> names_;
    std::vector<quint32> slots_;
    int placeShift_ = 64;
    quint64 multiplier_ = 1;
};

// Whether an "href" value as written in a page leads into the program: read as the browser reads
// it (character references decoded, leading blanks and control characters passed over, tabs and
// line ends inside the address left out), it starts with "dvq:" in any case.
bool ToProgram(QStringView href);

}  // namespace LinkTags
