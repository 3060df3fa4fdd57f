/*
 * Turns stored index keys into the text a caller asks for and prepares typed values for
 * comparison. BrowseKeyLoad checks the key number, reads the bytes through the list and leaves by
 * the raw, comparison, HTML or display path; the comparison path shares BrowseTranslDelimKey with
 * typed values, so both sides compare alike. BrowseTransStemField stands apart and follows the
 * rules of a stem field. All three work on a local copy and assign the caller's text last, so a
 * failure leaves that text as it was.
 */
#include "client/database/qlcBrowse.h"

#include <QCoreApplication>

#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/session/StemDef.h"

namespace qlcModule {

namespace {

using namespace BrowseDetail;

const QString kBrowseTranslDelimKey = QStringLiteral("qlcModule.BrowseTranslDelimKey");
const QString kBrowseTransStemField = QStringLiteral("qlcModule.BrowseTransStemField");

// Stem field flags.
constexpr qint32 kStemNoBlanks = 0x1;
constexpr qint32 kStemNoFirstBlank = 0x2;
constexpr qint32 kStemUnderscore = 0x4;
constexpr qint32 kStemFillLeft = 0x8;
constexpr qint32 kStemFillRight = 0x10;

// The HTML form of a key: a key of several rows keeps them apart by TABs.
bool htmlForm(const qlcContext& context, QString& text) {
    KxRegSvr::Registry* registry = SessionOf(context, kBrowseKeyLoad);
    if (registry == nullptr)
        return true;
    // Leading TABs would become empty lines, so they go before the inner ones turn into line
    // breaks: two TABs, A, TAB, B ends as A and B on two lines.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == u'\t')
        ++lead;
    text.remove(0, lead);
    KxRtxOle::Utility::DropLastChar(text, u'\t');
    text.replace(u'\t', QStringLiteral("\r\n"));
    // Escaping comes first; in the other order it would also escape whatever PostProcessText puts
    // into the text.
    text = registry->HtmlEscape(text);
    registry->PostProcessText(text, 0);
    return false;
}

}  // namespace

qint16 BrowseKeyLoad(const qlcContext& Context, qlcBrowse& Browse, qint32& KeyNo, qint32 Flags,
                     QString& Key, qint32& Occs, const QString& DbName, qlcBrowseCache* Cache) {
    // The upper limit is the size of the key set, not its member count, so a key that a filter
    // took out of the list can still be read.
    if (KeyNo < 1 || KeyNo > Browse.BloSet.Size()) {
        const QString text =
            Context.Registry
                ? Context.Registry->MessageText(20026, {})
                : QCoreApplication::translate("qlcModule", "Numero di chiave fuori intervallo.");
        Fail(kBrowseKeyLoad, 20026,
             text + QCoreApplication::translate("qlcModule", " (%1 di %2)")
                        .arg(KeyNo)
                        .arg(Browse.BloSet.Size()));
        return -1;
    }
    QString name = DbName;
    QByteArray stored;
    if (Browse.LoadKey(KeyNo, stored, Occs, &name, Cache)) {
        PassOn(kBrowseKeyLoad);
        return -1;
    }
    // Raw text leaves before the code page step below, so a key of an old-layout index comes back
    // unconverted even without KeyNoConversion.
    if (Flags & KeyRaw) {
        Key = KxRtxOle::Utility::FromCp1252(stored);
        return 0;
    }
    // Keys of old-layout indexes were written in the DOS code page.
    if ((Browse.BrowseFlags & 1) && !(Flags & KeyNoConversion))
        stored = KxRtxOle::Utility::ConvertStoredText(stored);
    QString text = KxRtxOle::Utility::FromCp1252(stored);
    if (Flags & KeyCompare) {
        if (BrowseTranslDelimKey(Browse, text)) {
            PassOn(kBrowseKeyLoad);
            return -1;
        }
        Key = std::move(text);
        return 0;
    }
    if (Flags & KeyHtml) {
        // The marks have to go before htmlForm, which has no step of its own to take them out.
        text = KxRtxOle::Utility::WithoutSortOnly(text);
        text.remove(QChar(KxRtxOle::Utility::NonFilingOpen));
        text.remove(QChar(KxRtxOle::Utility::NonFilingClose));
        text.remove(QChar(KxRtxOle::Utility::SubdivisionMark));
        if (htmlForm(Context, text))
            return -1;
    } else {
        KxRtxOle::Utility::DisplayText(text);
    }
    KxRtxOle::Utility::NormalizeText(text);
    Key = std::move(text);
    return 0;
}

bool BrowseTranslDelimKey(qlcBrowse& Browse, QString& KeyVal) {
    // A value typed in a script that the catalogue stores romanised compares in that form.
    QString text = KxRtxOle::Utility::StoredForm(KeyVal);
    // The tables are those that opening the list read from the index header, so the list must have
    // been opened for the result to match its index.
    if (KxRtxOle::Utility::SortKey(text, Browse.SortTables))
        return FailLibrary(kBrowseTranslDelimKey);
    KeyVal = std::move(text);
    return false;
}

bool BrowseTransStemField(const qlcContext& Context, const KxRegSvr::StemField& Field,
                          QString& KeyVal) {
    QString text = KeyVal;
    if (!Field.TranslationName.isEmpty()) {
        KxRegSvr::Registry* registry = SessionOf(Context, kBrowseTransStemField);
        if (registry == nullptr)
            return true;
        // The table comes from the session's current database, whatever database a list uses. No
        // current database, an unknown name and a null entry all end in the same error 20016.
        KxRegSvr::Database* database = registry->CurrentDatabase();
        const std::shared_ptr<KxRegSvr::TranslationTable>* table =
            database && database->TranslationTables.Exists(Field.TranslationName)
                ? database->TranslationTables.Item(Field.TranslationName)
                : nullptr;
        if (table == nullptr || !*table) {
            return Fail(kBrowseTransStemField, 20016,
                        registry->MessageText(20016, Field.TranslationName));
        }
        if (registry->ApplyTranslation(**table, text))
            return FailLibrary(kBrowseTransStemField);
    }

    // The fill text sets both the width and the filler for each position. With fill text abcde,
    // the value 12 becomes abc12 when filled on the left and 12cde on the right, while 1234567 is
    // cut to 12345. Left wins when both flags are set, and an empty fill text leaves an empty
    // value.
    const qsizetype width = Field.FillText.size();
    if (Field.Flags & kStemFillLeft) {
        text.truncate(width);
        text.prepend(Field.FillText.left(width - text.size()));
    } else if (Field.Flags & kStemFillRight) {
        text.truncate(width);
        text.append(Field.FillText.right(width - text.size()));
    }
    // Only the first underscore is replaced, and before blanks are removed, so the new blank is
    // subject to that step: A_B C becomes ABC with kStemNoBlanks and AB C with kStemNoFirstBlank.
    // Both removals run after the filling and can leave the value shorter than the width.
    if (Field.Flags & kStemUnderscore) {
        if (const qsizetype at = text.indexOf(u'_'); at >= 0)
            text[at] = u' ';
    }
    if (Field.Flags & kStemNoBlanks) {
        text.remove(u' ');
    } else if (Field.Flags & kStemNoFirstBlank) {
        if (const qsizetype at = text.indexOf(u' '); at >= 0)
            text.remove(at, 1);
    }
    KeyVal = std::move(text);
    return false;
}

}  // namespace qlcModule
