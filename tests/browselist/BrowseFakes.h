#pragma once

#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>

#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/FiltersFrm.h"
#include "client/browselist/FindFrm.h"
#include "client/browselist/RowPicPort.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow/FailingOpeners.h"
#include "platform/session/FontDef.h"
#include "platform/session/ViewDef.h"

// The rows' picture for tests: every list row keeps the text printed on it (segments joined by
// "|" when the style changed in between) and the icons copied to it, keyed by their x. Cells are
// kCharWidth by kCharHeight pixels.
class FakeRowPic final : public RowPicPort {
public:
    static constexpr qint16 kCharWidth = 8;
    static constexpr qint16 kCharHeight = 16;

    explicit FakeRowPic(qint32 width = 400, qint32 height = 160) : width_(width), height_(height) {
        // One row more than fits, so that a row cut off at the bottom edge can be drawn too: 160 /
        // 16 + 1 = 11.
        rows.resize(height / kCharHeight + 1);
        icons.resize(rows.size());
    }

    qint32 InnerWidth() const override { return width_; }
    qint32 InnerHeight() const override { return height_; }
    // The rows are not resized here, so a new height has to stay within those made by the
    // constructor: below 192 for the default 11 rows.
    void SetInnerHeight(qint32 height) override { height_ = height; }
    void SetFont(const KxRegSvr::FontDef& font) override { fontName = font.Name; }
    void SetFontSize(float points) override { size = points; }
    float FontSize() const override { return size; }
    void TextCell(qint16& width, qint16& height) const override {
        width = kCharWidth;
        // A test can change cellHeight to alter the layout the browse works out, but y is still
        // turned into a row with kCharHeight.
        height = cellHeight;
    }
    void SetStyle(qint32 value) override {
        style = value;
        // Set even when the value is the same as before; what separates segments is the call, not
        // a different style.
        styleChanged = true;
    }
    // Text is appended in call order and x serves only for the result, the position after the
    // text: four characters printed at 0 return 32. Printing "ab", setting a style and printing
    // "cd" gives "ab|cd".
    qint32 Print(qint32 x, qint32 y, const QString& text) override {
        const int row = y / kCharHeight;
        if (row >= 0 && row < rows.size()) {
            if (!rows[row].isEmpty() && styleChanged)
                rows[row] += u'|';
            rows[row] += text;
            styles[row] = style;
        }
        // Reset for rows outside the picture too, so a style change used up there puts no bar into
        // the next row printed.
        styleChanged = false;
        ++prints;
        return x + static_cast<qint32>(text.size()) * kCharWidth;
    }
    // Empties the rows but keeps their number, which Print and CopyIcon check against. The noted
    // styles stay.
    void Clear() override {
        for (QString& row : rows)
            row.clear();
        for (auto& row : icons)
            row.clear();
        ++clears;
    }
    void FillBack(qint32 x, qint32 y, qint32 width, qint32 height) override {
        // Covers each row the area touches: y 40 with height 16 reaches to 56 and so takes in rows
        // 2 and 3.
        for (int row = y / kCharHeight; row * kCharHeight < y + height && row < rows.size();
             ++row) {
            if (row < 0)
                continue;
            // Text has no position within its row, so only a fill across the full width erases it.
            // A narrower one removes just the icons whose x lies inside.
            if (x == 0 && width >= width_)
                rows[row].clear();
            for (auto it = icons[row].begin(); it != icons[row].end();) {
                // erase already returns the following entry; advancing as well would skip one.
                if (it.key() >= x && it.key() < x + width)
                    it = icons[row].erase(it);
                else
                    ++it;
            }
        }
    }
    void CopyIcon(qint32 stripY, qint32 x, qint32 y) override {
        const int row = y / kCharHeight;
        if (row >= 0 && row < icons.size())
            icons[row][x] = stripY;
    }
    void ScrollPixels(qint32 dy) override {
        // A positive dy moves content down. With -16 row 0 takes the content of row 1, while the
        // last visible row keeps its own until it is painted again, as uncovered pixels would.
        const int by = dy / kCharHeight;
        ++scrolls;
        const int visible = height_ / kCharHeight;
        // Built in new vectors, so that no source row is overwritten before it is read. Rows below
        // the visible ones come out empty.
        QVector<QString> moved(rows.size());
        QVector<QMap<qint32, qint32>> movedIcons(icons.size());
        for (int row = 0; row < visible; ++row) {
            const int from = row - by;
            if (from >= 0 && from < visible) {
                moved[row] = rows[from];
                movedIcons[row] = icons[from];
            } else {
                moved[row] = rows[row];
                movedIcons[row] = icons[row];
            }
        }
        rows = moved;
        icons = movedIcons;
    }
    void SetVisible(bool on) override { visible = on; }
    bool Enabled() const override { return enabled; }
    void SetFocus() override { ++focuses; }

    // The text of the visible rows.
    QStringList Shown() const {
        QStringList out;
        // Leaves out the extra row at the bottom edge.
        for (int row = 0; row < height_ / kCharHeight; ++row)
            out.append(rows[row]);
        return out;
    }

