#pragma once

#include <QString>
#include <QStringList>

#include "platform/rtx/UtilityFiles.h"

class qlcRecord;

namespace KxRegSvr {
class Registry;
}

// The images of a record page: an image link ("DVQ:IMAGE=…") turned into the list of image
// references of the image view, and the current reference turned into an existing file and its
// <img> tag, looking for removable volumes by their label.
namespace qlcModule {

// Separators inside ImageState::ImageLinks.
inline constexpr QChar ImageEntryEnd = QChar(0);    // between entries
inline constexpr QChar ImageFolderEnd = QChar(1);   // between an entry's folder and file parts
inline constexpr QChar ImageFolderMark = QChar(2);  // in a file part: stands for ImageFolder

// The state of the image view, one for the program; each opener sets it again.
struct ImageState {
    // Entries separated by ImageEntryEnd, each a folder part (empty, a volume label, or "??",
    // a variable name, "??" and a label), ImageFolderEnd and a file part.
    QString ImageLinks;
    qint32 ImageNo = 0;     // the entry shown, from 1
    qint32 ImageTotal = 0;  // entries in ImageLinks
    QString ImageFolder;    // the record table's image folder
    QStringList ZoomSizes;  // widths; "0" = natural size
    qint32 ZoomMax = -1;    // last index of ZoomSizes; -1 without zoom list
    qint32 ZoomIndex = -1;  // the width in use
    qint32 ImageWidth = 0;  // fixed sizes when there is no zoom list; 0 = not set
    qint32 ImageHeight = 0;
};

// What the image routines need of the machine and of the reader: the mounted volumes and their
// labels, the boxes and the message texts. Tests replace it.
class ImagePort {
public:
    virtual ~ImagePort() = default;
    // The volume that holds `drive`; true when it is not ready.
    [[nodiscard]] virtual bool VolumeInfo(const QString& drive,
                                          KxRtxOle::Utility::VolumeDetails& details);
    // The mount points of the ready volumes; true (pending error set) when there is none.
    [[nodiscard]] virtual bool DriveList(QStringList& drives);
    // Shows the pending error with the box style `style`.
    virtual void DispError(qint32 style) = 0;
    // Shows `text` and returns the button chosen (2 Cancel, 4 Retry), -1 when it cannot.
    [[nodiscard]] virtual qint32 DispMessage(const QString& text, qint32 style,
                                             const QString& title) = 0;
    // The text of a message key ("10004=IMG BADVOL") in the reader's language.
    [[nodiscard]] virtual QString AppMessage(const QString& key) = 0;
};

// Parses `LinkText` (items "a,b", "a,0,file" or "#code,occurrence,image", separated by ";")
// against the fields of `LinkRecord` into State's ImageLinks, ImageTotal and ImageNo, and puts
// the record table's image page in `PageOut`. The caller sets State.ImageFolder first. True on
// failure, recorded (a syntax error as 20000 "Errore nella sintassi del link.") and not shown.
[[nodiscard]] bool ImageFileGet(ImageState& State, const QString& LinkText, QString& PageOut,
                                qlcRecord& LinkRecord);

// The file of entry State.ImageNo: its path with `PathOnly`, else an <img> tag whose src is the
// file's URL, sized by the zoom or fixed sizes. A volume label is looked for among the mounted
// volumes; while it is missing the reader may insert it and retry. "" when there is nothing to
// show, the volume stays missing, or the file is missing (that error is shown, unless
// `QuietMissing`, which gives the path).
[[nodiscard]] QString ImageFileResolve(const ImageState& State, ImagePort& Port,
                                       KxRegSvr::Registry& Session, bool PathOnly,
                                       bool QuietMissing);

}  // namespace qlcModule
