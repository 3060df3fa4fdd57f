#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct chmFile;

// A compiled help file (.chm) read through libchm: its objects by path ("/help.htm") and the
// extraction of its pages into a folder. Failures push the error (source "Utility.<name>") and
// report true.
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
};
