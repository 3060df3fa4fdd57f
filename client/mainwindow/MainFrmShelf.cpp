// The bookshelf page: the keys of an index as a row of book spines, each a picture drawn by the
// JPEG converter from the title and author of the key's first record, beside the key's text.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/components/Factory.h"
#include "platform/components/JpegConverter.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace {

namespace Utility = KxRtxOle::Utility;

// Turns the keys of a browse into a page of book spines. For a key with a record, BookShelf writes
// the title and author onto a background picture, saves it as a temporary JPEG and collects the
// label and the image markup; one script at the end puts both lists into the page. The saved files
// are listed in shelfFiles_ and stay until the next shelf is built or ShelfPageGone sees another
// address than shelfPage_. The bool helpers and BookShelf return true for failure.
const QString kShelfSource = QStringLiteral("MainFrm.BookShelf");
constexpr qint32 kErrNoDefinition = 20016;
constexpr qint32 kNoLinks = 0x100000;
constexpr qint32 kUpright = 900;
constexpr qint32 kSpineBottomMargin = 16;
const QString kCrLf = QStringLiteral("\r\n");

// The markers, filled in order: each key's text the first label left, its spine the first image
// left; what is left at the end goes. Done in the page on its own text: the values go in as
// data, escaped before.
const char* const kShelfScript = R"JS(
(function (labels, images) {
  if (!document.body) return false;
  var html = document.body.innerHTML;
  function fill(marker, values) {
    values.forEach(function (v) { html = html.replace(marker, function () { return v; }); });
  }
  fill(/<!-- DVQ@LABEL -->/i, labels);
  fill(/<!-- DVQ@IMAGE -->/i, images);
  html = html.replace(/<!-- DVQ@(LABEL|IMAGE) -->/gi, '');
  document.body.innerHTML = html;
  return true;
})
)JS";

// Subfield `code` of the record's title area (200): its raw text, as the page shows it.
bool TitleSubfield(qlcRecord& record, char code, const QString& dbName, QString& text) {
    QByteArray value;
    qint32 tag = 200;
    quint8 subfield = static_cast<quint8>(code);
    qint32 format = 0;
    if (qlcModule::RecordIsbdFieldLoad(record, value, tag, subfield, std::nullopt, format,
                                       dbName) != 0)
        return true;
    text = Utility::FromCp1252(value);
    return false;
}

