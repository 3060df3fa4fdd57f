#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/rtx/Collection.h"
#include "platform/session/FieldDef.h"
#include "platform/session/FontDef.h"
#include "platform/session/Format.h"
#include "platform/session/LanguageFile.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A record-table definition, keyed by Name in `Database::Tables`.
class TableDef final : public ViewDef {
public:
    QString Table;  // the table's index definition (its Code gives the file names)
    KxRegSvr::Formats Formats;
    FieldDefs Fields;  // keyed by the decimal field code
    FontList Fonts;
    LanguageFiles HtmlTemplates;
    LanguageFiles LoanTemplates;
    QString TipsName;
    QString LoanTips;
    QString LoanHelp;
    qint32 ViewFlags = 0;    // bit 1: show the tips page again after each move
    qint32 FrameLayout = 0;  // 2 = pages one above the other, else side by side
    qint32 FrameSize = 30;   // percent of the second page of a record frameset
    qint32 LoanFrameSize = 30;
    QString LoanSortBy;  // inventory prefixes separated by "|"
    QString LoanLinksOnly;

    // Images.
    QString ImageFolder;  // absolute once loaded
    QString ImagePage;
    QString ImagePageDefault;
    QString ImageListPage;
    qint32 ImagesPerPage = 12;
    // The most thumbnails a page may have: the registry refuses more, so that the page
    // arithmetic (page number times this) stays within 32 bits.
    static constexpr qint32 kMaxImagesPerPage = 10000;
    static constexpr qint32 kMaxImageSide = 32767;
    qint32 ImageWidth = 0;
    qint32 ImageHeight = 0;
    QString ImageWidths;    // comma list; "*" marks the starting one; "0" = natural size
    QString UnimarcImages;  // the count, a TAB, the references
    QString ImageExpr;      // field expression giving the image folders or names; "" = list file
    // State of the image-list builder: the list file ("!" + path for a temporary file of the
    // program) and its position.
    QString ImageListFile;
    qint32 ImageListPos = 0;

    // Loans: natures (field 3 / semantic 16) whose records may ask for availability, and the
    // message per language for the others; empty = every nature.
    QStringList LoanNatures;
    KxRegSvr::Captions LoanRefusal;

    // Other Parts' names for the same settings.
    const QString& ImageDir() const { return ImageFolder; }
    const QString& DefaultPage() const { return ImagePageDefault; }

    // Builds one page of image names, NUL-separated and relative to ImageFolder, from `value`
    // (a folder, relative to ImageFolder or absolute, or a list of names separated by ";") or,
    // when `value` is empty, from the list file. `firstImage` is moved into the list when it
    // lies outside; `totalImages` gets the count. Sets `error` on failure (pending error set).
    void ImageListBuild(const QString& value, QString& output, bool thumbnails, qint32 perPage,
                        qint32& firstImage, qint32& totalImages, qint32 buildExtra, bool& error);

    // The full name in `folder` of `name`, an image name that a record gives (relative to the
    // folder, or absolute): "" when it holds a control character (a NUL would cut it in two in
    // the NUL-separated lists), or leads outside the folder, links resolved. Every road by which
    // a record names an image file takes its names through here.
    [[nodiscard]] static QString RecordImagePath(const QString& name, const QString& folder);

    // Whether a record of `nature` (and hierarchical `level`) may ask for availability: true,
    // false with `message` in `language`, or nothing when the answer cannot be given.
    std::optional<bool> LoanTableEnabled(const QString& nature, const QString& level,
                                         const QString& language, QString& message) const;
};

using TableDefs = KxRtxOle::Collection<std::shared_ptr<TableDef>>;

}  // namespace KxRegSvr
