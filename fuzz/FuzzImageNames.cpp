// Feeds arbitrary image names, as a record gives them, to the image-list builder: the bytes up to
// the first form feed are the list file the program writes from a record's fields, the rest the
// value of the table's image expression (a folder, or names separated by ";"). Whatever the
// names (steps up, absolute names, links out of the folder, NULs), every name listed lies inside
// the image folder once links are resolved.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzFolder.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/TableDef.h"

namespace {

// The image folder, with an image, a subfolder, and links out of it beside a folder outside.
QString ImageFolder() {
    const QString root = FuzzFolder::Dir().filePath(QStringLiteral("image-names"));
    const QString images = root + QStringLiteral("/images");
    QDir().mkpath(images + QStringLiteral("/rec1"));
    QDir().mkpath(root + QStringLiteral("/outside"));
    for (const QString& file :
         {images + QStringLiteral("/a.jpg"), images + QStringLiteral("/rec1/b.png"),
          root + QStringLiteral("/outside/x.jpg")})
        (void)FuzzFolder::Write(file, "", 0);
    QFile::link(root + QStringLiteral("/outside"), images + QStringLiteral("/out"));
    QFile::link(root + QStringLiteral("/outside/x.jpg"), images + QStringLiteral("/rec1/x.jpg"));
    return images;
}

void Check(const QString& output, const QString& images) {
    const QString root = QFileInfo(images).canonicalFilePath() + u'/';
    for (const QString& name : output.split(QChar(0), Qt::SkipEmptyParts)) {
        const QString path = QDir(images).filePath(name);
        const QFileInfo info(path);
        const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(path);
        if (!real.startsWith(root) || name.split(u'/').contains(QLatin1String("..")))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString images = ImageFolder();
    static const QString listFile = FuzzFolder::Dir().filePath(QStringLiteral("image-names.lst"));
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype cut = input.indexOf('\f');
    const QByteArray list = cut < 0 ? input : input.left(cut);
    const QString value = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));
    if (!FuzzFolder::Write(listFile, list.constData(), list.size()))
        return 0;

    KxRegSvr::TableDef table;
    table.ImageFolder = images + u'/';
    for (const QString& road : {QString(), value}) {
        table.ImageListFile = QLatin1Char('!') + listFile;
        QString output;
        qint32 first = 1;
        qint32 total = 0;
        bool error = false;
        table.ImageListBuild(road, output, false, 0, first, total, 0, error);
        if (!error)
            Check(output, images);
        const QString path = KxRegSvr::TableDef::RecordImagePath(road, images);
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            Check(QDir(images).relativeFilePath(path), images);
    }
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
