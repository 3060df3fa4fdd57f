#include "client/mainwindow/views/ToolbarFaces.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPolygon>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <algorithm>
#include <iterator>
#include <mutex>

#include "client/startup/views/DefinitionFont.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

namespace ToolbarFaces {

namespace {

// The icons come from the installed icon theme (below); a command the theme has no icon for is
// drawn here: a coloured tile with a sign, either an arrow or one or two letters of a small
// pixel font, exact to the pixel whatever fonts the system has.
// The image list's own number for a key it lacks.
constexpr qint32 kErrElementNotFound = 35601;

enum class Sign { Letters, Left, Right, Up, Down, Top, Bottom, PageUp, PageDown };

struct IconArt {
    const char* code;
    Sign sign;
    const char* letters;
    QRgb tile;
};

constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kTeal = qRgb(0, 128, 128);
constexpr QRgb kGreen = qRgb(0, 128, 0);
constexpr QRgb kMaroon = qRgb(128, 0, 0);
constexpr QRgb kPurple = qRgb(128, 0, 128);
constexpr QRgb kOlive = qRgb(128, 128, 0);
constexpr QRgb kGrey = qRgb(64, 64, 64);

// In the program's order.
constexpr IconArt kIcons[] = {
    {"ADMIN", Sign::Letters, "AD", kGrey},
    {"AND", Sign::Letters, "&", kPurple},
    {"BACK", Sign::Left, "", kNavy},
    {"BOTTOM", Sign::Bottom, "", kTeal},
    {"CAPTURE", Sign::Letters, "CP", kGreen},
    {"CHILDREN", Sign::Letters, "CH", kOlive},
    {"CLIPBOARD", Sign::Letters, "CB", kGrey},
    {"CLOSE", Sign::Letters, "X", kMaroon},
    {"CLOSEALL", Sign::Letters, "XX", kMaroon},
    {"CLOSEWIN", Sign::Letters, "X", kGrey},
    {"COPY", Sign::Letters, "CO", kGrey},
    {"CUT", Sign::Letters, "CU", kGrey},
    {"EXPORT", Sign::Letters, "EX", kGreen},
    {"EXTRACT", Sign::Letters, "ET", kGreen},
    {"FILTER", Sign::Letters, "FI", kOlive},
    {"FIND", Sign::Letters, "F", kNavy},
    {"FONT", Sign::Letters, "A", kNavy},
    {"FORMAT", Sign::Letters, "FM", kTeal},
    {"HELP", Sign::Letters, "?", kNavy},
    {"HIERARCHY", Sign::Letters, "HI", kOlive},
    {"HISTORY", Sign::Letters, "HS", kTeal},
    {"MAIL", Sign::Letters, "M", kGreen},
    {"MEMORY", Sign::Letters, "ME", kPurple},
    {"MEMORYFOLDER", Sign::Letters, "MF", kPurple},
    {"GARVENTA", Sign::Letters, "G", kGreen},
    {"NEXTREC", Sign::Right, "", kTeal},
    {"OPEN", Sign::Letters, "OP", kGreen},
    {"OPTIONS", Sign::Letters, "OT", kGrey},
    {"OR", Sign::Letters, "OR", kPurple},
    {"OTHER", Sign::Letters, "+", kGrey},
    {"OWNED", Sign::Letters, "OW", kOlive},
    {"PARENT", Sign::Up, "", kOlive},
    {"PASSWORD", Sign::Letters, "PW", kGrey},
    {"PASTE", Sign::Letters, "PA", kGrey},
    {"PGDOWN", Sign::PageDown, "", kTeal},
    {"PGUP", Sign::PageUp, "", kTeal},
    {"PLACEHOLDER", Sign::Letters, "", kGrey},
    {"PREVREC", Sign::Left, "", kTeal},
    {"QUERY", Sign::Letters, "Q", kNavy},
    {"QUIT", Sign::Letters, "!", kMaroon},
    {"ROWDOWN", Sign::Down, "", kTeal},
    {"ROWUP", Sign::Up, "", kTeal},
    {"SELECT", Sign::Letters, "S", kPurple},
    {"SELECTALL", Sign::Letters, "SA", kPurple},
    {"SELECTMODE", Sign::Letters, "SM", kPurple},
    {"SETOPS", Sign::Letters, "OP", kPurple},
    {"TOP", Sign::Top, "", kTeal},
    {"UNDO", Sign::Letters, "U", kNavy},
    {"UNSELECT", Sign::Letters, "-", kPurple},
    {"UNSELECTALL", Sign::Letters, "--", kPurple},
    {"FORWARD", Sign::Right, "", kNavy},
    {"STOP", Sign::Letters, "ST", kMaroon},
    {"REFRESH", Sign::Letters, "R", kNavy},
    {"EXCL", Sign::Letters, "^", kPurple},
    {"LOAD", Sign::Letters, "LD", kGreen},
    {"SAVE", Sign::Letters, "SV", kGreen},
    {"XOR", Sign::Letters, "|", kPurple},
    {"INFO", Sign::Letters, "I", kNavy},
    {"FINDNEXT", Sign::Letters, "F+", kNavy},
    {"ZOOMOUT", Sign::Letters, "Z-", kNavy},
    {"ZOOMIN", Sign::Letters, "Z+", kNavy},
};
static_assert(std::size(kIcons) == 61);

// The faces of the freely licensed Adwaita icon theme (Debian's adwaita-icon-theme, installed
// by scripts/setup), by the theme's names; a code without one keeps its drawn tile, as the set
// operations do, which no theme has a sign for.
struct ThemeName {
    const char* code;
    const char* name;
};

constexpr ThemeName kThemeNames[] = {
    {"ADMIN", "preferences-system"},
    {"BACK", "go-previous"},
    {"BOTTOM", "go-bottom"},
    {"CAPTURE", "camera-photo"},
    {"CLIPBOARD", "edit-paste"},
    {"CLOSE", "window-close"},
    {"CLOSEALL", "go-home"},
    {"CLOSEWIN", "window-close"},
    {"COPY", "edit-copy"},
    {"CUT", "edit-cut"},
    {"EXPORT", "document-print"},
    {"EXTRACT", "document-save-as"},
    {"FIND", "edit-find"},
    {"FINDNEXT", "edit-find-replace"},
    {"FONT", "preferences-desktop-font"},
    {"FORMAT", "view-paged"},
    {"FORWARD", "go-next"},
    {"HELP", "help-browser"},
    {"HISTORY", "document-open-recent"},
    {"INFO", "dialog-information"},
    {"LOAD", "document-open"},
    {"MAIL", "mail-send"},
    {"MEMORY", "bookmark-new"},
    {"MEMORYFOLDER", "folder"},
    {"NEXTREC", "go-next"},
    {"OPEN", "document-open"},
    {"OPTIONS", "preferences-system"},
    {"OTHER", "view-more"},
    {"OWNED", "x-office-address-book"},
    {"PARENT", "go-up"},
    {"PASSWORD", "dialog-password"},
    {"PASTE", "edit-paste"},
    {"PREVREC", "go-previous"},
    {"QUERY", "system-search"},
    {"QUIT", "application-exit"},
    {"REFRESH", "view-refresh"},
    {"ROWDOWN", "go-down"},
    {"ROWUP", "go-up"},
    {"SAVE", "document-save"},
    {"SELECTALL", "edit-select-all"},
    {"STOP", "process-stop"},
    {"TOP", "go-top"},
    {"UNDO", "edit-undo"},
    {"ZOOMIN", "zoom-in"},
    {"ZOOMOUT", "zoom-out"},
};

const char* const kThemeFolders[] = {"actions", "places", "status",    "devices",
                                     "legacy",  "ui",     "mimetypes", "categories"};

// The theme's file for `code`: `form` names it below the data folders, %1 the theme's folder and
// %2 the icon's name; empty when the code has none or the theme is not installed.
QString ThemeFile(const char* code, const char* form) {
    for (const ThemeName& entry : kThemeNames) {
        if (qstrcmp(entry.code, code) != 0)
            continue;
        for (const char* folder : kThemeFolders) {
            const QString path = QStandardPaths::locate(
                QStandardPaths::GenericDataLocation,
                QString::fromLatin1(form).arg(QLatin1String(folder), QLatin1String(entry.name)));
            if (!path.isEmpty())
                return path;
        }
        return {};
    }
    return {};
}

// The theme's drawing of `code` from its scalable source, `ratio` device pixels to a pixel, on
// the toolbar grey; null when the code has none or the theme is not installed.
QImage ThemeArt(const char* code, qreal ratio) {
    const QString path = ThemeFile(code, "icons/Adwaita/scalable/%1/%2-symbolic.svg");
    if (path.isEmpty())
        return {};
    QSvgRenderer source(path);
    if (!source.isValid())
        return {};
    const int side = qRound(kIconSize * ratio);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kBack);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    source.render(&p, QRectF(0, 0, kIconSize, kIconSize));
    return image;
}

// The theme's 16-pixel face of `code` on the toolbar grey, as the theme's artist drew it for
// that size; null when the code has none or the theme is not installed.
QImage ThemeIcon(const char* code) {
    const QString path = ThemeFile(code, "icons/Adwaita/16x16/%1/%2-symbolic.symbolic.png");
    if (path.isEmpty())
        return {};
    const QImage art(path);
    if (art.isNull() || art.size() != QSize(kIconSize, kIconSize))
        return {};
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(kBack);
    QPainter p(&image);
    p.drawImage(0, 0, art);
    return image;
}

// A 3 x 5 pixel font: five rows of three columns each.
struct PixelChar {
    char c;
    const char* rows[5];
};

constexpr PixelChar kPixelFont[] = {
    {'A', {"###", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {"###", "#..", "#..", "#..", "###"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'P', {"###", "#.#", "###", "#..", "#.."}}, {'Q', {"###", "#.#", "#.#", "###", "..#"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {"###", "#..", "###", "..#", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}}, {'W', {"#.#", "#.#", "###", "###", "#.#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'&', {".#.", "#.#", ".#.", "#.#", ".##"}}, {'?', {"###", "..#", ".##", "...", ".#."}},
    {'!', {".#.", ".#.", ".#.", "...", ".#."}}, {'+', {"...", ".#.", "###", ".#.", "..."}},
    {'-', {"...", "...", "###", "...", "..."}}, {'^', {".#.", "#.#", "...", "...", "..."}},
    {'|', {".#.", ".#.", ".#.", ".#.", ".#."}},
};

const PixelChar* FindPixelChar(char c) {
    for (const PixelChar& p : kPixelFont) {
        if (p.c == c)
            return &p;
    }
    return nullptr;
}

// Letters at twice their size, centred in the tile, white; in logical pixels, so a sharper
// face gets their squares in its own finer pixels.
void DrawLetters(QPainter& p, const char* letters) {
    const int count = static_cast<int>(qstrlen(letters));
    if (count == 0)
        return;
    constexpr int kScale = 2;
    const int width = count * 3 * kScale + (count - 1) * kScale;
    int x = (kIconSize - width) / 2;
    const int y = (kIconSize - 5 * kScale) / 2;
    for (int i = 0; i < count; ++i) {
        if (const PixelChar* glyph = FindPixelChar(letters[i])) {
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    if (glyph->rows[row][col] != '#')
                        continue;
                    p.fillRect(x + col * kScale, y + row * kScale, kScale, kScale, Qt::white);
                }
            }
        }
        x += 4 * kScale;
    }
}

// A filled arrow pointing left inside `box`, turned by `quarterTurns` quarters clockwise.
void DrawArrow(QPainter& p, int quarterTurns, int shift) {
    p.save();
    p.translate(kIconSize / 2.0, kIconSize / 2.0);
    p.rotate(90.0 * quarterTurns);
    p.translate(-kIconSize / 2.0, -kIconSize / 2.0 + shift);
    const QPolygon head({QPoint(3, 8), QPoint(8, 3), QPoint(8, 13)});
    p.drawPolygon(head);
    p.drawRect(8, 6, 5, 4);
    p.restore();
}

// A bar across the tile's edge that the arrow points to (top, bottom, page moves).
void DrawBar(QPainter& p, int y) {
    p.drawRect(3, y, 10, 1);
}

QImage DrawIcon(const IconArt& art, qreal ratio) {
    const int side = qRound(kIconSize * ratio);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kBack);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(art.tile));
    p.drawRect(1, 1, kIconSize - 2, kIconSize - 2);
    p.setBrush(Qt::white);
    switch (art.sign) {
        case Sign::Letters:
            break;
        case Sign::Left:
            DrawArrow(p, 0, 0);
            break;
        case Sign::Right:
            DrawArrow(p, 2, 0);
            break;
        case Sign::Up:
            DrawArrow(p, 1, 0);
            break;
        case Sign::Down:
            DrawArrow(p, 3, 0);
            break;
        case Sign::Top:
        case Sign::PageUp:
            DrawArrow(p, 1, 1);
            DrawBar(p, art.sign == Sign::Top ? 2 : 3);
            break;
        case Sign::Bottom:
        case Sign::PageDown:
            DrawArrow(p, 3, 1);
            DrawBar(p, art.sign == Sign::Bottom ? 13 : 12);
            break;
    }
    DrawLetters(p, art.letters);
    p.end();
    return image;
}

// The key glyphs: black strokes on the grey back.
QImage DrawGlyph(const QString& name, qreal ratio) {
    const int side = qRound(kGlyphSize * ratio);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kBack);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    const auto arrow = [&](int turns) {
        p.save();
        p.translate(5, 5);
        p.rotate(90.0 * turns);
        p.drawPolygon(QPolygon({QPoint(-4, 0), QPoint(-1, -3), QPoint(-1, 3)}));
        p.drawLine(-1, 0, 4, 0);
        p.restore();
    };
    if (name == u"LEFT" || name == u"BACK") {
        arrow(0);
        if (name == u"BACK")
            p.drawLine(9, 2, 9, 7);
    } else if (name == u"RIGHT") {
        arrow(2);
    } else if (name == u"UP") {
        arrow(1);
    } else if (name == u"DOWN") {
        arrow(3);
    } else if (name == u"ENTER") {
        p.drawLine(8, 1, 8, 6);
        p.drawLine(3, 6, 8, 6);
        p.drawPolygon(QPolygon({QPoint(1, 6), QPoint(3, 4), QPoint(3, 8)}));
    } else if (name == u"HOME") {
        p.drawPolygon(QPolygon({QPoint(5, 1), QPoint(1, 5), QPoint(9, 5)}));
        p.drawRect(2, 5, 6, 4);
    } else if (name == u"SHIFT") {
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygon({QPoint(5, 1), QPoint(1, 5), QPoint(3, 5), QPoint(3, 9),
                                QPoint(7, 9), QPoint(7, 5), QPoint(9, 5)}));
    } else if (name == u"TAB") {
        arrow(2);
        p.drawLine(9, 1, 9, 9);
    } else {
        return {};
    }
    return image;
}

