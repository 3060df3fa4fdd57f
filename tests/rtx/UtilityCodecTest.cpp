#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "TestData.h"
#include "platform/rtx/UtilityCodec.h"
#include "rtx/AllBytes.h"
#include "rtx/ScriptRuns.h"

using namespace KxRtxOle::Utility;

namespace {

TEST(UtilityCodecTest, EveryByteRoundTrips) {
    const QByteArray bytes = AllBytes();
    const QString text = FromCp1252(bytes);
    ASSERT_EQ(text.size(), 256);
    qint32 substituted = -1;
    EXPECT_EQ(ToCp1252(text, &substituted), bytes);
    EXPECT_EQ(substituted, 0);
}

TEST(UtilityCodecTest, BytesGiveTheirCharacters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    for (const Case& c :
         {Case{0x41, u'A'}, Case{0x80, u'€'}, Case{0x81, u'\u0081'}, Case{0x8A, u'Š'},
          Case{0x8C, u'Œ'}, Case{0x91, u'‘'}, Case{0x92, u'’'}, Case{0x93, u'“'}, Case{0x94, u'”'},
          Case{0x96, u'–'}, Case{0x97, u'—'}, Case{0x9C, u'œ'}, Case{0x9F, u'Ÿ'},
          Case{0xA0, u'\u00A0'}, Case{0xE0, u'à'}, Case{0xFF, u'ÿ'}}) {
        const QString text = FromCp1252(QByteArray(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), c.character) << int(c.byte);
    }
}

// Plain ASCII is read eight bytes at a time: a byte of the table's is read as such wherever it
// stands against them, at the text's end too.
TEST(UtilityCodecTest, ABytePastAsciiIsReadWhereverItStands) {
    for (qsizetype before = 0; before <= 17; ++before) {
        for (qsizetype after : {0, 1, 7, 8, 9}) {
            const QByteArray bytes = QByteArray(before, 'a') + "\x80\xE0" + QByteArray(after, 'b');
            const QString expected =
                QString(before, u'a') + QStringLiteral(u"\u20AC\u00E0") + QString(after, u'b');
            EXPECT_EQ(FromCp1252(bytes), expected) << before << " " << after;
        }
    }
}

TEST(UtilityCodecTest, CharactersOutsideTheCodePageAreTransliteratedAndCounted) {
    struct Case {
        QString text;
        QByteArray bytes;
        qint32 substituted;
    };
    const QList<Case> cases = {
        {QStringLiteral("Città €"), "Citt\xE0 \x80", 0},
        {QStringLiteral("Œuvre œ Š ž Ÿ"), "\x8Cuvre \x9C \x8A \x9E \x9F", 0},
        {QStringLiteral("“citazione” ‘a’ – — …"),
         "\x93"
         "citazione\x94 \x91"
         "a\x92 \x96 \x97 \x85",
         0},
        {QStringLiteral("Łódź"),
         "L\xF3"
         "dz",
         2},
        {QStringLiteral("zażółć gęślą jaźń"), "zaz\xF3lc gesla jazn", 8},
        {QStringLiteral("Ștefan Țară"), "Stefan Tara", 3},  // comma below
        {QStringLiteral("Şcoală Ţară"), "Scoala Tara", 4},  // cedilla
        {QStringLiteral("România în"), "Rom\xE2nia \xEEn", 0},
        {QStringLiteral("Đorđe"), "Dorde", 2},
        {QStringLiteral("ﬁne"), "fine", 1},
        {QStringLiteral("−5 ‐ 2′"), "-5 - 2'", 3},
        {QStringLiteral("e\u0301t\u0065\u0300"), "\xE9t\xE8", 0},  // decomposed accents join
        {QStringLiteral("q\u0307"), "q", 1},                       // or are dropped, counted
        {QStringLiteral("Ωμέγα"), "Om\xE9ga", 6},  // romanised ("Ōméga"), then "Ō" gives "O"
        {QStringLiteral("Київ"), "Ki\xEDv", 5},
        {QStringLiteral("a😀b"), "a?b", 1},          // one for the pair
        {QStringLiteral("\u0080\u0085"), "??", 2},  // C1 controls 1252 lacks
        {QString(), QByteArray(), 0},
    };
    for (const Case& c : cases) {
        qint32 substituted = -1;
        EXPECT_EQ(ToCp1252(c.text, &substituted), c.bytes) << c.text.toStdString();
        EXPECT_EQ(substituted, c.substituted) << c.text.toStdString();
    }
}

TEST(UtilityCodecTest, OtherScriptsAreRomanisedAndCountedApart) {
    struct Case {
        QString text;
        QByteArray bytes;
        qint32 romanised;
        qint32 transliterated;
        qint32 leftOut;
    };
    const QList<Case> cases = {
        {QStringLiteral("Філософія"), "F\xEDlosof\xED\xE2", 9, 0, 0},
        {QStringLiteral("Τὸ Πνεῦμα"), "T\xF2 Pne\xFBma", 8, 0, 0},
        {QStringLiteral("Gogol: Мёртвые души"),
         "Gogol: M\xEBrtvye du\x9A"
         "i",
         11, 0, 0},
        {QStringLiteral("Ильич"), "Il'ic", 5, 2, 0},
        {QStringLiteral("čeština"),
         "ce\x9A"
         "tina",
         0, 1, 0},
        {QStringLiteral("a😀b"), "a?b", 0, 0, 1},
        {QStringLiteral("Città"), "Citt\xE0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Cp1252Counts counts;
        EXPECT_EQ(ToCp1252(c.text, counts), c.bytes) << c.text.toStdString();
        EXPECT_EQ(counts.Romanised, c.romanised) << c.text.toStdString();
        EXPECT_EQ(counts.Transliterated, c.transliterated) << c.text.toStdString();
        EXPECT_EQ(counts.LeftOut, c.leftOut) << c.text.toStdString();
    }
}

TEST(UtilityCodecTest, StoredFormIsTheTextAsTheCatalogueKeepsIt) {
    EXPECT_EQ(StoredForm(QStringLiteral("Città € Œ")), QStringLiteral("Città € Œ"));
    EXPECT_EQ(StoredForm(QStringLiteral("філософія")), QStringLiteral("fílosofíâ"));
    EXPECT_EQ(StoredForm(QStringLiteral("Łódź")), QStringLiteral("Lódz"));
}

TEST(UtilityCodecTest, CountIsOptional) {
    EXPECT_EQ(ToCp1252(QStringLiteral("Łaska")), "Laska");
}

TEST(UtilityCodecTest, LongTextKeepsItsLengthAndBytes) {
    const QByteArray bytes = AllBytes().repeated(1000);
    EXPECT_EQ(ToCp1252(FromCp1252(bytes)), bytes);
    // Replacements longer than one byte grow the output as they go.
    const QString arrows = QString(5000, QChar(0x2192));
    qint32 substituted = 0;
    EXPECT_EQ(ToCp1252(arrows, &substituted), QByteArray("->").repeated(5000));
    EXPECT_EQ(substituted, 5000);
}

// Runs of marks are cut at the stream-safe bound, each run on its own, before any romanising; the
// marks cut are counted as the others left out of the stored form.
TEST(UtilityCodecTest, LongRunsOfMarksAreCut) {
    const auto marks = [](qsizetype count, char16_t mark = u'\u0301') {
        return QString(count, QChar(mark));
    };
    const QString pair = QString::fromUtf16(u"\U0001D167");  // a mark written as a pair
    struct Case {
        QString text;
        QString capped;
    };
    const Case cases[] = {
        {QStringLiteral("a") + marks(30), QStringLiteral("a") + marks(30)},
        {QStringLiteral("a") + marks(31), QStringLiteral("a") + marks(30)},
        {QStringLiteral("a") + marks(3999), QStringLiteral("a") + marks(30)},
        {marks(40) + QStringLiteral("b"), marks(30) + QStringLiteral("b")},
        {QStringLiteral("\u0436") + marks(35) + QStringLiteral("\u0436") + marks(35, u'\u0308'),
         QStringLiteral("\u0436") + marks(30) + QStringLiteral("\u0436") + marks(30, u'\u0308')},
        {QStringLiteral("a") + marks(29) + pair + pair + QStringLiteral("c"),
         QStringLiteral("a") + marks(29) + pair + QStringLiteral("c")},
        {QStringLiteral("a") + marks(20) + QStringLiteral(" ") + marks(20),
         QStringLiteral("a") + marks(20) + QStringLiteral(" ") + marks(20)},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CappedMarks(c.text), c.capped) << c.text.size();
        EXPECT_EQ(StoredForm(c.text), StoredForm(c.capped)) << c.text.size();
    }
    Cp1252Counts counts;
    EXPECT_EQ(ToCp1252(QStringLiteral("\u0436") + marks(100), counts), "\x9E");
    EXPECT_EQ(counts.Romanised, 1);
    EXPECT_EQ(counts.Transliterated, 100);
}

// A long text is romanised in pieces, each reading the letters around it: its words are those of
// its sentences romanised one by one, in every script, whether or not it has blanks.
TEST(UtilityCodecTest, LongTextsRomaniseAsTheirSentences) {
    const char16_t* const sentences[] = {
        u"\u0424\u0456\u043B\u043E\u0441\u043E\u0444\u0456\u044F \u0441\u0435\u0440\u0446\u044F. ",
        u"\u03BB\u03CC\u03B3\u03BF\u03C2 \u1F01\u03B3\u03B9\u03BF\u03C2 \u03BF\u1F31 "
        u"\u1F00\u03B3\u03B3\u03B5\u03BB\u03BF\u03C2 ",
        u"\uD55C\uAD6D\uC5B4 \uC0AC\uC804 ",
        u"\u0939\u093F\u0928\u094D\u0926\u0940 \u092D\u093E\u0937\u093E ",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ",
        u"\u05E2\u05B4\u05D1\u05B0\u05E8\u05B4\u05D9\u05EA ",
        u"\u4E2D\u6587\u5B57\u6771\u4EAC",
        u"\u3042\u3044\u30AB\u30BF ",
        u"\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 ",
    };
    const auto words = [](const QString& stored) {
        return stored.split(QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts);
    };
    // Hundreds of letters, and thousands (in pieces of about a thousand).
    for (const int times : {40, 300}) {
        for (const char16_t* sentence : sentences) {
            const QString one = QString::fromUtf16(sentence);
            QStringList expected;
            for (int i = 0; i < times; ++i)
                expected += words(StoredForm(one));
            EXPECT_EQ(words(StoredForm(one.repeated(times))), expected) << one.toStdString();
        }
    }
    // Words of letters romanised one by one, without a blank in hundreds or thousands of letters.
    for (const int times : {60, 600}) {
        for (const char16_t* word : {u"\u0444\u0456\u043B\u043E\u0441\u043E\u0444\u0456\u044F",
                                     u"\u3042\u3044\u30AB\u30BF", u"\u10E5\u10D0\u10E0\u10D7"}) {
            const QString one = QString::fromUtf16(word);
            EXPECT_EQ(StoredForm(one.repeated(times)), StoredForm(one).repeated(times))
                << one.toStdString();
        }
    }
}

// A long text whose places to cut near a piece's end all lie by runs of apostrophes (which the
// romanisation reads at any length) is cut after a blank: a word is stored as it is typed alone,
// wherever the piece's length falls in it. A Greek vowel before one with a rough breathing gives
// the breathing's "h" before both, so that a cut between them stored "sgslóssohags" where the
// word alone is "sgslósshoags".
TEST(UtilityCodecTest, WordsBehindApostrophesRomaniseAsAlone) {
    const QString word =
        QString::fromUtf16(u"\u03C3\u03B3\u03C2\u03BB\u03CC\u03C3\u03C3\u03BF\u1F01\u03B3\u03C2");
    const QString after = QString::fromUtf16(u" \u03BB\u03CC\u03B3\u03BF\u03C2");
    const QString alone = StoredForm(word);
    EXPECT_EQ(alone, QString::fromUtf16(u"sgsl\u00F3sshoags"));
    const QString typedAfter = StoredForm(after);
    for (qsizetype lead = 0; lead <= 80; ++lead) {
        const QString before = QStringLiteral("'''' ").repeated(20).left(lead);
        const QString text = before + word + after.repeated(60);
        EXPECT_EQ(StoredForm(text), before + alone + typedAfter.repeated(60)) << lead;
    }
}

// The values of the shared records' fields, and all of them as one long text: the UNIMARC
// files' first records (UTF-8) and the Russian record (Windows-1251).
QStringList recordTexts() {
    struct Source {
        const char* path;
        const char* encoding;
    };
    // Record ends, fields and subfields part the values; so many records of each file.
    constexpr qsizetype kRecords = 200;
    QStringList texts;
    for (const Source& source :
         {Source{"unimarc/periouni.mrc", "UTF-8"}, Source{"unimarc/serial-ro.mrc", "UTF-8"},
          Source{"unimarc/short-ro.mrc", "UTF-8"}, Source{"unimarc/small-bib.mrc", "UTF-8"},
          Source{"not-unimarc/rusmarc-cp1251-1.iso", "windows-1251"}}) {
        QFile file(TestData::Path(QString::fromLatin1(source.path)));
        QStringDecoder decoder(source.encoding);
        if (!decoder.isValid() || !file.open(QIODevice::ReadOnly))
            continue;
        const QStringList records = QString(decoder(file.readAll())).split(u'\x1d');
        const QStringList values =
            records.mid(0, kRecords)
                .join(u'\x1e')
                .split(QRegularExpression(QStringLiteral("[\\x1e\\x1f]")), Qt::SkipEmptyParts);
        texts += values;
        texts += values.join(u' ');
    }
    texts.removeDuplicates();
    return texts;
}

// Every place where a text romanises apart: cut there alone, or at all of them at once, its
// pieces give the text romanised whole, and so do the pieces Romanised cuts a text that has such
// places into.
void expectPiecesGiveTheWhole(const QString& text, bool eachAlone) {
    std::vector<qsizetype> apart;
    for (qsizetype q = 1; q < text.size(); ++q) {
        if (RomanisesApart(text, q))
            apart.push_back(q);
    }
    // A run with no such place (no real text) is cut where it comes.
    if (apart.empty())
        return;
    const QString whole = RomanisedInPieces(text, 0, {});
    if (eachAlone) {
        for (const qsizetype q : apart) {
            const std::vector<qsizetype> one{q};
            EXPECT_EQ(RomanisedInPieces(text, 0, one), whole) << text.toStdString() << " at " << q;
        }
    }
    EXPECT_EQ(RomanisedInPieces(text, 0, apart), whole) << text.toStdString();
    EXPECT_EQ(Romanised(text), whole) << text.toStdString();
}

TEST(UtilityCodecTest, RecordTextsRomaniseInPiecesAsWhole) {
    const QStringList texts = recordTexts();
    if (texts.isEmpty())
        GTEST_SKIP() << TestData::SkipText();
    // The Russian record's letters are romanised.
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString& text) {
        const QList<uint> codes = text.toUcs4();
        return std::any_of(codes.cbegin(), codes.cend(), [](uint c) { return RomanisedLetter(c); });
    }));
    for (const QString& text : texts)
        expectPiecesGiveTheWhole(text, text.size() <= 300);
}

