#pragma once

#include <QMimeData>
#include <QString>
#include <memory>

// What a page the program does not trust may read of the clipboard or the selection: text,
// markup and pictures that name no file. A file manager's copy holds the files' addresses, and
// their paths as text; the engine hands a page the files of the one and pastes the other.
namespace PageClipboard {

// Whether `text` names a file: a "file:" address anywhere in it, or a line that is the path of an
// existing file or folder.
bool NamesFile(const QString& text);

// `data` as a page may read it: null when it holds nothing else than text, markup and pictures
// that name no file (it goes to the page as it is); otherwise a copy of those of its parts.
std::unique_ptr<QMimeData> WithoutFiles(const QMimeData& data);

}  // namespace PageClipboard