// Face text is drawn without smoothing, in whole pixels of its colour, as the small faces
// need; a sharper face has pixels fine enough for smooth letters.
QFont Crisp(const QFont& font, qreal ratio) {
    QFont crisp = font;
    if (ratio <= 1)
        crisp.setStyleStrategy(QFont::NoAntialias);
    return crisp;
}

// An image of `size` pixels of a face, `ratio` device pixels to a pixel, on the toolbar grey.
QImage FaceImage(QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_RGB32);
    image.fill(kBack);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The part (x 0, y 0, `width` x `height` pixels) of a face image, in its device pixels.
QRect FacePart(int width, int height, qreal ratio) {
    return {0, 0, qRound(width * ratio), qRound(height * ratio)};
}

// Writes text and glyphs the way a picture box prints: from a current position that moves
// right with each piece, the text's top at the current y.
class Printer final {
public:
    Printer(QImage& image, const QFont& font, const QColor& colour, int x, int y)
        : painter_(&image), metrics_(font), x_(x), y_(y) {
        painter_.setFont(Crisp(font, image.devicePixelRatio()));
        painter_.setPen(colour);
    }

    void Text(const QString& text) {
        if (text.isEmpty())
            return;
        painter_.drawText(x_, y_ + metrics_.ascent(), text);
        x_ += metrics_.horizontalAdvance(text);
    }
    void Glyph(const QImage& glyph) {
        painter_.drawImage(x_, y_, glyph);
        x_ += kGlyphSize;
    }
    int X() const { return x_; }

private:
    QPainter painter_;
    QFontMetrics metrics_;
    int x_;
    int y_;
};