TEST(UtilityCodecTest, LongRunsOfEveryScriptRomaniseInPiecesAsWhole) {
    for (const ScriptRuns::Script& script : ScriptRuns::kScripts) {
        SCOPED_TRACE(script.name);
        // Each place of a couple of hundred letters cut alone (short pieces), and two thousand
        // letters and more (long pieces) at every place at once.
        expectPiecesGiveTheWhole(ScriptRuns::LongWord(script, 200), true);
        expectPiecesGiveTheWhole(ScriptRuns::LongWord(script, 2100), false);
    }
}

// ICU's composed form of the whole text, asked of ICU here: the form Composed must give.
QString icuWholeComposed(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString out =
        nfc->normalize(icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                                          static_cast<int32_t>(text.size())),
                       status);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// Composed gives the whole text composed at once, by one normaliser, wherever the text stands:
// letters with marks to join and to reorder, jamo that join into syllables, precomposed letters
// with more marks, letters written as pairs that join (Chakma, Kaithi) with a composition right
// after them, ASCII and not, at every length and behind every number of letters, and the long
// words.
TEST(UtilityCodecTest, ComposedIsTheWholeTextComposed) {
    const char16_t* const runs[] = {
        u"e\u0301\u0323x\u0300",           u"a\u0308\u0304b\u0327\u0301",
        u"\u1100\u1161\u11A8\u1100\u1161", u"\u00E9\u0301\u0323 ",
        u"\u03B1\u0313\u0301\u03B9\u0345", u"\u0436\u0301\u0308\u0303\u0327",
        u"o\u031B\u0323\u0301q",           u"\u0915\u093C\u0928\u094D",
        u"\U00011131\U00011127e\u0301",    u"\U000110A5\U000110BAa\u0308"};
    for (const char16_t* run : runs) {
        for (qsizetype letters = 1; letters <= 320; ++letters) {
            const QString text = ScriptRuns::LongWord({"", u"", run}, letters);
            EXPECT_EQ(Composed(text), icuWholeComposed(text)) << text.toStdString();
        }
    }
    // The same letters composed alone and behind others: a letter's form is its own.
    const QString joined = QString::fromUtf16(u"\U00011131\U00011127e\u0301");
    const QString alone = Composed(joined);
    EXPECT_EQ(alone, QString::fromUtf16(u"\U0001112E\u00E9"));
    for (qsizetype before = 0; before <= 300; ++before) {
        const QString lead(before, QChar(u'x'));
        EXPECT_EQ(Composed(lead + joined), lead + alone) << before;
    }
    for (const ScriptRuns::Script& script : ScriptRuns::kScripts) {
        const QString text = ScriptRuns::LongWord(script, 2100);
        EXPECT_EQ(Composed(text), icuWholeComposed(text)) << script.name;
    }
}

