#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// A catalogue folder that the builder fills holds the link ".catalog" to the folder of its
// current generation, and its file names as links through it; a rebuild writes a new generation
// and moves ".catalog" in one step. A session reads one generation from its first file to its
// last: the first open of a file of a folder pins the generation the folder names then, and
// every later open of that folder's files goes to that generation's own folder, whatever
// ".catalog" names by then. Files already open stay readable after their generation is removed
// (open descriptors); a file opened later of a generation that is gone fails with
// kErrCatalogRenewed, never with a file of another generation.
//
// The pins of a session: one set for the program (a workstation, a command-line run), or one
// for each request of the retrieval server, set on the thread that answers it (Use).
class CatalogPins final {
public:
    CatalogPins() = default;
    CatalogPins(const CatalogPins&) = delete;
    CatalogPins& operator=(const CatalogPins&) = delete;

    // The generation pinned for `folder` (absolute, clean); false when none is.
    bool Find(const QString& folder, QString& generation) const;
    void Pin(const QString& folder, const QString& generation);
    // Forgets every pin: the next open reads the generation each folder names then.
    void Clear();

    // The pins of the calling thread: those a Use put in force, else the program's.
    static CatalogPins& Active();
    static CatalogPins& Program();

    // Puts `pins` in force on the calling thread for the scope's life.
    class Use final {
    public:
        explicit Use(CatalogPins& pins);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        CatalogPins* previous_;
    };

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> pins_;
};

namespace CatalogGeneration {

// The name of the link to the current generation in a catalogue folder.
inline constexpr char kCurrentLink[] = ".catalog";

// The generation `folder` names now (the target of its ".catalog" link); "" for a folder of
// plain files or one that does not exist.
QString Current(const QString& folder);

// Whether `path` is a file of a generation: a link "NAME -> .catalog/NAME".
bool IsGenerationFile(const QString& path);

// The folder of catalogue file `path`: absolute and clean, the key of the pins.
QString FolderOf(const QString& path);

// The path to open for catalogue file `path` under the calling thread's pins (pinning the
// folder's current generation at its first file): `path` itself for a folder of plain files,
// else the file in the pinned generation's own folder, or the descriptor a Hold keeps of it.
// 0, or kErrCatalogRenewed when the pinned generation is gone (`resolved` is then empty).
[[nodiscard]] qint32 Resolve(const QString& path, QString& resolved);

// The generation the calling thread's session reads in the folder of catalogue file `path`
// (pinned now when none is); "" for a folder of plain files.
QString Of(const QString& path);

// Keeps every file of generation `generation` of `folder` open, so that it stays readable
// after a rebuild removes it (the retrieval server answers sessions that still read it). False
// when the generation's folder cannot be read. Holding a generation held already does nothing.
[[nodiscard]] bool Hold(const QString& folder, const QString& generation);
// Closes what Hold keeps of a generation.
void Release(const QString& folder, const QString& generation);
bool Held(const QString& folder, const QString& generation);

// The text of error kErrCatalogRenewed for `folder` and the generation that is gone.
QString RenewedText(const QString& folder, const QString& generation);

}  // namespace CatalogGeneration
