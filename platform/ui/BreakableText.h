#pragma once

#include <QString>

// Text for a label that wraps its words: a word wider than the label would be cut at its right,
// so a long one (more than kLongRun characters) gets places to break. A path or a setting's name
// breaks after its "/", "\", "." and "[" ("registry.Databases[DEMO].Browses[TITLES]"), and a
// run of more than kLongRun characters with no such place may break between any two of them.
// The places are zero-width spaces: the text reads the same. Shorter words stay as they are. For
// plain text only (not markup).
namespace BreakableText {

constexpr qsizetype kLongRun = 24;

QString ForLabel(const QString& text);

}  // namespace BreakableText
