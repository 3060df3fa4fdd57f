#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <QString>

#include <memory>
#include <vector>

#include "platform/rtx/ScriptRunsRomaniser.h"
#include "rtx/ScriptRuns.h"

using namespace KxRtxOle::Utility;

namespace {

constexpr char16_t kFilter[] = u"[^[:Latin:][:Common:][:Inherited:]]";

// ICU's own romanisation of every script, through the same filter.
std::unique_ptr<icu::Transliterator> icuAnyLatin() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString(kFilter) + u" Any-Latin", UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status));
    return t;
}

std::unique_ptr<icu::Transliterator> runsAnyLatin() {
    UErrorCode status = U_ZERO_ERROR;
    auto t = std::make_unique<ScriptRunsRomaniser>();
    t->adoptFilter(new icu::UnicodeSet(icu::UnicodeString(kFilter), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return t;
}

icu::UnicodeString unicode(const QString& text) {
    return {reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size())};
}

// text[from, limit) romanised with the rest of the text as its context.
std::string romanised(const icu::Transliterator& t, const QString& text, int32_t from,
                      int32_t limit) {
    icu::UnicodeString u = unicode(text);
    UTransPosition at{0, u.length(), from, limit};
    t.finishTransliteration(u, at);
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Texts whose stretches to romanise begin and end in every way: scripts switching letter by
// letter and after marks, letters no script has or none ICU romanises, characters common to all
// scripts (digits, punctuation, blanks, marks) between and around them, Latin letters between,
// pairs of code units, and the long runs.
std::vector<QString> texts() {
    std::vector<QString> out;
    for (const ScriptRuns::Script& script : ScriptRuns::kScripts) {
        out.push_back(ScriptRuns::LongWord(script, 150));
        out.push_back(ScriptRuns::LongWord(script, 7));
    }
    const char16_t* const written[] = {
        u"\u0444\u0438\u043B\u043E 12, \u03BB\u03CC\u03B3\u03BF\u03C2. \uD55C\uAD6D\uC5B4!",
        u"a\u0436b\u03B1c\uD55Cd\u0939e\u4E2Df\u0627g\u05D0h\u0E20i\u3042",
        u"\u0436\u0301\u03B1\u0301\u0939\u0301 \u0301\u4E2D\u3002\u6587\u30FC\u30AB",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 \u0661\u0662\u0663\u060C \u05E9\u05C1\u05BC",
        u"\u4E2D\u6587abc\u4E2D, \u3042\u30A2\u3042\u30A2 \u10E5\u10D0 \u0531\u0562 "
        u"\U00010330\U0001F600",
        u"\u03BF\u1F31 \u1F00\u03B3\u03B3\u03B5\u03BB\u03BF\u03C2 ''\u1F01' "
        u"\u0E20\u0E32\u0E29\u0E32",
        u"\u0939\u093F\u0928\u094D\u0926\u0940-\u0915\u0940\u201C\u0436\u201D 1\u0436 \u2116\u0436",
        u"...\u0436...\u03B1...",
        // Letters of no script (unassigned) and of scripts ICU cannot romanise, between others.
        u"\u0378\u0436 \u0436\U00010330\u0436\u0378, \u0378 \u0436\u2D30\u2D31 \u2D30 \u0436 "
        u"\u0378",
        u"\u0301\u0436",
        u"",
    };
    for (const char16_t* w : written) {
        const QString one = QString::fromUtf16(w);
        out.push_back(one);
        out.push_back(one.repeated(5));
    }
    return out;
}

// Romanised whole and in every stretch with the text around it as its context, it gives ICU's
// own romanisation.
TEST(ScriptRunsRomaniserTest, GivesIcusOwnRomanisation) {
    const auto icu = icuAnyLatin();
    const auto runs = runsAnyLatin();
    ASSERT_NE(icu, nullptr);
    for (const QString& text : texts()) {
        const auto n = static_cast<int32_t>(text.size());
        icu::UnicodeString whole = unicode(text);
        icu::UnicodeString byRuns = unicode(text);
        icu->transliterate(whole);
        runs->transliterate(byRuns);
        EXPECT_EQ(whole, byRuns) << text.toStdString();
        for (int32_t from = 0; from <= n; from += std::max(1, n / 9)) {
            for (const int32_t limit : {from, std::min(n, from + 5), n}) {
                EXPECT_EQ(romanised(*runs, text, from, limit), romanised(*icu, text, from, limit))
                    << text.toStdString() << " [" << from << ", " << limit << ")";
            }
        }
    }
}

}  // namespace
