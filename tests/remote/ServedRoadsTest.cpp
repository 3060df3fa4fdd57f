// Every road a reader takes through a catalogue, run on the demo catalogue once from its files and
// once through qrserve: each road writes down what its caller gets, and the two transcripts must
// be the same. One server serves the whole table.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>

#include "DemoSite.h"
#include "client/database/qlcBrowseCache.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/present/PresentContext.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/FieldDef.h"
#include "platform/session/StemDef.h"
#include "platform/session/TableDef.h"

using namespace qlcModule;

namespace {

// One side of the comparison: the catalogue read from its files, or served.
struct Side {
    // Held by reference, so a road works on the fixture's own session context and whatever it
    // changes there stays for the roads after it.
    qlcContext& catalog;
    QString ini;         // the command-line reader's INI file of this side
    // The test gives both sides the same path, so the file that the first side puts there is the
    // one the second side reads.
    QString siteFilter;  // a set file among the site's files
};

using Transcript = QStringList;

// Writes a set as its size and its members in rising order: size 40 with members 3 and 7 gives
// 40:{3,7}. The walk stops at the first answer that is not above 0. The size is included so that
// two sets with equal members but different sizes still differ.
QString roadSet(const KxRtxOle::Bloom& set) {
    QStringList members;
    for (qint32 n = set.NextMember(0); n > 0; n = set.NextMember(n))
        members.append(QString::number(n));
    return QStringLiteral("%1:{%2}").arg(set.Size()).arg(members.join(u','));
}

// The list's own count is written beside the members of BloSelected, so a count that strays from
// its set on one side shows up as a difference.
QString selection(const qlcBrowse& list) {
    return QStringLiteral("%1 selected %2 of %3 keys")
        .arg(list.SelectedItems)
        .arg(roadSet(list.BloSelected))
        .arg(list.BloSet.Count());
}

// The key texts of a few keys across the index, and texts around them, to seek.
QStringList seekTexts(Side& side, qlcBrowse& list) {
    // Fixed probes come first, from the empty text to one late in the alphabet. Texts taken from
    // the index itself follow: with 90 keys these are keys 1, 30, 45 and 90.
    QStringList texts{"", "a", "zzzzzz", "de", "all", "bar"};
    for (qint32 key : {1, list.Keys / 3, list.Keys / 2, list.Keys}) {
        // A very short index makes the division give 0, as 2 / 3 does, and key numbers start at 1
        // here.
        qint32 keyNo = std::max(key, 1);
        QString text;
        qint32 occs = 0;
        // A key Calvino adds Calvino, Cal and calvino~: the whole text, a prefix, and another
        // casing with a character appended. A key that does not load adds nothing, which also
        // changes the number of lines in the transcript.
        if (BrowseKeyLoad(side.catalog, list, keyNo, 0, text, occs) == 0)
            texts << text << text.left(3) << text.toLower() + "~";
    }
    return texts;
}

// A stem definition of one plain field, searching word by word or not.
std::unique_ptr<KxRegSvr::StemDef> stemOfOneField(qint32 wordSearch) {
    // The two definitions the stem road uses differ only in WordSearch. The single field keeps its
    // default values, and the caller owns the result.
    auto def = std::make_unique<KxRegSvr::StemDef>();
    def->Name = QStringLiteral("ROADS");
    def->WordSearch = wordSearch;
    (void)def->Fields.Add(std::make_shared<KxRegSvr::StemField>());
    return def;
}

// A stem search as the browse list window runs it: by fields, and the words on code 2.
void stemFind(Side& side, qlcBrowse& list, const KxRegSvr::StemDef* def, const QString& typed,
              bool exact, Transcript& out) {
    // The search works on this copy and the transcript shows what it holds afterwards, while typed
    // stays intact for the start of the line.
    QString keyVal = typed;
    qint32 keyNo = 0;
    qint32 code =
        BrowseStemFind(side.catalog, list, def, keyVal, keyNo, false, true, false, exact, {});
    // Put into text before a second search can run, because that search reuses code, keyNo and
    // keyVal. The key text goes in last, so a percent sign and digit inside it are not taken for a
    // placeholder.
    QString after = QStringLiteral("code %1 key %2 \"%3\"").arg(code).arg(keyNo).arg(keyVal);
    // The second search repeats the first with a single argument turned from false to true, and
    // starts from the keyVal and keyNo that the first one left.
    if (code == StemWords) {
        code = BrowseStemFind(side.catalog, list, def, keyVal, keyNo, false, true, true, exact, {});
        after += QStringLiteral(", words: code %1 \"%2\"").arg(code).arg(keyVal);
    }
    out << QStringLiteral("stem \"%1\"%2: %3; %4")
               .arg(typed, exact ? " exact" : "", after, selection(list));
}

// Turns the 0 that BrowseOpen gives on success into true. The filter comes before the flags here,
// the reverse of their order in BrowseOpen, so take care when passing both.
bool openList(Side& side, const QString& name, qlcBrowse& list, const QString& filter = {},
              qint32 flags = 0) {
    return BrowseOpen(side.catalog, name, flags, list, filter) == 0;
}

// What the command-line reader prints for `arguments` on this side.
QString qrsearch(Side& side, const QStringList& arguments) {
    QProcess search;
    search.start(QStringLiteral(QR_QRSEARCH_PATH), QStringList{"--ini", side.ini} + arguments);
    // A reader that cannot be started and one that runs longer than 60 seconds both end here, with
    // this text in place of an exit code and output.
    if (!search.waitForFinished(60000))
        return QStringLiteral("did not finish");
    // The exit code and standard output are compared; standard error stays out of the transcript.
    return QStringLiteral("exit %1: %2")
        .arg(search.exitCode())
        .arg(QString::fromUtf8(search.readAllStandardOutput()));
}

// Rows of a search page: field ordinal, connector, comparison, truncation, value.
QueryArgs roadRows(
    std::initializer_list<std::tuple<qint32, qint32, qint32, qint32, const char*>> list) {
    // The position in this list is the field ordinal of a row: 1 is TITLES, 2 is AUTHORS, 4 is
    // YEARS. Ordinal 0 and ordinals past 6 give an empty index name.
    static const QStringList indexes{"",      "TITLES", "AUTHORS", "SUBJECTS",
                                     "YEARS", "ISBN",   "SERIES"};
    // Starts with one element, while rowsText reads the rows from 1, so element 0 is not a row of
    // the search.
    QueryArgs args(1);
    for (const auto& [field, conj, cmp, trunc, value] : list) {
        QueryArgRecord& r = QueryArgAdd(args);
        r.FieldNo = field;
        r.Conj = conj;
        r.Cmp = cmp;
        r.Trunc = trunc;
        // The value carries a closing NUL, and rowsText cuts the text at it again before writing
        // it down.
        r.Value = QString::fromUtf8(value) + QChar(0);
        r.Indexes = indexes.value(field);
    }
    return args;
}

// Written after a run, this shows what the search left in its rows. roadRows does not set Hits,
// Total or Chained, so values other than the defaults come from the run. All eight texts go into
// one arg call, which keeps a percent sign in a value from being replaced.
QString rowsText(const QueryArgs& args) {
    QStringList out;
    for (qint32 r = 1; r <= QueryArgCount(args); ++r) {
        const QueryArgRecord& row = args[static_cast<size_t>(r)];
        out << QStringLiteral("[%1 %2 %3 %4 \"%5\" hits %6 total %7 chained %8]")
                   .arg(QString::number(row.FieldNo), QString::number(row.Conj),
                        QString::number(row.Cmp), QString::number(row.Trunc),
                        KxRtxOle::Utility::TextToNul(row.Value), QString::number(row.Hits),
                        QString::number(row.Total), QString::number(row.Chained));
    }
    return out.join(u' ');
}

// A road gets one side and an empty transcript. When it cannot go on it appends a line that says
// why and returns, so a lone line of that sort fails the test's check on the transcript's length.
struct Road {
    const char* name;
    std::function<void(Side&, Transcript&)> run;
};

// Built once and run in this order. Each road opens the lists and records it needs itself and does
// not count on one opened by an earlier road.
const std::vector<Road>& roads() {
    static const std::vector<Road> table{
        {"seeks in every mode and flag",
         [](Side& side, Transcript& out) {
             for (const char* name : {"TITLES", "AUTHORS", "SUBJECTS", "YEARS"}) {
                 qlcBrowse list;
                 if (!openList(side, name, list))
                     return out.append(QStringLiteral("%1 does not open").arg(name));
                 // Up to 18 texts, 6 fixed and 3 for each of 4 keys, meet 11 flag values: as many
                 // as 198 seeks for each mode on each index.
                 for (const QString& text : seekTexts(side, list)) {
                     // The last two values are given as bare numbers; 0x4 is also what the road
                     // that links by key seeks with.
                     for (qint32 flags :
                          {0, SeekNoTranslation, SeekReturnKey, SeekNoTranslation | SeekReturnKey,
                           SeekPrefix, SeekPrefix | SeekNoAdjust, SeekLastEqual,
                           SeekPrefix | SeekLastEqual, SeekPrefix | SeekReturnKey | SeekNoAdjust,
                           0x4, 0x204}) {
                         // Counts through the modes as numbers, so SeekLess and SeekGreater must
                         // stay the lowest and highest of an unbroken run.
                         for (qint32 mode = SeekLess; mode <= SeekGreater; ++mode) {
                             // A fresh copy for each seek, since the transcript shows keyVal as
                             // the call leaves it. With a shared variable, one seek's result could
                             // become the text sought by the next.
                             QString keyVal = text;
                             const qint32 key =
                                 BrowseSeek(side.catalog, list, keyVal, flags, {}, mode);
                             // All the texts go into a single arg call, so a key that happens to
                             // contain a percent sign and a digit is written unchanged.
                             out << QStringLiteral("%1 \"%2\" %3/%4: %5 \"%6\"")
                                        .arg(name, text, QString::number(flags),
                                             QString::number(mode), QString::number(key), keyVal);
                         }
                     }
                 }
             }
         }},
        {"stem searches",
         [](Side& side, Transcript& out) {
             const auto plain = stemOfOneField(0);
             const auto words = stemOfOneField(1);
             for (const char* name : {"TITLES", "AUTHORS", "SUBJECTS", "AUTHORWORDS"}) {
                 qlcBrowse list;
                 if (!openList(side, name, list))
                     return out.append(QStringLiteral("%1 does not open").arg(name));
                 // The lines from stemFind do not name the index, so its name is written once as a
                 // heading.
                 out << name;
                 // One list object goes through all the searches of an index, so the selection
                 // left by one search is there when the next begins. Reordering the texts can
                 // therefore change later lines.
                 for (const char* typed : {"all", "bar", "Calvino", "nessunaparolacosi", "zz"}) {
                     stemFind(side, list, plain.get(), typed, false, out);
                     stemFind(side, list, plain.get(), typed, true, out);
                 }
                 // These cover truncated words, several words, a comma between words, a lone
                 // asterisk, and an unlikely word between two others. They run through the word
                 // definition only, and without the exact option.
                 for (const char* typed : {"all*", "bar*", "il barone", "storia vita", "all* bar*",
                                           "storia*, vita*", "il nessunaparolacosi barone", "* il",
                                           "rom*", "bar* calvino*", "all* promessi"}) {
                     stemFind(side, list, words.get(), typed, false, out);
                 }
             }
         }},
        {"key selection and the selected set",
         [](Side& side, Transcript& out) {
             qlcBrowse list;
             if (!openList(side, "SUBJECTS", list))
                 return out.append("SUBJECTS does not open");
             const qint32 last = list.Keys;
             // A last argument of 1 selects and 0 deselects. With 100 keys this leaves 2, 3, 5, 6,
             // 98, 99 and 100 selected: a gap inside a range and a block at the very end. A
             // nonzero answer is a failure and stops the chain.
             if (BrowseRangeSelect(list, 2, 6, 1) || BrowseRangeSelect(list, 4, 4, 0) ||
                 BrowseRangeSelect(list, last - 2, last, 1))
                 return out.append("the range does not select");
             out << selection(list);
             const qint32 flagsList[] = {0,
                                         CollectSelection,
                                         CollectSelection | CollectAnd,
                                         CollectSelection | CollectXor,
                                         CollectSelection | CollectExclude,
                                         CollectAnd};
             // The key range 1 to 12 used below holds both selected and unselected keys, so that
             // the ways of combining range and selection have something to tell apart. The last
             // value combines without CollectSelection.
             for (const qint32 flags : flagsList) {
                 // New for each flag value, so that record numbers from the previous round cannot
                 // show up in this one.
                 KxRtxOle::Bloom tids;
                 QString none;
                 const qint16 r = BrowseTidsLoad(side.catalog, list, 1, 12, flags, none, {}, &tids);
                 out << QStringLiteral("tids %1: %2 %3").arg(flags).arg(r).arg(roadSet(tids));
             }
             // The mode 0, which is none of the named merges, is tried as well to compare how each
             // side answers it.
             for (qint32 mode : {MergeAnd, MergeOr, MergeXor, MergeExclude, 0}) {
                 QString file;
                 KxRtxOle::Bloom merged;
                 const qint16 r = BrowseMergeTids(side.catalog, list, mode, file);
                 // The merge hands back the name of a set file. It is loaded only when the merge
                 // gave 0, and LoadFile also gives 0 on success, hence the negation.
                 out << QStringLiteral("merge %1: %2 %3")
                            .arg(mode)
                            .arg(r)
                            .arg(r == 0 && !merged.LoadFile(file) ? roadSet(merged) : "no set");
             }
             QString extract;
             KxRtxOle::Bloom extracted;
             // The chained arg calls are evaluated from left to right, so BrowseExtract has filled
             // in the file name before the next call loads it. Moved into one arg call, the two
             // would have no fixed order.
             out << QStringLiteral("extract %1 %2")
                        .arg(BrowseExtract(side.catalog, list, extract))
                        .arg(!extracted.LoadFile(extract) ? roadSet(extracted) : "no set");
             out << QStringLiteral("previous selected of %1: %2, next of 0: %3")
                        .arg(last)
                        .arg(list.PreviousSelectedItem(last))
                        .arg(list.NextSelectedItem(0));
             // Left for another view and come back to.
             bool reopened = false;
             // The order within this chain matters: flush, restore, then read the reopened flag
             // that the restore sets and the selection it brings back.
             out << QStringLiteral("flushed %1, restored %2 %3: %4")
                        .arg(BrowseFlush(side.catalog, list, 0))
                        .arg(BrowseRestore(side.catalog, list, 0, reopened))
                        .arg(reopened)
                        .arg(selection(list));
             qint32 keys = 0;
             qint16 sortFlags = 0;
             KxRtxOle::SortTables tables;
             // The first call in the chain fills keys, sortFlags and tables, which the later ones
             // write. The header is asked for by name, with no list opened for it here.
             out << QStringLiteral("header %1: %2 keys, flags %3, %4 sort tables")
                        .arg(
                            BrowseInfoLoad(side.catalog, "RECORDLIST", {}, keys, sortFlags, tables))
                        .arg(keys)
                        .arg(sortFlags)
                        .arg(tables.Count());
             if (BrowseSelectAll(list, 1))
                 return out.append("select all fails");
             out << selection(list);
             if (BrowseSelectAll(list, 0))
                 return out.append("select none fails");
             out << selection(list);
         }},
        {"filters",
         [](Side& side, Transcript& out) {
             // Selects keys 3 to 40 and then drops 10 to 20, which leaves 38 - 11 = 27 keys for
             // the filter to be made from.
             qlcBrowse source;
             if (!openList(side, "TITLES", source) || BrowseRangeSelect(source, 3, 40, 1) ||
                 BrowseRangeSelect(source, 10, 20, 0))
                 return out.append("TITLES does not open");
             // Each side makes a filter file of its own from its own list; only the site's file
             // below is shared.
             QString own;
             if (BrowseExtract(side.catalog, source, own))
                 return out.append("no filter file");
             // A filter file of the site's: fetched from the server's files when served.
             const QString filter = side.siteFilter;
             // The side that runs first finds no file and copies its own there; the second finds
             // it and leaves it alone. The check is needed because QFile::copy refuses to
             // overwrite and would end the road.
             if (!QFile::exists(filter) && !QFile::copy(own, filter))
                 return out.append("no site filter file");
             // A new list for each way of opening, so that one filter does not act on top of
             // another.
             for (qint32 flags : {0, FilterWiden, FilterCombine}) {
                 qlcBrowse list;
                 // The outcome is written as 1 or 0 and the road goes on, so a side that refuses
                 // the filter differs on this very line.
                 out << QStringLiteral("open with filter %1: %2")
                            .arg(flags)
                            .arg(openList(side, "TITLES", list, filter, flags));
                 out << QStringLiteral("keys %1: %2").arg(list.Keys).arg(roadSet(list.BloSet));
                 // The nearest listed key of a prefix search.
                 for (const QString& text : seekTexts(side, source)) {
                     // The texts come from the unfiltered source list, so some of them can be keys
                     // that the filter leaves out, where the nearest listed key has to be found.
                     for (qint32 mode = SeekLess; mode <= SeekGreater; ++mode) {
                         QString keyVal = text;
                         out << QStringLiteral("\"%1\" %2: %3")
                                    .arg(text, QString::number(mode),
                                         QString::number(BrowseSeek(side.catalog, list, keyVal,
                                                                    SeekPrefix, {}, mode)));
                     }
                 }
                 if (BrowseRangeSelect(list, 1, list.BloSet.Size(), 1))
                     return out.append("no selection");
                 KxRtxOle::Bloom tids;
                 QString none;
                 // BrowseTidsLoad runs in the first arg call and fills tids before the second one
                 // reads it. The upper key is a fixed large number, not taken from the list.
                 out << QStringLiteral("tids %1 %2")
                            .arg(BrowseTidsLoad(side.catalog, list, 1, 1000000, CollectSelection,
                                                none, {}, &tids))
                            .arg(roadSet(tids));
             }
             qlcBrowse list;
             if (!openList(side, "TITLES", list))
                 return out.append("TITLES does not open");
             // Both filter files are given in one text, separated by a semicolon, to a list opened
             // without a filter. The selection is read only after the filter has been applied.
             out << QStringLiteral("filtered afterwards %1: %2")
                        .arg(BrowseFilter(side.catalog, list, own + " ; " + filter, 0))
                        .arg(selection(list));
         }},
        {"the browse row cache",
         [](Side& side, Transcript& out) {
             for (const char* name : {"TITLES", "AUTHORS"}) {
                 qlcBrowse list;
                 if (!openList(side, name, list))
                     return out.append(QStringLiteral("%1 does not open").arg(name));
                 for (qint32 flags : {0, KeyRaw, KeyCompare, KeyNoConversion, KeyHtml}) {
                     // A cache belongs to one flag value: the flags shape the key text, so rows
                     // kept from other flags would not answer the same question.
                     qlcBrowseCache cache;
                     // Twenty keys from the middle of the index are entered before the first is
                     // loaded. With 90 keys these are 45 to 64; with 30 keys they are 15 to 34 and
                     // run past the end, where the result code is compared too.
                     for (qint32 key = list.Keys / 2; key < list.Keys / 2 + 20; ++key)
                         (void)cache.RowAdd({}, key);
                     for (qint32 key = list.Keys / 2; key < list.Keys / 2 + 20; ++key) {
                         // The load gets its own variable, and both the key asked for and the
                         // number left afterwards are written.
                         qint32 keyNo = key;
                         QString text;
                         qint32 occs = 0;
                         const qint16 r = BrowseKeyLoad(side.catalog, list, keyNo, flags, text,
                                                        occs, {}, &cache);
                         out << QStringLiteral("%1 %2 %3: %4 %5 \"%6\" %7")
                                    .arg(name, QString::number(flags), QString::number(key),
                                         QString::number(r), QString::number(keyNo), text,
                                         QString::number(occs));
                     }
                 }
             }
         }},
        {"link by key",
         [](Side& side, Transcript& out) {
             KxRegSvr::Database* database = side.catalog.Registry->CurrentDatabase();
             // A plain pointer into the registry's definitions, which still own the table; it is
             // used only within this road.
             const KxRegSvr::TableDef* table = (*database->Tables.Item("RECORDS")).get();
             std::shared_ptr<qlcRecord> record;
             qint32 format = 0;
             if (RecordOpen(side.catalog, "RECORDS", RecordOpenNoSets, record, {}, format))
                 return out.append("RECORDS does not open");
             for (qint32 recNo = 1; recNo <= 40; ++recNo) {
                 QString db;
                 // A record that does not read ends the loop without a message, so 40 is only an
                 // upper limit. If the two sides stop at different records, the missing lines show
                 // it.
                 if (record->Read(recNo, 0, &db))
                     break;
                 for (qint32 f = 1; f <= record->FieldsCount(); ++f) {
                     // Definitions are looked up by the tag written as text. A field with no
                     // definition, or with no list to link to, is passed over.
                     const auto* field = table->Fields.Find(QString::number(record->FieldTag(f)));
                     if (field == nullptr || (*field)->LinkBrowse.isEmpty())
                         continue;
                     qlcBrowse list;
                     if (!openList(side, (*field)->LinkBrowse, list))
                         return out.append("the link's list does not open");
                     // The field value comes as Windows-1252 bytes and must become Unicode text
                     // before it can be sought, or accented letters would not match.
                     QString sought = KxRtxOle::Utility::FromCp1252(record->FieldValue(f));
                     qint32 key = BrowseSeek(side.catalog, list, sought, 0x4, {}, SeekEqual);
                     QString text;
                     qint32 occs = 0;
                     KxRtxOle::Bloom tids;
                     QString none;
                     // Each step runs only if the one before it succeeded, so a key that was not
                     // found is never loaded. The range from key to key collects the records of
                     // that key alone.
                     const bool read =
                         key > 0 &&
                         BrowseKeyLoad(side.catalog, list, key, KeyRaw, text, occs) == 0 &&
                         BrowseTidsLoad(side.catalog, list, key, key, 0, none, {}, &tids) == 0;
                     // When the key could not be read the set is written as nothing at all, which
                     // differs from a set that was read and is empty.
                     out << QStringLiteral("%1/%2 %3: key %4 \"%5\" %6 %7")
                                .arg(QString::number(recNo), QString::number(f),
                                     (*field)->LinkBrowse, QString::number(key), text,
                                     QString::number(occs), read ? roadSet(tids) : QString());
                 }
                 // Starting values for the getter, which takes both variables; the line below
                 // shows them as they stand after the call, along with whether it failed.
                 QByteArray level = "1";
                 QByteArray nature;
                 const bool failed = RecordGetHierLevel(*record, {}, level, nature);
                 out << QStringLiteral("%1 level %2 \"%3\" \"%4\"")
                            .arg(recNo)
                            .arg(failed)
                            .arg(QString::fromLatin1(level), QString::fromLatin1(nature));
             }
         }},
        {"record reads in every format",
         [](Side& side, Transcript& out) {
             std::shared_ptr<qlcRecord> record;
             qint32 format = 0;
             if (RecordOpen(side.catalog, "RECORDS", RecordOpenNoSets, record, {}, format))
                 return out.append("RECORDS does not open");
             // The set is made by hand to hold records 1 to 30, the same numbers the loop loads.
             // Change the three figures together.
             if (record->BloSet.Dimension(30) || record->BloSet.Fill(30))
                 return out.append("no set");
             for (qint32 recNo = 1; recNo <= 30; ++recNo) {
                 QString db;
                 QByteArray buffer;
                 QByteArray bid;
                 if (RecordLoad(*record, 0, recNo, db, &buffer, &bid))
                     return out.append(QStringLiteral("%1 does not load").arg(recNo));
                 out << QStringLiteral("%1: %2 fields, bid \"%3\", %4 bytes")
                            .arg(QString::number(recNo), QString::number(record->FieldsCount()),
                                 QString::fromLatin1(bid), QString::number(buffer.size()));
                 // The format is set on the record itself and stays there, so the next record is
                 // loaded with format 5 still in place.
                 for (qint32 f = 1; f <= 5; ++f) {
                     record->Format = f;
                     // For each record, 5 formats, 4 flag values and 7 tags make 140 loads,
                     // negative tags included.
                     for (qint32 flags : {FieldRaw, 0, FieldNoEscape, FieldCooked}) {
                         for (qint32 tag : {101, 102, 103, 179, 3300, -101, -183}) {
                             QByteArray value;
                             qint32 at = tag;
                             const qint32 found = RecordFieldLoad(*record, value, nullptr, &at,
                                                                  nullptr, std::nullopt, 1, flags);
                             // Only fields that were found are written. One found on a single side
                             // shifts the lines after it, so the first difference reported is the
                             // one to look at.
                             if (found != 0)
                                 out << QStringLiteral("  format %1 %2 %3: %4 \"%5\"")
                                            .arg(f)
                                            .arg(flags)
                                            .arg(tag)
                                            .arg(found)
                                            .arg(KxRtxOle::Utility::FromCp1252(value));
                         }
                     }
                 }
             }
         }},
        {"record pages in every format",
         [](Side& side, Transcript& out) {
             // The real format chooser, with the session's format servers.
             qlcModule::FormatServerList servers;
             // A copy, because the format set is installed into it. The servers live only as long
             // as this road, and the side's own context must not be left tied to them.
             qlcContext catalog = side.catalog;
             InstallRecordFormatSet(catalog, servers);
             PresentContext present;
             // The present context keeps addresses of local variables, here and for the font size,
             // so these must live until the last page is shown.
             present.FormatServers = &servers;
             const float fontSize = 12;
             present.HtmlFontSize = &fontSize;
             std::shared_ptr<qlcRecord> record;
             qint32 format = 0;
             if (RecordOpen(catalog, "RECORDS", RecordOpenNoSets, record, {}, format))
                 return out.append("RECORDS does not open");
             // The pages' own temporary names differ from run to run.
             static const QRegularExpression temporary(QStringLiteral("(#|%23)QTF[0-9A-Za-z]+"));
             const auto page = [](const QString& path) {
                 QFile file(path);
                 if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
                     return QStringLiteral("(no page)");
                 // Both spellings of the mark are reduced to one: #QTF1a2B and %23QTF1a2B each
                 // become #QTF. Without this, pages with equal content would differ by their file
                 // names.
                 return QString::fromUtf8(file.readAll()).replace(temporary, "#QTF");
             };
             for (qint32 recNo = 1; recNo <= 12; ++recNo) {
                 QString db;
                 if (record->Read(recNo, 0, &db))
                     return out.append(QStringLiteral("%1 does not read").arg(recNo));
                 for (qint32 f = 1; f <= 5; ++f) {
                     QString file;
                     QString frame;
                     qint32 shown = f;
                     // Must come before the pages are read, since it sets both the file name and
                     // the record's FrameFile. It gets a copy of the format number, so the loop
                     // counter is out of its reach.
                     const bool failed = RecordShow(present, *record, 0, &file, shown, {}, frame);
                     out << QStringLiteral("%1 format %2: %3 %4 %5")
                                .arg(recNo)
                                .arg(f)
                                .arg(failed)
                                .arg(page(file), page(record->FrameFile));
                 }
             }
         }},
        {"query forms and named queries",
         [](Side& side, Transcript& out) {
             constexpr qint32 AND = QueryConjAnd;
             constexpr qint32 OR = QueryConjOr;
             constexpr qint32 EQ = QueryCmpEqual;
             // Each row gives field, connector, comparison, truncation and value. The two rows on
             // field 4, at least 1970 and at most 1990 joined by AND, ask for the years 1970 to
             // 1990.
             const std::vector<std::pair<const char*, QueryArgs>> queries{
                 {"SIMPLE", roadRows({{1, OR, EQ, 0, "in"}, {2, AND, EQ, 1, "Calvino"}})},
                 {"SIMPLE", roadRows({{1, OR, EQ, 0, "il barone"}})},
                 {"SIMPLE", roadRows({{1, OR, EQ, 0, "storia || vita"}})},
                 {"SIMPLE", roadRows({{2, OR, EQ, -1, "Ve"}, {2, OR, EQ, 0, "Eco, Umberto"}})},
                 {"SIMPLE", roadRows({{4, OR, QueryCmpAtLeast, 0, "1970"},
                                      {4, AND, QueryCmpAtMost, 0, "1990"}})},
                 {"SUBJECT",
                  roadRows({{3, OR, EQ, 1, "Romanzi"}, {1, AND, QueryCmpNotEqual, 0, "storia"}})},
                 {"SIMPLE", roadRows({{1, OR, EQ, 0, "nessunaparolacosi"}})},
                 {"SIMPLE", roadRows({{1, OR, EQ, 0, "della"}})},
                 {"SIMPLE", roadRows({{1, OR, EQ, -1, "a* OR e* OR i"}})},
             };
             QueryContext context;
             context.Catalog = side.catalog;
             for (const auto& [form, query] : queries) {
                 // The run works on a copy because the table of queries is constant, and rowsText
                 // then shows the rows as the run left them.
                 QueryArgs args = query;
                 KxRtxOle::Bloom set;
                 const qint32 n = QueryRun(context, form, args, set, {}, nullptr, 0);
                 out << QStringLiteral("%1 %2: %3 %4")
                            .arg(form)
                            .arg(n)
                            .arg(roadSet(set), rowsText(args));
             }
             // A search combined with the list below it, as the reader's set operations do.
             KxRtxOle::Bloom below;
             QueryArgs first = roadRows({{2, OR, EQ, 1, "Calvino"}});
             // An empty result counts as a failure here: combining with an empty list would say
             // little about the set operations.
             if (QueryRun(context, "SIMPLE", first, below, {}, nullptr, 0) <= 0)
                 return out.append("no list below");
             for (qint32 op :
                  {0, QueryCombineAnd, QueryCombineOr, QueryCombineXor, QueryCombineExclude}) {
                 // Built anew for each operation, so that counts left in the rows by one run do
                 // not enter the next.
                 QueryArgs args = roadRows({{1, AND, EQ, 0, "il barone"}});
                 KxRtxOle::Bloom set;
                 const qint32 n = QueryRun(context, "SIMPLE", args, set, {}, &below, op);
                 out << QStringLiteral("combined %1: %2 %3").arg(op).arg(n).arg(roadSet(set));
             }
             // The rows of a query expression run through the step executor itself.
             QueryArgs steps = roadRows({{1, OR, EQ, 1, "stor"}, {2, AND, EQ, 1, "Ve"}});
             KxRtxOle::Bloom set;
             // Kept apart from the line that writes it, so that the set and the rows are complete
             // before they are turned into text.
             const qint32 n = QueryStep(context, steps, set, QueryStepNoDialog, {}, nullptr, 0);
             out << QStringLiteral("steps %1 %2 %3").arg(n).arg(roadSet(set), rowsText(steps));
         }},
        {"qrsearch",
         [](Side& side, Transcript& out) {
             // This road uses the side's INI file and not its catalog: the reader is a separate
             // process that opens the catalogue for itself.
             out << qrsearch(side, {"--query", "SIMPLE", "--row", "AUTORE=Calvino*", "--json"});
             out << qrsearch(side, {"--browse", "TITLES", "--from", "all", "--keys", "30"});
             out << qrsearch(side, {"--browse", "AUTHORS", "--from", "bar", "--json"});
         }},
    };
    return table;
}

class ServedRoadsTest : public ::testing::Test {
protected:
    // A failure here is kept in ready_ and in the sessions' error text; the test asserts the first
    // and prints the second.
    static void SetUpTestSuite() {
        sessions_ = std::make_unique<Sessions>();
        ready_ = sessions_->Open();
        if (!ready_)
            return;
        // The hierarchy getter finds linked records through the identifiers.
        const auto patch = [](const QString& name) -> std::optional<QString> {
            // Other names get no value, which leaves them without a replacement.
            if (name == QLatin1String("464"))
                return QStringLiteral("IDENTIFIERS");
            return std::nullopt;
        };
        // Both contexts get the same function; with it on one side only, the hierarchy lines could
        // differ for a reason that has nothing to do with serving.
        sessions_->localContext.Patch = patch;
        sessions_->remoteContext.Patch = patch;
        // Two levels above the demo catalogue, with the dots resolved: /x/a/b gives /x.
        const QString dataDir = QDir(QStringLiteral(QR_DEMO_CATALOG_DIR "/../..")).absolutePath();
        localIni_ = sessions_->site.Path("local-search.ini");
        remoteIni_ = sessions_->site.Path("served-search.ini");
        QFile clientIni(sessions_->site.ClientIni());
        // The chain stops at the first failure, so the client's INI is read only once it has been
        // opened. Its text is appended to the served reader's file, whereas the local reader gets
        // a DataDir instead.
        ready_ = clientIni.open(QIODevice::ReadOnly) &&
                 writeBytes(localIni_, "[QREGISTRY]\r\nFile=reader,secret<@>" +
                                           sessions_->site.Path("reg/server.json").toUtf8() +
                                           "\r\nDataDir=" + dataDir.toUtf8() + "\r\n") &&
                 writeBytes(remoteIni_, "[QREGISTRY]\r\nFile=reader,secret<@>" +
                                            sessions_->site.ClientRegistry().toUtf8() + "\r\n" +
                                            clientIni.readAll());
        if (!ready_)
            sessions_->error = "cannot write the command-line reader's INI files";
    }
    // Ends the sessions while the test program is still running; left to the static pointer, they
    // would last until the program exits.
    static void TearDownTestSuite() { sessions_.reset(); }

