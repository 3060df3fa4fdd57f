#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

// The charset declarations of a page as a browser's prescan finds them before it parses: the
// "<meta>" elements with a charset (or an http-equiv content-type with one in its content),
// comments passed over, tags read attribute by attribute as the prescan reads them.
namespace MetaCharset {

// Where an attribute lies in the page, from its name's first byte to just past its value.
struct Extent {
    qsizetype start = 0;
    qsizetype end = 0;
};

struct Declaration {
    qsizetype start = 0;  // where the declared value's bytes lie in the page
    qsizetype end = 0;
    QByteArray value;   // as written there
    bool bare = false;  // "charset" with no "=" after it: the value goes at `start`, with one
    // The tag's other attribute that names a charset: a "content" with a charset in it beside the
    // "charset" read.
    std::vector<Extent> others;
};

struct Scan {
    // Every declaration, in the page's order; the prescan takes the first one it knows.
    std::vector<Declaration> declarations;
    // Just past the first "<head ...>" and "<html ...>" tags, and past a "<!DOCTYPE ...>" that
    // comes before any tag; -1 for none.
    qsizetype headEnd = -1;
    qsizetype htmlEnd = -1;
    qsizetype doctypeEnd = -1;
    // The attributes that a meta tag naming a charset has had a name of before: the prescan
    // takes the first of them, where the page engine takes the last "charset" or "content" and
    // any "http-equiv" of the content type.
    std::vector<Extent> repeated;
};

// Scans the first `limit` bytes of `page` (all of it when `limit` is negative); a tag cut by the
// limit declares nothing.
Scan Prescan(const QByteArray& page, qsizetype limit = -1);

// False when the page cannot hold a declaration, every one of which has the word "charset" in it
// (in any case): a quick look, far cheaper than the prescan of a long page.
bool MayDeclare(const QByteArray& page);

// The encoding a browser reads `page` in by what it says of itself (a name of EncodingLabels):
// its byte order mark first ("UTF-8", "UTF-16LE", "UTF-16BE"; `markBytes` gets its length), else
// the first declaration in its first kPrescanBytes whose label the table knows, UTF-16 taken for
// UTF-8 and x-user-defined for windows-1252 as a declaration in the page's own bytes must be;
// empty when it says nothing.
QByteArray PageEncoding(const QByteArray& page, qsizetype* markBytes = nullptr);

// Whether a browser reads `page` as UTF-8 by what it says of itself (PageEncoding).
bool ReadsAsUtf8(const QByteArray& page);

// The text of `page` as a browser reads it: in its PageEncoding, its byte order mark left out;
// in windows-1252 when it says nothing.
QString PageText(const QByteArray& page);

// How much of a page a browser's prescan reads for a declaration.
constexpr qsizetype kPrescanBytes = 1024;

}  // namespace MetaCharset
