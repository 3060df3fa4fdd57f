#pragma once

#include <QMimeData>
#include <QString>
#include <memory>

// What a page the program does not trust may read of the clipboard, the selection or a drop:
// text, markup and pictures that name no file. A file manager's copy holds the files' addresses,
// their paths as text and sometimes a file's picture; the engine hands a page the files of the
// one, pastes the other and gives the page the picture as a file of its own. Every format kept is
// read as the engine will read it and judged; a format that cannot be judged goes.
namespace PageClipboard {

// Whether `text` names a file: a "file:" address anywhere in it, or the path of an existing file
// or folder standing on its own (after a blank, a quote, a bracket, a line's start...), as many
// as the text holds.
bool NamesFile(const QString& text);

// `html` with its character references ("&#58;", "&colon;") read as the engine reads them.
QString HtmlText(const QString& html);

// `data` as a page may read it: null when it holds nothing else than text, markup and pictures
// that name no file (it goes to the page as it is); otherwise a copy of those of its formats,
// byte for byte, and no picture when anything in `data` names a file.
std::unique_ptr<QMimeData> WithoutFiles(const QMimeData& data);

// Whether a page may be handed `data` as it is (WithoutFiles would give null): a drop, which
// cannot be cut, goes to the page only then.
bool Harmless(const QMimeData& data);

}  // namespace PageClipboard
