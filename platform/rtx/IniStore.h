#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace KxRtxOle {

// The configuration store: which INI file the program's settings go to, with the base and temp
// folders that travel with it, and reading and writing that file the way Windows private
// profiles behave. Section and key names compare without case; values are read trimmed (and
// without one pair of enclosing quotes); writes keep every other line, comment and the order
// of the file and replace it in one step, so a failed write leaves the old file whole.
// A missing file reads as empty and is created by the first write.
class IniStore final {
public:
    IniStore() = default;
    explicit IniStore(const QString& fileName) : fileName_(fileName) {}

    // The INI file as the program names it; `\` is taken as a folder separator and a bare file
    // name lies in the Windows folder (Utility::WindowsDir), as for Windows private profiles.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString BaseDir() const { return baseDir_; }
    void SetBaseDir(const QString& folder) { baseDir_ = folder; }
    QString TempDir() const { return tempDir_; }
    void SetTempDir(const QString& folder) { tempDir_ = folder; }

    // The path that is actually opened for FileName.
    QString FilePath() const;

    // The value of a key; none when the file, the section or the key is missing. A key with
    // nothing after "=" gives the empty text.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    // One value as Value reads it: the first section of a name, the first key of a name in it.
    struct Entry {
        QString section;  // as the file spells it
        QString key;
        QString value;
    };
    // Every value the file gives, as Value would read each, in the file's order, from one
    // reading of the file.
    std::vector<Entry> Entries() const;

    // Writes a key, adding the section at the end of the file when it is missing. Fails, with
    // the pending error, on a name or value that cannot be stored on one line, or when the file
    // cannot be written.
    [[nodiscard]] bool SetValue(const QString& section, const QString& key, const QString& value);
    // Removing what is not there succeeds and leaves the file alone.
    [[nodiscard]] bool RemoveKey(const QString& section, const QString& key);
    [[nodiscard]] bool RemoveSection(const QString& section);

private:
    QString fileName_;
    QString baseDir_;
    QString tempDir_;
};

}  // namespace KxRtxOle
