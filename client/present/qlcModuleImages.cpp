/*
 * Turns the text of an image link into a list of image references, then turns the selected
 * reference into a file path or an image tag. ImageFileGet has to run first: it reads the link's
 * numbers against the record's fields, stores the entries in ImageState as one string split by
 * control characters, and picks the entry to start with. ImageFileResolve splits the selected
 * entry at the same characters, finds the volume its folder part names, expands variables and
 * checks that the file exists. The first only records its errors, while the second shows them
 * through ImagePort.
 */
#include "client/present/qlcModuleImages.h"

#include <QCoreApplication>
#include <QUrl>
#include <cmath>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/Uni2TagInc.h"
#include "client/database/qlcRecord.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace qlcModule {

namespace {

const QString kGetSource = QStringLiteral("qlcModule.ImageFileGet");
const QString kResolveSource = QStringLiteral("qlcModule.ImageFileResolve");
constexpr qint32 kErrLink = 20000;
constexpr qint32 kStyleRetryCancel = 0x10075;
constexpr qint32 kAnswerRetry = 4;

// A link's numbers are read as the number their text begins with, rounded half to even; one
// beyond 32 bits is no number a record has, so it reads as 0.
qint32 linkNumber(const QString& text) {
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(Utility::LeadingNumber(text));
    // The test is negated so that a NaN, which fails every comparison, also reads as 0 and never
    // reaches the cast. The bound is symmetric, so the lowest 32-bit value is refused too; callers
    // can therefore negate the result or take its absolute value without overflow.
    if (!(std::abs(rounded) <= std::numeric_limits<qint32>::max()))
        return 0;
    return static_cast<qint32>(rounded);
}

bool syntaxError() {
    return CatalogErrors::Fail(
        kGetSource, kErrLink,
        QCoreApplication::translate("qlcModule", "Errore nella sintassi del link."));
}

// The value of field `index` of the record; false (error 9 recorded) beyond its fields.
bool fieldValue(const qlcRecord& rec, qint32 index, QString& value) {
    // Fields count from 1: in a record with 5 fields, 1 and 5 pass while 0, 6 and negative numbers
    // fail.
    if (index < 1 || index > rec.FieldsCount()) {
        CatalogErrors::Fail(kGetSource, CatalogErrors::ErrSubscript,
                            QCoreApplication::translate(
                                "qlcModule", "Indice non compreso nell'intervallo: campo %1.")
                                .arg(index));
        return false;
    }
    value = Utility::FromCp1252(rec.FieldValue(index));
    // The value goes into a list whose separators are control characters: one of those in it
    // would cut it into other entries.
    for (const QChar c : value) {
        // This covers the three separators (0, 1 and 2) along with the other control characters.
        // `value` is already filled at this point, so callers must drop it when the result is
        // false.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            CatalogErrors::Fail(kGetSource, kErrLink,
                                QCoreApplication::translate(
                                    "qlcModule", "Il campo %1 non è un nome di immagine valido.")
                                    .arg(index));
            return false;
        }
    }
    return true;
}

