// Feeds arbitrary desktop entries to the shell-link reader: each is read or refused, and what it
// reports as the target is one word of the entry's "Exec" line, never run.
#include <cstdlib>

#include "FuzzFolder.h"
#include "autolist/ShellLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QDir(FuzzFolder::Dir().path()).filePath("entry.desktop");
    if (!FuzzFolder::Write(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        return 0;
    QString target;
    QString name;
    QString comment;
    QString icon;
    qint32 iconIndex = -1;
    qint32 show = -1;
    const bool read = ShellLink().Read(path, target, name, comment, icon, iconIndex, show);
    if (iconIndex != 0 || show != 0)
        std::abort();
    if (!read && !(target.isEmpty() && name.isEmpty() && comment.isEmpty() && icon.isEmpty()))
        std::abort();
    // The routines the reader uses, on the whole text as one value.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)ShellLink::ExecWords(text);
    (void)ShellLink::Unescape(text);
    return 0;
}
