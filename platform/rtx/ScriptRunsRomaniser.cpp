#include "platform/rtx/ScriptRunsRomaniser.h"

#include <unicode/unifilt.h>

#include <algorithm>

namespace KxRtxOle::Utility {
namespace {

const char kClassId = 0;

bool common(UScriptCode script) {
    return script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
}

}  // namespace

ScriptRunsRomaniser::ScriptRunsRomaniser()
    : Transliterator(icu::UnicodeString(u"Any-Latin"), nullptr) {}

ScriptRunsRomaniser::~ScriptRunsRomaniser() = default;

ScriptRunsRomaniser* ScriptRunsRomaniser::clone() const {
    auto* copy = new ScriptRunsRomaniser();
    if (const icu::UnicodeFilter* filter = getFilter())
        copy->adoptFilter(filter->clone());
    return copy;
}

UClassID ScriptRunsRomaniser::getDynamicClassID() const {
    return const_cast<char*>(&kClassId);
}

// The runs are ICU's: a run begins where the last ended (or, the first, at the stretch's start)
// and goes on over characters common to all scripts and those of its script, whose letters are
// handed to that script's transliterator with the whole context, as ICU's are.
void ScriptRunsRomaniser::handleTransliterate(icu::Replaceable& text, UTransPosition& pos,
                                              UBool incremental) const {
    const int32_t allStart = pos.start;
    int32_t allLimit = pos.limit;
    int32_t textLimit = pos.contextLimit;
    int32_t runLimit = allStart;
    while (runLimit < textLimit) {
        int32_t runStart = runLimit;
        UErrorCode status = U_ZERO_ERROR;
        while (runStart > allStart &&
               common(uscript_getScript(text.char32At(runStart - 1), &status)))
            --runStart;
        // Past the stretch's end only whether the run reaches it counts: reading on to the run's
        // end for each stretch made ICU's cost the square of the text's length. A run with no
        // transliterator that reaches it ends the stretch's romanisation; ICU's goes on looking
        // at runs past it, but hands them none of the stretch's letters.
        UScriptCode script = USCRIPT_INVALID_CODE;
        for (const int32_t until = std::min(allLimit, textLimit); runLimit < until; ++runLimit) {
            const UScriptCode s = uscript_getScript(text.char32At(runLimit), &status);
            if (common(s))
                continue;
            if (script == USCRIPT_INVALID_CODE)
                script = s;
            else if (s != script)
                break;
        }
        icu::Transliterator* t = forScript(script);
        if (t == nullptr) {
            pos.start = runLimit;
            if (runLimit >= allLimit)
                break;
            continue;
        }
        pos.start = std::max(allStart, runStart);
        pos.limit = std::min(allLimit, runLimit);
        const int32_t limit = pos.limit;
        t->filteredTransliterate(text, pos, incremental && runLimit >= allLimit);
        const int32_t delta = pos.limit - limit;
        allLimit += delta;
        runLimit += delta;
        textLimit += delta;
        if (runLimit >= allLimit)
            break;
    }
    pos.limit = allLimit;
}

icu::Transliterator* ScriptRunsRomaniser::forScript(UScriptCode script) const {
    if (script == USCRIPT_LATIN || script == USCRIPT_INVALID_CODE)
        return nullptr;
    if (const auto it = made_.find(script); it != made_.end())
        return it->second.get();
    std::unique_ptr<icu::Transliterator>& made = made_[script];
    {
        const icu::UnicodeString name(uscript_getShortName(script), -1, US_INV);
        // ICU's own names the script's transliterator so, or one by way of Latin.
        for (const icu::UnicodeString& id : {name + u"-Latin", name + u"-Latin;Latin-Latin"}) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Transliterator> t(
                icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
            if (U_SUCCESS(status) && t != nullptr) {
                made = std::move(t);
                break;
            }
        }
    }
    return made.get();
}

}  // namespace KxRtxOle::Utility