// The lines of a spine text: cut at every CR LF; a rest without one is the last line.
QStringList SpineLines(const QString& text) {
    QStringList lines = text.split(kCrLf);
    // A split gives at least one entry, so constLast has something to read. Text ending in CR LF,
    // and empty text, leave an empty last entry that is no line: A CR LF B CR LF gives A and B,
    // empty text gives none.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

// The converter is made on first use and kept, from the factory in globals_ if there is one, else
// from the shared instance. The caller gets null when creation fails, which the next call tries
// again, or when the object is of another type.
Components::JpegConverter* MainFrm::JpegConverter() {
    if (!jpegConverter_) {
        Components::Factory& factory = globals_.ComponentFactory != nullptr
                                           ? *globals_.ComponentFactory
                                           : Components::Factory::Instance();
        jpegConverter_ = factory.Create(QLatin1String(Components::JpegConverter::kProgId));
    }
    return qobject_cast<Components::JpegConverter*>(jpegConverter_.get());
}

// Moving to an anchor in the same page changes only the fragment, which is left out on both sides
// of the comparison, so the pictures on screen keep their files.
void MainFrm::ShelfPageGone(const QUrl& Shown) {
    if (!shelfFiles_.isEmpty() && Shown.adjusted(QUrl::RemoveFragment) != shelfPage_)
        ShelfFilesDelete();
}

void MainFrm::ShelfFilesDelete() {
    for (const QString& file : std::as_const(shelfFiles_))
        (void)Utility::FileDelete(file);
    shelfFiles_.clear();
}

// Items is an upper limit: the walk ends earlier when the browse has no further key, and with zero
// the script only removes the markers. The page is changed at the very end, so a failure on the
// way leaves its text as it was, while spines already listed in shelfFiles_ wait for the next
// deletion.
bool MainFrm::BookShelf(const QString& ImageList, QString& DbName, QString& BrowseName, QString&,
                        QString&, qint32& Items) {
    const ScreenPointerScope busy(globals_.ScreenPointer, RunTime::PointerHourglass);
    // A page shows one shelf: the spines of the one before go with it.
    ShelfFilesDelete();
    Components::JpegConverter* cvt = JpegConverter();
    if (cvt == nullptr)
        return CatalogErrors::Fail(
            kShelfSource, Components::kErrCannotCreate,
            QCoreApplication::translate("MainFrm", "Impossibile creare il convertitore JPEG."));
    if (globals_.Registry == nullptr)
        return CatalogErrors::Fail(
            kShelfSource, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
    KxRegSvr::Registry& registry = *globals_.Registry;
    KxRegSvr::Database* database = qlcModule::DatabaseOf(registry, DbName, kShelfSource);
    if (database == nullptr)
        return true;
    const qlcContext& context = stack_.Context;

    // Both pointers stand before the guard, which refers to them: locals are destroyed in reverse
    // order, so CleanUp still finds them. A null pointer means there is nothing to close.
    std::shared_ptr<qlcBrowse> browse;
    std::shared_ptr<qlcRecord> record;
    // Whatever happens: the picture forgotten, the record set and the browse closed.
    struct CleanUp {
        Components::JpegConverter* cvt;
        std::shared_ptr<qlcBrowse>& browse;
        std::shared_ptr<qlcRecord>& record;
        ~CleanUp() {
            const Utility::ExitBlock ignored;
            cvt->PictureClear();
            if (record)
                (void)qlcModule::RecordClose(*record);
            if (browse)
                (void)qlcModule::BrowseClose(*browse);
        }
    } cleanUp{cvt, browse, record};

    if (qlcModule::BrowseOpen(context, BrowseName, 0, browse, {}, DbName) != 0)
        return CatalogErrors::PassOn(kShelfSource);
    const auto* def = database->Browses.Item(BrowseName);
    if (def == nullptr || *def == nullptr)
        return CatalogErrors::Fail(kShelfSource, kErrNoDefinition,
                                   registry.MessageText(kErrNoDefinition, BrowseName));
    QString table = (*def)->ActionArg;
    // With action 4, ActionArg is already the table; with another action it names a second browse,
    // whose ActionArg is taken as the table. Only this one step is followed.
    if ((*def)->Action != 4) {
        const auto* target = database->Browses.Item(table);
        if (target == nullptr || *target == nullptr)
            return CatalogErrors::Fail(kShelfSource, kErrNoDefinition,
                                       registry.MessageText(kErrNoDefinition, table));
        table = (*target)->ActionArg;
    }
    qint32 format = 0;
    if (qlcModule::RecordOpen(context, table, qlcModule::RecordOpenNoSets, record, {}, format,
                              DbName))
        return CatalogErrors::PassOn(kShelfSource);

    // The background: a path of its own, else beside the page.
    QString background = ImageList;
    background.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QUrl page = window_.HtmlWeb().Url();
    shelfPage_ = page.adjusted(QUrl::RemoveFragment);
    if (QFileInfo(background).isRelative() && page.isLocalFile())
        background = QFileInfo(page.toLocalFile()).absolutePath() + QLatin1Char('/') + background;

    cvt->SetFont(QStringLiteral("Arial"), 10, true);
    const qint32 lineHeight = cvt->TextHeight(QStringLiteral("A"));
    auto converterFailed = [&] {
        Utility::ShowObjectError(jpegConverter_.get());
        return CatalogErrors::Fail(kShelfSource, 20000, cvt->LastError());
    };

    QJsonArray labels;
    QJsonArray images;
    qint32 keyNo = 1;
    for (qint32 counter = 1; counter <= Items; ++counter) {
        QByteArray stored;
        qint32 occurrences = 0;
        qint32 item = keyNo;
        if (browse->LoadKey(item, stored, occurrences, &DbName))
            return CatalogErrors::PassOn(kShelfSource);
        QString key = Utility::FromCp1252(stored);
        if (qlcModule::BrowseTranslDelimKey(*browse, key))
            return CatalogErrors::PassOn(kShelfSource);
        // Escaped here because the script puts the labels into the page's markup unchanged.
        labels.append(key.toHtmlEscaped());
        QByteArray block;
        if (browse->LoadOccs(block, occurrences, &DbName))
            return CatalogErrors::PassOn(kShelfSource);
        // A record number of 0 stands for no record: such a key keeps its label, but no spine is
        // drawn for it.
        qint32 recNo = 0;
        (void)Utility::BytesToLong(block, 1, recNo);
        // The background is loaded anew for each key, as TextOut draws on the loaded picture and
        // the text of the key before would otherwise remain.
        if (cvt->PictureLoad(background))
            return converterFailed();
        const qint32 y = cvt->ImageHeight() - kSpineBottomMargin;
        const qint32 width = cvt->ImageWidth();
        if (recNo != 0) {
            QString frame;
            if (record->Read(recNo, 0, &DbName) ||
                (context.RecordShow &&
                 context.RecordShow(*record, kNoLinks, nullptr, format, DbName, frame)))
                return CatalogErrors::PassOn(kShelfSource);
            QString title;
            QString other;
            QString author;
            if (TitleSubfield(*record, 'a', DbName, title) ||
                TitleSubfield(*record, 'e', DbName, other) ||
                TitleSubfield(*record, 'f', DbName, author))
                return CatalogErrors::PassOn(kShelfSource);
            // Counts the lines to be drawn, for the centring below: one for the title even if it
            // is empty, one more for subfield e and one for the author when they have text.
            qint32 lines = 1;
            if (!other.isEmpty()) {
                title += kCrLf + other;
                ++lines;
            }
            if (!author.isEmpty())
                ++lines;
            title.replace(QLatin1Char('"'), QLatin1Char('\''));
            // This break parts title and author in the alt text. On the spine it adds no line,
            // because SpineLines drops the empty rest.
            title += kCrLf;
            author.replace(QLatin1Char('"'), QLatin1Char('\''));

            // The spine lives in the program's temp folder until its page goes.
            const QString spine =
                Utility::TempFileName(context.TempDir, {}, QStringLiteral(".JPG"));
            if (spine.isEmpty())
                return CatalogErrors::FailLibrary(kShelfSource);
            // The file is listed before the picture is saved, so it is deleted with the shelf even
            // if drawing or saving fails.
            shelfFiles_.append(spine);
            // The address is percent-encoded first and escaped for HTML after that: a space
            // becomes %20, and an ampersand is written as an entity.
            images.append(QStringLiteral("<img src=\"") +
                          QUrl::fromLocalFile(spine).toString(QUrl::FullyEncoded).toHtmlEscaped() +
                          QStringLiteral("\" alt=\"") + (title + author).toHtmlEscaped() +
                          QStringLiteral("\">"));
            // Centres the block of lines: width 60 with three lines of 16 gives (60 - 48) / 2 = 6,
            // so the lines stand at 6, 22 and 38. A block wider than the picture starts at 0
            // instead of a negative x.
            qint32 x = qMax(0, (width - lines * lineHeight) / 2);
            for (const QString& line : SpineLines(title) + SpineLines(author)) {
                if (cvt->TextOut(line, kUpright, x, y))
                    return converterFailed();
                x += lineHeight;
            }
            if (cvt->PictureSave(spine))
                return converterFailed();
        }
        keyNo = browse->NextItem(keyNo);
        if (keyNo == 0)
            break;
    }

    QString call = QString::fromLatin1(kShelfScript).trimmed();
    const QString data =
        QString::fromUtf8(QJsonDocument(QJsonArray{labels, images}).toJson(QJsonDocument::Compact));
    // Cutting the outer brackets turns [[labels],[images]] into the two arguments of the script's
    // function. The call has no callback, so false is returned without waiting for the page to
    // change.
    call += u'(' + data.mid(1, data.size() - 2) + u')';
    window_.HtmlWeb().RunScript(call, {});
    return false;
}