TEST(UtilityCodecTest, StoredTextOfDosFilesBecomesWindows1252) {
    struct Case {
        QByteArray stored;
        QByteArray converted;
    };
    const QList<Case> cases = {
        {"Plain ASCII 123", "Plain ASCII 123"},
        {"\x82t\x85", "\xE9t\xE0"},                        // été: é, à
        {"\x80\x87\x8A\x94\x81", "\xC7\xE7\xE8\xF6\xFC"},  // Ç ç è ö ü
        {"\xA5\xA4\xE1", "\xD1\xF1\xDF"},                  // Ñ ñ ß
        {"\x9F\xF8\xFF", "\x83\xB0\xA0"},                  // ƒ ° no-break space
        {"\xB3\xC4\xDB\xD5", "\xB3\xC4\xDB\xD5"},          // box drawing and dotless i kept
        {QByteArray(), QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertStoredText(c.stored), c.converted) << c.stored.toHex().toStdString();
}

TEST(UtilityCodecTest, StoredTextConversionKeepsTheLength) {
    const QByteArray bytes = AllBytes();
    const QByteArray converted = ConvertStoredText(bytes);
    ASSERT_EQ(converted.size(), 256);
    EXPECT_EQ(converted.left(128), bytes.left(128));
}

}  // namespace
