#pragma once

#include <QString>

// Long words of scripts that Windows-1252 has no letters for, as a reader may type them into a
// truncated title row: the benchmark times their stored form and their words as written, and the
// tests romanise them in pieces and whole.
//
// Each script's word repeats a few letters of a real word of it, so that the romanisation has
// its usual contexts (Greek final sigma, Hangul syllables, Devanagari vowel signs and viramas);
// the other forms are those whose cost once grew faster than their length: a letter followed by
// accents written apart (Latin, Cyrillic, Greek), runs of one letter, Greek vowels with rough
// breathings (whose romanisation moves every breathing to the front of the run), pointed Hebrew
// and Arabic, and scripts mixed letter by letter. "Words" forms are the same with blanks. The last
// two are the costliest found: Han and kana switching at every letter, for each letter, and words
// of a script that ICU has no romanisation for (Gothic), against their own work: no place in them
// romanises apart, so that a piece ends only after a blank.
namespace ScriptRuns {

struct Script {
    const char* name;
    const char16_t* lead;  // written once at the start
    const char16_t* run;   // repeated up to the length
};

inline constexpr Script kScripts[] = {
    {"Cyrillic", u"", u"\u0444\u0438\u043B\u043E\u0441\u043E\u0444\u0456\u044F"},
    {"CyrillicWords", u"", u"\u0444\u0438\u043B\u043E\u0441\u043E\u0444\u0456\u044F "},
    {"CyrillicZhe", u"", u"\u0436"},
    {"Greek", u"", u"\u03BB\u03CC\u03B3\u03BF\u03C2\u1F01\u03B3\u03B9\u03BF\u03C3"},
    {"GreekWords", u"", u"\u03BB\u03CC\u03B3\u03BF\u03C2 \u1F01\u03B3\u03B9\u03BF\u03C2 "},
    {"GreekRough", u"", u"\u1F01"},
    {"GreekVowels", u"", u"\u03B1"},
    {"GreekBreathingsAccents", u"", u"\u1F05\u1F31\u03AC\u1F55\u03BF\u1FE5\u1FB3"},
    {"GreekMarks", u"\u03B1", u"\u0314\u0301\u0342\u0345"},
    {"Hangul", u"", u"\uD55C\uAD6D\uC5B4\uC0AC\uC804"},
    {"Devanagari", u"", u"\u0939\u093F\u0928\u094D\u0926\u0940\u092D\u093E\u0937\u093E"},
    {"Accents", u"a", u"\u0301\u0308\u0303\u0327"},
    {"LatinStacked", u"", u"a\u0301\u0308\u0303\u0327e\u0300\u0323"},
    {"CyrillicAccents", u"\u0436", u"\u0301\u0308\u0303\u0327"},
    {"CyrillicStacked", u"", u"\u0436\u0301\u0308\u0303\u0327"},
    {"Thai", u"", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
    {"Han", u"", u"\u4E2D\u6587\u5B57\u6771\u4EAC"},
    {"Arabic", u"", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
    {"ArabicPoints", u"", u"\u0643\u064E\u062A\u064E\u0628\u064E\u0651\u064F"},
    {"HebrewPoints", u"", u"\u05E2\u05B4\u05D1\u05B0\u05E8\u05B4\u05D9\u05EA\u05E9\u05C1\u05BC"},
    {"Mixed", u"", u"a\u0436\u03B1\uD55C\u0939\u4E2D\u0627\u05D0\u0E20\u3042"},
    {"HanKana", u"", u"\u4E2D\u3042"},
    {"UnromanisedWords", u"", u"\U00010330\U00010331\U00010332 "},
};

// The script's word of `letters` code units.
inline QString LongWord(const Script& script, qsizetype letters) {
    QString text = QString::fromUtf16(script.lead);
    const QString run = QString::fromUtf16(script.run);
    while (text.size() < letters)
        text += run.at(text.size() % run.size());
    return text;
}

}  // namespace ScriptRuns
