/*
 * Turns what a record or a list file says about images into one page of image names, and answers
 * whether a record's nature may ask for availability. ImageListBuild collects names from a list
 * file, a folder or a written list, passes each through RecordImagePath to keep it within the
 * image folder, then cuts the wanted page out of the result. On failure the output is empty, an
 * error is pushed, and the caller's image number and count stay as they were.
 */
#include "platform/session/TableDef.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace KxRegSvr {

namespace {

bool isImageName(const QString& name) {
    static const QStringList suffixes = {QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                         QStringLiteral("png"),  QStringLiteral("gif"),
                                         QStringLiteral("bmp"),  QStringLiteral("tif"),
                                         QStringLiteral("tiff"), QStringLiteral("webp")};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// Names in reading order, "img2" before "img10", without case, the same on every locale.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QString na = a.mid(i, ei - i);
            QString nb = b.mid(j, ej - j);
            while (na.size() > 1 && na.startsWith(QLatin1Char('0')))
                na.remove(0, 1);
            while (nb.size() > 1 && nb.startsWith(QLatin1Char('0')))
                nb.remove(0, 1);
            // Without leading zeros the longer run of digits is the larger number: 2 against 10 is
            // settled by one digit against two. Nothing is converted to an integer, so a long run
            // cannot overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // One name has run out: the one with less left goes first, "img" before "img1".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Names that differ only in case or leading zeros, such as "a01" and "a1", still get a fixed
    // order here.
    return a < b;
}

void pushError(const QString& description) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = 20000;
    e.source = QStringLiteral("KxRegSvr.TableDef.ImageListBuild");
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
}

}  // namespace

QString TableDef::RecordImagePath(const QString& name, const QString& folder) {
    if (name.isEmpty() || folder.isEmpty())
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    return KxRtxOle::Utility::PathInFolder(name, folder);
}

void TableDef::ImageListBuild(const QString& value, QString& output, bool thumbnails,
                              qint32 perPage, qint32& firstImage, qint32& totalImages, qint32,
                              bool& error) {
    output.clear();
    error = false;
    const QString base = ImageFolder;
    QStringList names;

    // Every name, from the list file or the value, folder entries too: an image's, inside the
    // image folder once links are resolved, kept relative to it for the viewer.
    const auto take = [&](const QString& name) {
        // A name that fails this test or the folder's is skipped without an error and is not
        // counted in totalImages.
        if (!isImageName(name))
            return;
        const QString path = RecordImagePath(name, base);
        if (!path.isEmpty())
            names.append(QDir(base).relativeFilePath(path));
    };

    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty()) {
        // The list file the program wrote; "!" marks a temporary file of the program.
        QString listFile = ImageListFile;
        if (listFile.startsWith(QLatin1Char('!')))
            listFile.remove(0, 1);
        if (!listFile.isEmpty()) {
            QFile file(listFile);
            if (!file.open(QIODevice::ReadOnly)) {
                pushError(
                    QCoreApplication::translate("TableDef", "Elenco delle immagini \"%1\": %2")
                        .arg(listFile, file.errorString()));
                error = true;
                return;
            }
            // Written in the catalogue's own code page (qiUnimarc2), read back in it.
            const QString all = KxRtxOle::Utility::FromCp1252(file.readAll());
            for (const QString& line : all.split(QRegularExpression(QStringLiteral("\r?\n"))))
                if (!line.trimmed().isEmpty())
                    take(line.trimmed());
        }
    } else {
        // Record data names the folder: it may not lead outside the table's image folder.
        const QString full = RecordImagePath(text, base);
        if (full.isEmpty()) {
            pushError(
                QCoreApplication::translate(
                    "TableDef",
                    "La cartella delle immagini \"%1\" è fuori dalla cartella delle immagini.")
                    .arg(value));
            error = true;
            return;
        }
        const QFileInfo info(full);
        if (info.isDir()) {
            QStringList files = QDir(full).entryList(QDir::Files | QDir::Readable);
            // Only a folder's listing is sorted; the list file and a written list keep their own
            // order.
            std::sort(files.begin(), files.end(), naturalLess);
            for (const QString& name : files)
                take(QDir(full).filePath(name));
        } else {
            for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                take(part.trimmed());
        }
    }

    totalImages = static_cast<qint32>(names.size());
    // An empty list gives image 1 of 0; the last position below is then 0 and the loop does not
    // run.
    if (firstImage < 1 || totalImages == 0)
        firstImage = 1;
    else if (firstImage > totalImages)
        firstImage = totalImages;
    // A page of thumbnails, one image, or (perPage 0) the whole list from the first image on.
    const qint32 count = perPage > 0 ? perPage : totalImages;
    Q_UNUSED(thumbnails);
    // In 64 bits: a page count from the caller may be any 32-bit number.
    const auto last =
        static_cast<qint32>(std::min<qint64>(totalImages, qint64{firstImage} + count - 1));
    // With 30 names, firstImage 25 and perPage 12, last is the smaller of 30 and 36, so the page
    // holds names 25 to 30.
    for (qint32 i = firstImage; i <= last; ++i) {
        output += names[i - 1];
        output += QChar(0);
    }
    // The 1-based number of the last name put out, 0 for an empty list.
    ImageListPos = last;
}

std::optional<bool> TableDef::LoanTableEnabled(const QString& nature, const QString&,
                                               const QString& language, QString& message) const {
    message.clear();
    // The nature is trimmed and put in upper case before the search, so the entries of LoanNatures
    // must be in upper case to match.
    if (LoanNatures.isEmpty() || LoanNatures.contains(nature.trimmed().toUpper()))
        return true;
    // A language without a message of its own gets the first one, the collection counting from 1.
    // With no messages at all the answer is still false and the message stays empty.
    if (LoanRefusal.Items.Exists(language))
        message = (*LoanRefusal.Items.Item(language))->Desc;
    else if (LoanRefusal.Items.Count() > 0)
        message = (*LoanRefusal.Items.Item(1))->Desc;
    return false;
}

}  // namespace KxRegSvr