// The hint line in blue on a grey strip of `width`, from x 0 and `y`; the x where it ends.
int RenderHint(QImage& strip, const QString& hint, const QFont& font, int y) {
    strip.fill(kBack);
    Printer out(strip, font, kHint, 0, y);
    QString rest = hint;
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('{'));
        if (open < 0) {
            out.Text(rest);
            break;
        }
        out.Text(rest.left(open));
        rest = rest.mid(open + 1);
        const qsizetype close = rest.indexOf(QLatin1Char('}'));
        if (close < 0) {
            out.Text(rest);
            break;
        }
        const QString name = rest.left(close).toUpper();
        const QImage glyph = KeyGlyph(name, strip.devicePixelRatio());
        if (glyph.isNull())
            out.Text(QLatin1Char('{') + rest.left(close) + QLatin1Char('}'));
        else
            out.Glyph(glyph);
        rest = rest.mid(close + 1);
    }
    return out.X();
}

// The caption before the first "%%" and the hint after it; `marked` when the text has "%%".
void SplitCaption(const QString& text, QString& caption, QString& hint, bool& marked) {
    const qsizetype at = text.indexOf(QStringLiteral("%%"));
    marked = at >= 0;
    caption = marked ? text.left(at) : text;
    hint = marked ? text.mid(at + 2) : QString();
}

