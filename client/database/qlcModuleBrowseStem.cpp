#include "client/database/CatalogErrors.h"

#include <QCoreApplication>

#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleUnimarc.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/StemDef.h"

namespace qlcModule {

namespace {

const QString kStemFind = QStringLiteral("qlcModule.BrowseStemFind");

qint32 passOn() {
    CatalogErrors::PassOn(kStemFind);
    return -1;
}

// Whether `text` holds more words than a word search may seek: at most that many words are cut,
// each cut moving the rest of the text, so the count costs as little as the search would.
bool tooManyWords(QString text) {
    for (qint32 i = 0; i < SearchLimits::WordsMost && !text.isEmpty(); ++i)
        (void)KxRtxOle::Utility::NextWord(text);
    return !text.isEmpty();
}

// The words of the text, one by one, selecting the key of each and, for a word that ends with
// "*", every following key of the list that begins with it.
qint32 searchWords(const qlcContext& context, qlcBrowse& browse, QString& keyVal,
                   const QString& dbName) {
    // Each word is a seek of its own, and each cut moves the rest of the text.
    if (tooManyWords(keyVal)) {
        SearchLimits::RefuseRow(kStemFind, context.Registry);
        return -1;
    }
    while (!keyVal.isEmpty()) {
        QString word = KxRtxOle::Utility::NextWord(keyVal);
        qint32 truncation = 0;
        if (word.endsWith(u'*')) {
            word.chop(1);
            while (word.endsWith(u' '))
                word.chop(1);
            if (word.isEmpty())
                continue;
            truncation = SeekPrefix | SeekNoAdjust;
        }
        const QString typed = word;
        qint32 key =
            BrowseSeek(context, browse, word, truncation | SeekReturnKey, dbName, SeekEqual);
        if (key < 0)
            return passOn();
        if (key == 0) {
            keyVal = typed;
            return StemWordMissing;
        }
        browse.SetChecked(key, true);
        if (truncation == 0)
            continue;
        // The first key may lie outside a filtered list; the others come from the list itself.
        while ((key = browse.NextItem(key)) != 0) {
            QString text;
            qint32 occs = 0;
            if (BrowseKeyLoad(context, browse, key, KeyCompare, text, occs, dbName) != 0)
                return passOn();
            if (text.left(word.size()) != word)
                break;
            browse.SetChecked(key, true);
        }
    }
    return StemAllWords;
}

}  // namespace

qint32 BrowseStemFind(const qlcContext& Context, qlcBrowse& Browse, const KxRegSvr::StemDef* Stem,
                      QString& KeyVal, qint32& KeyNo, bool NoWords, bool ByFields,
                      bool ContinueWords, bool ExactMatch, const QString& DbName) {
    if (ContinueWords)
        return searchWords(Context, Browse, KeyVal, DbName);

    if (ByFields) {
        const QStringList parts = KeyVal.split(u'\t');
        KeyVal.clear();
        const qint32 fields = Stem != nullptr ? Stem->Fields.Count() : 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            if (i < fields) {
                const auto* field = Stem->Fields.Item(static_cast<qint32>(i) + 1);
                if (field == nullptr || !*field) {
                    CatalogErrors::FailLibrary(kStemFind);
                    return -1;
                }
                if (BrowseTransStemField(Context, **field, part))
                    return passOn();
            }
            KeyVal += part;
        }
    }

    if (Stem != nullptr && Stem->WordSearch != 0 && !NoWords) {
        KeyVal = KeyVal.trimmed();
        if (KeyVal.isEmpty())
            return StemEmpty;
        // The marks only count words here; the second call takes the words from the text.
        QString copy = KeyVal;
        for (const QChar mark : {u',', u';', u'.', u':', u'!', u'?'})
            copy.replace(mark, u' ');
        (void)KxRtxOle::Utility::NextWord(copy);
        if (!copy.isEmpty()) {
            if (tooManyWords(KeyVal)) {
                SearchLimits::RefuseRow(kStemFind, Context.Registry);
                return -1;
            }
            if (BrowseSelectAll(Browse, 0) != 0)
                return passOn();
            return StemWords;
        }
    }

    QString sought = KeyVal;
    KeyNo = BrowseSeek(Context, Browse, sought, ExactMatch ? 0 : SeekPrefix, DbName, SeekEqual);
    if (KeyNo < 0)
        return passOn();
    if (KeyNo == 0) {
        CatalogErrors::Fail(
            kStemFind, 20000,
            QCoreApplication::translate("qlcModule", "\"%1\" non è una chiave dell'elenco.")
                .arg(KeyVal));
        return -1;
    }
    return StemFound;
}

}  // namespace qlcModule
