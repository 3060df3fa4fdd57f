#pragma once

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <map>
#include <memory>

namespace KxRtxOle::Utility {

// ICU's romanisation of every script ("Any-Latin"), giving ICU's own bytes: each run of one
// script is handed, with the same context, to the transliterator that ICU's would hand it to.
// ICU's reads the text's script runs again from the context's start for each stretch of the text
// that its filter lets through (each word, each run between Latin letters), so that a text of many
// of them costs the square of its length; this one reads them from the stretch's start, which
// gives the same runs, since a stretch begins with a letter of the script its run has.
// For whole texts (not incremental transliteration), and not for two threads at once.
class ScriptRunsRomaniser final : public icu::Transliterator {
public:
    ScriptRunsRomaniser();
    ~ScriptRunsRomaniser() override;

    ScriptRunsRomaniser* clone() const override;
    UClassID getDynamicClassID() const override;

protected:
    void handleTransliterate(icu::Replaceable& text, UTransPosition& pos,
                             UBool incremental) const override;

private:
    // The transliterator of a script to Latin, or null for Latin and scripts ICU has none for.
    icu::Transliterator* forScript(UScriptCode script) const;

    // Each script looked for, with what was made of it (null when nothing).
    mutable std::map<UScriptCode, std::unique_ptr<icu::Transliterator>> made_;
};

}  // namespace KxRtxOle::Utility
