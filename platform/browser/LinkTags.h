#pragma once

#include <QStringView>
#include <QtGlobal>

// The "<a>" tags of a page where a browser's parser finds them: outside comments, markup
// declarations and the text of the elements whose content is no markup (script, style, title,
// textarea and their kind), every tag read attribute by attribute as the parser's tokenizer reads
// it, so that a ">" or a "<a" inside a quoted value neither ends a tag nor starts one. Each
// character of the page is looked at a bounded number of times: the walk is linear.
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

private:
    QStringView page_;
    qsizetype at_ = 0;
};

// Whether an "href" value as written in a page leads into the program: read as the browser reads
// it (character references decoded, leading blanks and control characters passed over, tabs and
// line ends inside the address left out), it starts with "dvq:" in any case.
bool ToProgram(QStringView href);

}  // namespace LinkTags