// The search for the volume that carries `label`, by numbered variables `name`01, `name`02 …
// when `name` is given, else among every mounted volume. Sets `drive` and `subfolder`; false
// when no volume carries the label. `listFailed` when the volumes cannot be listed.
bool volumeFind(ImagePort& port, KxRegSvr::Registry& session, const QString& name,
                const QString& label, QString& drive, QString& subfolder, bool& listFailed) {
    // The caller runs the search again with the same variables after a Retry, so results of an
    // earlier round are cleared first.
    listFailed = false;
    drive.clear();
    subfolder.clear();
    Utility::VolumeDetails details;
    if (!name.isEmpty()) {
        const KxRegSvr::TextItems& variables = session.Variables().Items;
        // The numbering has no upper limit: it stops at the first variable that does not exist.
        // With CD01, CD02 and CD04 defined, CD04 is never tried, so the numbers must have no gaps.
        for (qint32 i = 1;; ++i) {
            const QString key = name + Utility::ZeroPad(i, 2);
            const auto* item = variables.Item(key);
            if (item == nullptr || !*item)
                return false;
            // A variable may name a drive and a folder on it, split by a bar: "E:|foto\" gives the
            // drive "E:" and the subfolder "foto\". Without a bar the whole text is the drive.
            const QString desc = session.SubstituteVars((*item)->Desc, variables);
            const qsizetype bar = desc.indexOf(u'|');
            const QString candidate = bar < 0 ? desc : desc.left(bar);
            // VolumeInfo returns true when the volume is not ready, hence the negation. The label
            // must match exactly, upper and lower case included.
            if (!port.VolumeInfo(candidate, details) && details.label == label) {
                drive = candidate;
                subfolder = bar < 0 ? QString() : desc.mid(bar + 1);
                return true;
            }
        }
    }
    // Reached only without a variable name, because the numbered search above leaves the function
    // itself. A failed listing is told apart from a label not found, since asking the reader to
    // insert a volume would not help there.
    QStringList drives;
    if (port.DriveList(drives)) {
        listFailed = true;
        return false;
    }
    for (const QString& candidate : drives) {
        if (!port.VolumeInfo(candidate, details) && details.label == label) {
            drive = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ImageFileGet(ImageState& State, const QString& LinkText, QString& PageOut,
                  qlcRecord& LinkRecord) {
    // The counters are cleared before anything can fail. If parsing stops halfway, ImageLinks may
    // hold some entries, but ImageNo is still 0 and ImageFileResolve then answers with an empty
    // string.
    State.ImageNo = 0;
    State.ImageTotal = 0;
    State.ImageLinks.clear();
    PageOut.clear();
    KxRegSvr::Registry* session = LinkRecord.Context().Registry;
    if (session == nullptr)
        return CatalogErrors::Fail(
            kGetSource, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    const KxRegSvr::TextItems& variables = session->Variables().Items;
    qint32 first = 0;
    QString rest = LinkText;
    // A trailing ";" adds no entry, since nothing is left after it. An empty item between two
    // semicolons has no comma and is a syntax error.
    while (!rest.isEmpty()) {
        const qsizetype semicolon = rest.indexOf(u';');
        QString item = semicolon < 0 ? rest : rest.left(semicolon);
        rest = semicolon < 0 ? QString() : rest.mid(semicolon + 1);

        if (item.startsWith(u'#')) {
            // "#code,occurrence,image": the field's position in the record, the image first shown.
            item.remove(0, 1);
            const qsizetype c1 = item.indexOf(u',');
            if (c1 < 0)
                return syntaxError();
            const qsizetype c2 = item.indexOf(u',', c1 + 1);
            if (c2 < 0)
                return syntaxError();
            const qint32 code = linkNumber(item.left(c1));
            const qint32 occurrence = linkNumber(item.mid(c1 + 1, c2 - c1 - 1));
            const qint32 image = linkNumber(item.mid(c2 + 1));
            QByteArray value;
            // A negative position is a failure, to which only this function's name is added here.
            const qint32 position = Uni2TagInc::FieldOccurrenceFind(
                LinkRecord.Fields(), code, LinkRecord.RawRecordText(), value, occurrence);
            if (position < 0) {
                DvRtxExtra::ErrorRecord(kGetSource);
                return true;
            }
            // Rewrites the item in the plain "a,b" form, so the code below handles both. For image
            // 3 and a field found at position 12 it becomes "-3,12": the negative number is the
            // image to start with and 12 is the field holding the file name.
            item = QString::number(-std::abs(image)) + u',' + QString::number(position);
        }

        const qsizetype comma = item.indexOf(u',');
        if (comma < 0)
            return syntaxError();
        const qint32 a = linkNumber(item.left(comma));
        // The sign of the first number chooses its meaning: positive is the field that holds the
        // folder, negative is the image to show first, and 0 is neither. When several items carry
        // a negative number, the last one wins.
        if (a > 0) {
            QString value;
            if (!fieldValue(LinkRecord, a, value))
                return true;
            State.ImageLinks += session->SubstituteVars(value, variables);
        } else if (a < 0) {
            first = -a;
        }
        // Written even when the folder is empty, because the resolver takes an entry without this
        // character as nothing to show.
        State.ImageLinks += ImageFolderEnd;
        const qint32 b = linkNumber(item.mid(comma + 1));
        if (b == 0) {
            const qsizetype second = item.indexOf(u',', comma + 1);
            if (second < 0)
                return syntaxError();
            // Everything after the second comma is the file, so "1,0,a,b.jpg" keeps "a,b.jpg"
            // whole. Its variables stay unexpanded until the entry is resolved.
            State.ImageLinks += item.mid(second + 1);
        } else {
            QString value;
            if (!fieldValue(LinkRecord, b, value))
                return true;
            // Marked, not joined: the resolver keeps the record's name inside the folder.
            State.ImageLinks += ImageFolderMark + value;
        }
        State.ImageLinks += ImageEntryEnd;
        ++State.ImageTotal;
    }
    // Each entry holds at least ImageFolderEnd, so the trim removes only the separator after the
    // last one and cannot swallow an entry.
    State.ImageLinks = Utility::TrimTrailing(State.ImageLinks, QString(ImageEntryEnd));
    // Each turn of the loop either returns or counts an entry, so the total is 0 only for an empty
    // link text.
    if (State.ImageTotal == 0)
        return syntaxError();
    State.ImageNo = first > 0 ? first : 1;

    KxRegSvr::Database* database = session->CurrentDatabase();
    const auto* table = database != nullptr ? database->Tables.Item(LinkRecord.Name) : nullptr;
    if (table == nullptr || !*table)
        return CatalogErrors::Fail(
            kGetSource, kErrLink,
            QCoreApplication::translate("qlcModule", "La tabella %1 non ha una definizione.")
                .arg(LinkRecord.Name));
    PageOut = (*table)->ImagePage;
    if (PageOut.isEmpty())
        PageOut = (*table)->DefaultPage();
    return false;
}

QString ImageFileResolve(const ImageState& State, ImagePort& Port, KxRegSvr::Registry& Session,
                         bool PathOnly, bool QuietMissing) {
    // Entries count from 1; an ImageNo of 0, as left by a failed parse, gives an empty entry and
    // so an empty result.
    const QString entry =
        State.ImageNo > 0 ? Utility::Token(State.ImageLinks, State.ImageNo, QString(ImageEntryEnd))
                          : QString();
    const qsizetype mark = entry.indexOf(ImageFolderEnd);
    if (entry.isEmpty() || mark < 0)
        return {};
    const KxRegSvr::TextItems& variables = Session.Variables().Items;
    QString file = entry.mid(mark + 1);
    // A file part that begins with the folder mark is a name in the image folder, given by a
    // record: it is taken only inside that folder.
    const bool inImageFolder = file.startsWith(ImageFolderMark);
    const QString recordName =
        inImageFolder ? Session.SubstituteVars(file.mid(1), variables) : QString();
    // The folder goes in before the variables are expanded, so variables inside ImageFolder are
    // expanded as well. For a record's name this joined text serves only the messages and the path
    // of a missing file; the file opened is the one checked further down.
    file.replace(ImageFolderMark, State.ImageFolder);
    file = Session.SubstituteVars(file, variables);
    const QString folder = entry.left(mark);

    QString drive;
    QString subfolder;
    if (!folder.isEmpty()) {
        QString name;
        QString label = folder;
        if (folder.startsWith(QLatin1String("??"))) {
            const qsizetype next = folder.indexOf(QLatin1String("??"), 2);
            if (next >= 0) {
                name = folder.mid(2, next - 2);
                label = folder.mid(next + 2);
            }
        }
        for (;;) {
            bool listFailed = false;
            if (volumeFind(Port, Session, name, label, drive, subfolder, listFailed))
                break;
            if (listFailed) {
                Port.DispError(RunTime::BoxExclamation);
                return {};
            }
            const QString text =
                Utility::FormatMessage(Port.AppMessage(QStringLiteral("10004=IMG BADVOL")),
                                       label + QStringLiteral("%%") + file);
            // Only Retry searches again: a box that timed out or could not be shown is Cancel.
            if (Port.DispMessage(text, kStyleRetryCancel, {}) != kAnswerRetry)
                return {};
        }
    }

    // The subfolder and the file are joined with nothing between them, so a subfolder taken from a
    // variable must end with its own backslash.
    QString path = Utility::AddBackslash(drive) + subfolder + file;
    bool outside = false;
    if (inImageFolder) {
        // The name as checked is the name opened.
        const QString checked = KxRegSvr::TableDef::RecordImagePath(
            recordName,
            Utility::PathConvert(Utility::AddBackslash(drive) + subfolder + State.ImageFolder));
        outside = checked.isEmpty();
        if (!outside)
            path = checked;
    }
    // A refused name is never tested on disk. With QuietMissing it gives an empty string, while a
    // file that is merely absent gives its path.
    if (outside || Utility::FileTest(Utility::PathConvert(path)) != Utility::FileFound) {
        if (QuietMissing)
            return outside ? QString() : path;
        Err::Raise(
            kErrLink, kResolveSource,
            QCoreApplication::translate("qlcModule", "L'immagine richiesta non è accessibile.") +
                QStringLiteral("\r\n[%1]").arg(path));
        DvRtxExtra::ErrorRecord(kResolveSource);
        Port.DispError(RunTime::BoxExclamation);
        return {};
    }
    if (PathOnly)
        return path;

    // The path comes from record values: as a file URL, escaped for the attribute, it can
    // neither end the tag nor name another scheme.
    auto attribute = [](const QString& text) { return text.toHtmlEscaped(); };
    // The quote of src is left open on purpose. Each size branch closes it and opens its own, and
    // the return closes whichever came last; so a width of 300 adds `" width="300`.
    QString tag =
        QStringLiteral("<img src=\"") +
        attribute(QUrl::fromLocalFile(Utility::PathConvert(path)).toString(QUrl::FullyEncoded));
    // Once there is a zoom list, the fixed sizes are ignored, even when ZoomIndex lies outside the
    // list. An empty width or "0" writes no attribute, which leaves the image at its natural size.
    if (State.ZoomMax >= 0) {
        const QString width = State.ZoomIndex >= 0 && State.ZoomIndex < State.ZoomSizes.size()
                                  ? State.ZoomSizes.at(State.ZoomIndex)
                                  : QString();
        if (!width.isEmpty() && width != QLatin1String("0"))
            tag += QStringLiteral("\" width=\"") + attribute(width);
    } else if (State.ImageWidth != 0) {
        // Only one dimension is ever written, width before height, so the browser scales the other
        // in proportion.
        tag += QStringLiteral("\" width=\"") + QString::number(State.ImageWidth);
    } else if (State.ImageHeight != 0) {
        tag += QStringLiteral("\" height=\"") + QString::number(State.ImageHeight);
    }
    return tag + QStringLiteral("\">");
}

bool ImagePort::VolumeInfo(const QString& drive, Utility::VolumeDetails& details) {
    return Utility::VolumeInfo(drive, details);
}

bool ImagePort::DriveList(QStringList& drives) {
    return Utility::DriveList(drives);
}

}  // namespace qlcModule