int HeightOfA(const QFont& font) {
    return QFontMetrics(font).height();
}

}  // namespace

const QStringList& BaseIconCodes() {
    static const QStringList codes = [] {
        QStringList list;
        for (const IconArt& art : kIcons)
            list.append(QLatin1String(art.code));
        return list;
    }();
    return codes;
}

QImage BaseIcon(const QString& code, qreal ratio) {
    const IconArt* art = nullptr;
    for (const IconArt& each : kIcons) {
        if (code.compare(QLatin1String(each.code), Qt::CaseInsensitive) == 0) {
            art = &each;
            break;
        }
    }
    if (art == nullptr)
        return {};
    const auto draw = [art, ratio] {
        const QImage theme = ratio == 1 ? ThemeIcon(art->code) : ThemeArt(art->code, ratio);
        return theme.isNull() ? DrawIcon(*art, ratio) : theme;
    };
    if (ratio != 1 && ratio != kSharpRatio)
        return draw();
    // Each icon is drawn the first time a face asks for it, once for each of the two ratios the
    // toolbars use: a session's buttons use a few of them.
    static std::mutex mutex;
    static QHash<QString, QImage> drawn;
    const QString key = QLatin1String(art->code) + (ratio == 1 ? QString() : QStringLiteral("@2"));
    const std::lock_guard<std::mutex> hold(mutex);
    const auto found = drawn.constFind(key);
    if (found != drawn.constEnd())
        return *found;
    const QImage image = draw();
    drawn.insert(key, image);
    return image;
}

