#pragma once

#include <QString>
#include <memory>

class qlcBrowse;
class qlcRecord;
namespace KxRegSvr {
class TableDef;
}

// The font of printed output; the wizard's font dialog edits it in place and its size sets the
// zoom of the printed page. The main window keeps one for all its runs.
struct ExportFont final {
    QString Name;
    float Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
};

// What one print or export run needs: what goes out (a browse list's keys, the records reached
// through them, or one record), where (printer or file), in which format, within which limits,
// the progress texts, the run's temporary files and the queue of HTML files that are merged
// into the output. The set-up fills it, the wizard completes it, the run and its writers use it,
// the clean-up empties it. Fields are read and written directly by those procedures.
class qlcPrintParms final {
public:
    // OutputMode: low byte what is exported, bit 0x1000 only the selected items.
    static constexpr qint16 ModeKeys = 0;
    static constexpr qint16 ModeKeysOrRecords = 1;
    static constexpr qint16 ModeRecords = 2;
    static constexpr qint16 ModeSelected = 0x1000;
    // OutputType bits.
    static constexpr qint16 TypePrinter = 2;
    static constexpr qint16 TypeFile = 4;
    // Style bit of a record format: no separator between records in file output.
    static constexpr qint32 StyleNoSeparator = 0x200;

    bool IsBrw = false;
    const KxRegSvr::TableDef* Profile = nullptr;
    QString RecName;
    // The default printer before the run chose another one; empty when it did not.
    QString OutputDevice;
    QString OutputDriver;
    QString OutputPort;
    qint32 MaxRecs = 0;
    QString Title;
    QString Message;
    QString AviFile;
    qint32 RecNo = 0;
    bool Flushed = false;
    qlcBrowse* ThisBrw = nullptr;
    std::shared_ptr<qlcRecord> ThisRec;
    QString TempBloom;
    qint32 PrevFmt = 0;
    qint32 Style = 0;
    // Queue of HTML files: each name followed by a NUL.
    QString FileList;
    QString TempOutputFile;
    qint32 TempOutputHandle = 0;
    qint16 OutputMode = 0;
    qint16 OutputType = 0;
    qint32 OutputSelItems = 0;
    qint32 OutputItems = 0;
    qint32 OutputPrnMaxItems = 0;
    qint32 OutputFileMaxItems = 0;
    qint32 OutputPrnMaxRecs = 0;
    qint32 OutputFileMaxRecs = 0;
    qint16 OutputFormat = 0;
    // Per format: caption, TAB, number, TAB, output-type bits, TAB.
    QString OutputFormats;
    QString OutputPath;
    QString OutputPrinter;
    QString OutputFile;
    qint16 OutputFileMode = 0;
    qint16 OutputFileOwn = 0;
    qint16 OutputPrnOwn = 0;
    std::shared_ptr<ExportFont> OutputFont;

    // Appends `Name` and a NUL to the queue. 0, or -1 with the error recorded.
    [[nodiscard]] qint16 FileListAdd(const QString& Name);
    // Takes the first name off the queue; "" for an empty queue.
    QString FileListStrip();
};