    static inline std::unique_ptr<Sessions> sessions_;
    static inline bool ready_ = false;
    static inline QString localIni_;
    static inline QString remoteIni_;
};

TEST_F(ServedRoadsTest, EveryRoadAnswersServedAsFromTheFiles) {
    ASSERT_TRUE(ready_) << sessions_->error.toStdString();
    const QString filter = sessions_->site.Path("reg/FILTERS/ROADS.SET");
    // Creates the folder for the shared filter file, and also succeeds when it is already there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(filter).absolutePath()));
    Side local{sessions_->localContext, localIni_, filter};
    Side served{sessions_->remoteContext, remoteIni_, filter};
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        // Error state outlives a road, so both stores are emptied before the next one starts.
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
        Transcript fromFiles;
        // The files' side must run first: its filters road creates the site's filter file that the
        // served side then reads.
        road.run(local, fromFiles);
        Transcript fromServer;
        road.run(served, fromServer);
        // The road reaches the catalogue: more than a line that says it could not start.
        EXPECT_GT(fromFiles.size(), 1) << fromFiles.join(u'\n').toStdString();
        // Goes by the longer transcript, so that surplus lines on either side are reported against
        // (none).
        const qsizetype lines = std::max(fromFiles.size(), fromServer.size());
        // At most 12 differences are printed for a road, since a single missing line can make all
        // those after it differ.
        qint32 shown = 0;
        for (qsizetype i = 0; i < lines && shown < 12; ++i) {
            const QString want = fromFiles.value(i, QStringLiteral("(none)"));
            const QString got = fromServer.value(i, QStringLiteral("(none)"));
            if (want != got) {
                ++shown;
                // Does not end the test, so the remaining roads still run and report.
                ADD_FAILURE() << "line " << i << "\n  from the files: " << want.toStdString()
                              << "\n  served:         " << got.toStdString();
            }
        }
    }
}

}  // namespace
