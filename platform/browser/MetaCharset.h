#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

// The charset declarations of a page as a browser's prescan finds them before it parses: the
// "<meta>" elements with a charset (or an http-equiv content-type with one in its content),
// comments passed over, tags read attribute by attribute as the prescan reads them.
namespace MetaCharset {

struct Declaration {
    qsizetype start = 0;  // where the declared value's bytes lie in the page
    qsizetype end = 0;
    QByteArray value;   // as written there
    bool bare = false;  // "charset" with no "=" after it: the value goes at `start`, with one
};

struct Scan {
    // Every declaration, in the page's order; the prescan takes the first one it knows.
    std::vector<Declaration> declarations;
    // Just past the first "<head ...>" and "<html ...>" tags, and past a "<!DOCTYPE ...>" that
    // comes before any tag; -1 for none.
    qsizetype headEnd = -1;
    qsizetype htmlEnd = -1;
    qsizetype doctypeEnd = -1;
};

// Scans the first `limit` bytes of `page` (all of it when `limit` is negative); a tag cut by the
// limit declares nothing.
Scan Prescan(const QByteArray& page, qsizetype limit = -1);

// False when the page cannot hold a declaration, every one of which has the word "charset" in it
// (in any case): a quick look, far cheaper than the prescan of a long page.
bool MayDeclare(const QByteArray& page);

// Whether a browser reads `page` as UTF-8 by what it says of itself: its byte order mark, else
// the first declaration in its first kPrescanBytes whose charset is one known.
bool ReadsAsUtf8(const QByteArray& page);

// How much of a page a browser's prescan reads for a declaration.
constexpr qsizetype kPrescanBytes = 1024;

}  // namespace MetaCharset