QImage KeyGlyph(const QString& name, qreal ratio) {
    return DrawGlyph(name.toUpper(), ratio);
}

QImage LargeFace(const QString& code, const QString& text, const QFont& font, qreal ratio) {
    const QImage icon = BaseIcon(code, ratio);
    if (icon.isNull())
        return {};
    QImage face = FaceImage(QSize(kLargeWidth, kLargeHeight), ratio);
    QString caption;
    QString hint;
    bool marked = false;
    SplitCaption(text, caption, hint, marked);
    const int heightOfA = HeightOfA(font);
    // The caption's rectangle, less one text line for the hint when the text has one.
    QRect box(QPoint(0, kCaptionTop), QPoint(kLargeWidth - 1, kLargeHeight - 1));
    if (marked)
        box.setBottom(box.bottom() - heightOfA);
    {
        QPainter p(&face);
        p.drawImage(kLargeIconX, 0, icon);
        p.setFont(Crisp(font, ratio));
        p.setPen(Qt::black);
        const QFontMetrics metrics(font);
        // Broken between words and centred line by line; a word wider than the face ends in
        // an ellipsis. Lines past the rectangle are still drawn, as nothing clips them.
        QStringList lines;
        QString line;
        for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(joined) > box.width()) {
                lines.append(line);
                line = word;
            } else {
                line = joined;
            }
        }
        if (!line.isEmpty())
            lines.append(line);
        int y = box.top();
        for (const QString& l : lines) {
            const QString shown = metrics.elidedText(l, Qt::ElideRight, box.width());
            const int x = (box.width() - metrics.horizontalAdvance(shown)) / 2;
            p.drawText(x, y + metrics.ascent(), shown);
            y += metrics.height();
        }
    }
    if (!hint.isEmpty()) {
        const int height = std::max(heightOfA, kGlyphSize);
        QImage strip = FaceImage(QSize(kLargeWidth, height), ratio);
        int width = RenderHint(strip, hint, font, 0);
        int x = 0;
        if (kLargeWidth > width)
            x = (kLargeWidth - width) / 2;
        else
            width = kLargeWidth;
        QPainter p(&face);
        p.drawImage(QPoint(x, box.bottom() + 1), strip, FacePart(width, height, ratio));
    }
    return face;
}

