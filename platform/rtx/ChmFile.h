#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct chmFile;

// A compiled help file (.chm) read through libchm: its objects by path ("/help.htm") and the
// extraction of its pages into a folder. Failures push the error (source "Utility.<name>") and
// report true.
//
// The library trusts the file: it follows the directory's chunk links without counting them, and
// reads and allocates what the entries and the compressed section's tables declare. Open checks
// the directory first (every chunk the library can reach lies in the file, the listing chain and
// the index tree end, every entry lies inside its chunk) and Read refuses an object that does not
// lie inside the section that holds it, so a damaged file is refused instead of hanging the
// program or reading past the library's buffers.
class ChmFile final {
public:
    ChmFile() = default;
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    [[nodiscard]] bool Open(const QString& path);
    bool IsOpen() const { return file_ != nullptr; }
    // The paths of the file's own objects (pages, pictures, style sheets): not the folders,
    // nor the internal ones ("::", "#" and "$" names).
    QStringList Objects() const;
    // The object `path` ("/" added when it lacks one), whole.
    [[nodiscard]] bool Read(const QString& path, QByteArray& data) const;
    // Writes every object of Objects() below `folder`, keeping their folders. A path that
    // would leave the folder (a ".." part) is passed over, never written.
    [[nodiscard]] bool ExtractTo(const QString& folder) const;
    // Whether `path` stays inside the folder it is extracted to.
    static bool SafePath(const QString& path);

private:
    chmFile* file_ = nullptr;
    quint64 plainBytes_ = 0;   // the uncompressed section's bytes in the file
    quint64 packedBytes_ = 0;  // what the compressed section soundly yields (0: not readable)
};
