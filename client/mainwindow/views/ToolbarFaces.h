#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr

// The faces of the toolbar buttons. A button carries no caption of its own: its caption and an
// optional keyboard hint ("Find%%{SHIFT}F") are drawn into its images when a toolbar first uses
// them in a session, on the light grey of the toolbars:
// - large, 57 x 51: the base icon centred at the top, the caption below, the hint in blue;
// - small, 16 x 16: the base icon;
// - wide, 305 x 16 (tools window): icon, caption, and the hint against the right edge.
// In a hint "{NAME}" draws the key glyph NAME (BACK, DOWN, ENTER, HOME, LEFT, RIGHT, SHIFT,
// TAB, UP, any letter case); another name is printed with its braces. Needs a
// QGuiApplication (fonts).
//
// Every face is also drawn for screens of finer pixels (`ratio` device pixels to a pixel, an
// image of that many times the pixels with its device pixel ratio set): the icons from the
// theme's scalable drawings, the tiles, glyphs and captions drawn again at that fineness, so a
// toolbar on a screen at scale 2 is sharp rather than a 16-pixel picture blown up.
namespace ToolbarFaces {

constexpr int kLargeWidth = 57;
constexpr int kLargeHeight = 51;
constexpr int kIconSize = 16;
constexpr int kWideWidth = 305;
constexpr int kWideHeight = 16;
constexpr int kGlyphSize = 10;
// Where the large face puts its icon and where its caption starts.
constexpr int kLargeIconX = 20;
constexpr int kCaptionTop = 19;
// The wide face's caption starts after the icon.
constexpr int kWideCaptionX = 19;
inline const QColor kBack{192, 192, 192};
inline const QColor kHint{0, 0, 255};
// The fineness drawn besides the plain faces at each session start.
constexpr qreal kSharpRatio = 2;

// The command codes that have a base icon, in the program's order (61).
const QStringList& BaseIconCodes();
// The base icon of a command code (letter case aside); a null image when the code has none.
QImage BaseIcon(const QString& code, qreal ratio = 1);
// The key glyph of a name of the hint syntax (letter case aside); null for other names.
QImage KeyGlyph(const QString& name, qreal ratio = 1);

// The faces of one button: its command code names the icon, `text` is its caption text for
// the reader's language. A null image when the code has no icon.
QImage LargeFace(const QString& code, const QString& text, const QFont& font, qreal ratio = 1);
QImage WideFace(const QString& code, const QString& text, const QFont& font, qreal ratio = 1);

// The three image lists, keyed by definition key (case-folded), the same faces drawn at
// kSharpRatio, and each button's name for a screen reader: its caption without the hint and
// without "&" marks, as the faces show it. A face is drawn when it is first asked for: a
// toolbar shows a few of the buttons, and each face costs a millisecond or more at the
// program's start, before its first page.
enum class Kind { Large, Small, Wide };
class Lists final {
public:
    // What a face is drawn from, by definition key.
    struct Button {
        QString Code;
        QString Text;
        QFont Font;
    };
    QHash<QString, Button> Buttons;
    QHash<QString, QString> Names;

    // The faces of `kind` at a plain or at the sharp ratio of every button.
    const QHash<QString, QImage>& Of(Kind kind, bool sharp = false) const;
    // The same list holding at least the faces of the buttons `keys` (definition keys,
    // case-folded; a key of no button is passed over).
    const QHash<QString, QImage>& Of(Kind kind, bool sharp, const QStringList& keys) const;

private:
    mutable std::array<QHash<QString, QImage>, 6> drawn_;
};

// The name a screen reader says for a caption text "Caption%%hint".
QString AccessibleName(const QString& text);

// Takes the faces of every button definition of `database`, the captions in `language`, each
// caption in the definition's font over `base`, to be drawn when asked for. True on failure (a
// code without icon: recorded "MainFrm.LoadBitmaps"); the buttons taken before stay in `lists`.
[[nodiscard]] bool LoadBitmaps(const KxRegSvr::Registry& registry,
                               const KxRegSvr::Database& database, const QString& language,
                               const QFont& base, Lists& lists);

}  // namespace ToolbarFaces