    QVector<QString> rows;
    // By row, the x of an icon and the stripY it was copied from; a second copy to the same x
    // replaces the first.
    QVector<QMap<qint32, qint32>> icons;
    QMap<int, qint32> styles;
    qint16 cellHeight = kCharHeight;
    QString fontName;
    float size = 0;
    qint32 style = 0;
    bool styleChanged = false;
    bool visible = true;
    bool enabled = true;
    int prints = 0;
    int clears = 0;
    int scrolls = 0;
    int focuses = 0;

private:
    qint32 width_;
    qint32 height_;
};

// The main window's side of the browse view for tests.
class FakeBrowseView final : public BrowseViewPort {
public:
    RowPicPort& RowPic() override { return pic; }
    void ScrollBarSet(bool enabled, qint16 max, qint16 value) override {
        scrollEnabled = enabled;
        scrollMax = max;
        scrollValue = value;
        ++scrollSets;
    }
    void InputBoxSetText(const QString& text) override { inputText = text; }
    QString InputBoxText() const override { return inputText; }
    void InputBoxSetCaption(const QString& text) override {
        inputCaption = text;
        // Setting the caption is what counts as building the input box.
        ++inputBuilds;
    }
    void InputBoxSetFont(const KxRegSvr::FontDef& font) override { inputFont = font.Name; }
    bool InputBoxEnabled() const override { return inputShown; }
    void InputBoxFocus() override { ++inputFocuses; }
    void SetPanelText(qint32 panel, const QString& text) override { panels[panel] = text; }
    void SetPanel3Shown(bool shown) override { panel3 = shown; }
    bool LayoutPanes(qint32 formFlags, bool) override {
        layouts.append(formFlags);
        // Bit 2 of the flags decides whether the input box is there: 6 shows it, 5 does not.
        // InputBoxEnabled answers from this.
        inputShown = (formFlags & 2) != 0;
        return false;
    }
    void MainFocus() override { ++mainFocuses; }
    bool LoadButtons(const KxRegSvr::ViewDef& definition) override {
        // Starts afresh, so builtCodes holds the latest view's buttons alone. They are noted even
        // when failButtons makes the call report failure.
        builtCodes.clear();
        for (const auto& entry : definition.Buttons)
            builtCodes.append(entry->Code);
        return failButtons;
    }

    // The dialogs: what the reader does in them; none cannot be shown.
    bool ShowFindFrm(FindFrm& form) override {
        // Counted before the callback is looked at, so a dialog that could not be shown counts as
        // well.
        ++findShows;
        return findDialog ? findDialog(form) : true;
    }
    bool ShowFiltersFrm(FiltersFrm& form) override {
        ++filterShows;
        return filtersDialog ? filtersDialog(form) : true;
    }
    std::function<bool(FindFrm&)> findDialog;
    std::function<bool(FiltersFrm&)> filtersDialog;
    int findShows = 0;
    int filterShows = 0;

    FakeRowPic pic;
    QStringList builtCodes;
    bool failButtons = false;
    bool scrollEnabled = false;
    qint16 scrollMax = 0;
    qint16 scrollValue = 0;
    int scrollSets = 0;
    QString inputText;
    QString inputCaption;
    QString inputFont;
    int inputBuilds = 0;
    bool inputShown = false;
    int inputFocuses = 0;
    QMap<qint32, QString> panels;
    bool panel3 = true;
    QList<qint32> layouts;
    int mainFocuses = 0;
};

// The openers of a browse test: key search and navigation are only noted, and Back pops the top
// frame without showing the one below.
class RecordingOpeners final : public FailingOpeners {
public:
    // Only references are kept, so the browse and the stack have to outlive this object.
    explicit RecordingOpeners(BrowseOpeners& browse, qlcModule::NavStack& stack)
        : browse_(browse), stack_(stack) {}

    bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) override {
        return browse_.OpenBrowse(Rec, BrowseOptions);
    }
    qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) override {
        return browse_.ExecuteCmdBrowse(Cmd, Arg, FromKeyboard);
    }
    bool ExecuteCmd(const QString& Cmd, const QString&, bool) override {
        commands.append(Cmd);
        // CLOSE really takes a frame off the stack; other commands are just noted and reported as
        // done.
        return Cmd == u"CLOSE" ? Back(1) : false;
    }
    bool BrowseFind(const QString& Key, qint32 Mode, const QString&) override {
        // Passing both texts in one arg call keeps a "%2" inside Key from being replaced by the
        // mode. Key K02 with mode 1 is noted as "K02:1".
        finds.append(QStringLiteral("%1:%2").arg(Key, QString::number(Mode)));
        return false;
    }
    bool BrowseNavigate(qint32, qint32, const QString& Text) override {
        navigations.append(Text);
        return false;
    }
    qint32 OpenRecord(ActionRecord& Rec) override {
        // Stores a copy, so the test can look at the record after the caller's own is gone.
        records.append(Rec);
        return 0;
    }
    bool BrowseSetOps() override {
        ++setOps;
        return false;
    }
    bool Back(qint32 Steps) override {
        // Adds up steps, not calls: Back(2) counts 2 and pops twice.
        backs += Steps;
        for (qint32 i = 0; i < Steps; ++i)
            (void)qlcModule::StackPop(stack_);
        return false;
    }

    QStringList commands;
    QList<ActionRecord> records;
    int setOps = 0;
    QStringList finds;
    QStringList navigations;
    int backs = 0;

private:
    BrowseOpeners& browse_;
    qlcModule::NavStack& stack_;
};