QImage WideFace(const QString& code, const QString& text, const QFont& font, qreal ratio) {
    const QImage icon = BaseIcon(code, ratio);
    if (icon.isNull())
        return {};
    QImage face = FaceImage(QSize(kWideWidth, kWideHeight), ratio);
    QString caption;
    QString hint;
    bool marked = false;
    SplitCaption(text, caption, hint, marked);
    const int top = kWideHeight - HeightOfA(font);
    int end = 0;
    {
        QPainter p(&face);
        p.drawImage(0, 0, icon);
        p.end();
        Printer out(face, font, Qt::black, kWideCaptionX, top);
        out.Text(caption);
        end = out.X() + 4;
    }
    const int room = kWideWidth - end;
    if (room < 0 || hint.isEmpty())
        return face;
    QImage strip = FaceImage(QSize(kWideWidth, kWideHeight), ratio);
    int width = RenderHint(strip, hint, font, top);
    int x = 0;
    if (width < room) {
        x = kWideWidth - width;
    } else {
        x = end;
        width = room;
    }
    QPainter p(&face);
    p.drawImage(QPoint(x, 0), strip, FacePart(width, kWideHeight, ratio));
    return face;
}

bool LoadBitmaps(const KxRegSvr::Registry& registry, const KxRegSvr::Database& database,
                 const QString& language, const QFont& base, Lists& lists) {
    lists = {};
    for (qint32 i = 1; i <= database.Buttons.Count(); ++i) {
        const KxRegSvr::ButtonDef& def = **database.Buttons.Item(i);
        if (!BaseIconCodes().contains(def.Code, Qt::CaseInsensitive)) {
            const QString source = QStringLiteral("MainFrm.LoadBitmaps");
            Err::Raise(kErrElementNotFound, source,
                       QCoreApplication::translate(
                           "ToolbarFaces",
                           "Il pulsante \"%1\" ha il codice di comando \"%2\", che non ha "
                           "un'icona.")
                           .arg(def.Key, def.Code));
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        const QString text = registry.LocalizedText(def.Captions, language);
        const QString key = def.Key.toCaseFolded();
        lists.Buttons.insert(key, {def.Code, text, DefinitionFont::Applied(base, def.Font)});
        lists.Names.insert(key, AccessibleName(text));
    }
    return false;
}

const QHash<QString, QImage>& Lists::Of(Kind kind, bool sharp) const {
    return Of(kind, sharp, Buttons.keys());
}

const QHash<QString, QImage>& Lists::Of(Kind kind, bool sharp, const QStringList& keys) const {
    QHash<QString, QImage>& faces = drawn_[static_cast<size_t>(kind) * 2 + (sharp ? 1 : 0)];
    const qreal ratio = sharp ? kSharpRatio : 1;
    for (const QString& key : keys) {
        const auto found = Buttons.constFind(key);
        if (found == Buttons.cend() || faces.contains(key))
            continue;
        const Button& button = found.value();
        switch (kind) {
            case Kind::Large:
                faces.insert(key, LargeFace(button.Code, button.Text, button.Font, ratio));
                break;
            case Kind::Small:
                faces.insert(key, BaseIcon(button.Code, ratio));
                break;
            case Kind::Wide:
                faces.insert(key, WideFace(button.Code, button.Text, button.Font, ratio));
                break;
        }
    }
    return faces;
}

QString AccessibleName(const QString& text) {
    QString caption;
    QString hint;
    bool marked = false;
    SplitCaption(text, caption, hint, marked);
    // "&&" is an ampersand; a single "&" marks an access key.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.simplified();
}

}  // namespace ToolbarFaces
