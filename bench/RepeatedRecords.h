#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The records of the benchmarks: the 3,064 records of periouni.mrc and copies of them, built
// into catalogues kept between runs.
namespace BenchRecords {

struct RawField {
    QByteArray Tag;
    QByteArray Body;  // without the field terminator
};

// The shared records' file.
const QString& Periouni();
// The records of an ISO 2709 file, each as its leader ("LDR") and fields.
std::vector<std::vector<RawField>> ReadRecords(const QByteArray& file);
// Copy `c` of the records as ISO 2709: "-c" on the identifier, the word "v<c>" after the title
// proper.
QByteArray CopyOf(const std::vector<std::vector<RawField>>& records, qint32 c);
// The records as ISO 2709 with `run` (UTF-8) and a blank before it after each title proper.
QByteArray WithTitleRun(const std::vector<std::vector<RawField>>& records, const QByteArray& run);
// Where the catalogues are kept: $QR_QUERYBENCH_DIR, else "qrove-querybench" in the system's
// temp folder.
QString Folder();
// Builds the catalogue of `copyCount` copies (0: the records once) into `folder` unless a
// finished one is there ("DONE" is written last); true on failure. `again`: builds it anew over
// the one there, as a rebuild of a catalogue in use (a new generation).
bool Build(const QString& folder, qint32 copyCount, bool again = false);

}  // namespace BenchRecords
