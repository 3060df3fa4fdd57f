#pragma once

#include <QString>

class FiltersFrm;
class FindFrm;
class RowPicPort;

namespace KxRegSvr {
class FontDef;
class ViewDef;
}  // namespace KxRegSvr

// What the browse view needs of the main window beside the rows' picture: the long-range scroll
// bar, the key input box, the status bar, the layout of the panes and the toolbars. The main
// window implements it over its widgets; tests use a fake.
class BrowseViewPort {
public:
    virtual ~BrowseViewPort() = default;

    virtual RowPicPort& RowPic() = 0;

    // The long-range scroll bar beside the rows: it only shows the list's position.
    virtual void ScrollBarSet(bool enabled, qint16 max, qint16 value) = 0;

    // The key input box: a prompt and a line of text.
    virtual void InputBoxSetText(const QString& text) = 0;
    virtual QString InputBoxText() const = 0;
    virtual void InputBoxSetCaption(const QString& caption) = 0;
    virtual void InputBoxSetFont(const KxRegSvr::FontDef& font) = 0;
    virtual bool InputBoxEnabled() const = 0;
    virtual void InputBoxFocus() = 0;

    // Status-bar panels 1 to 3 (panel 3 is the record view's selection picture).
    virtual void SetPanelText(qint32 panel, const QString& text) = 0;
    virtual void SetPanel3Shown(bool shown) = 0;
    // The line above the rows that says what the list holds.
    virtual void SetListHeading(const QString& text) { (void)text; }

    // Shows and places the panes that the main window's layout bits ask for (4 rows, 0x80 the
    // scroll bar, 2 the input box above the rows when `stemAbove`, else below, 8 the main pane).
    // True on failure.
    [[nodiscard]] virtual bool LayoutPanes(qint32 formFlags, bool stemAbove) = 0;
    // Builds the main and tips toolbars of a view definition; true on failure. Without toolbars
    // nothing is built.
    [[nodiscard]] virtual bool LoadButtons(const KxRegSvr::ViewDef& definition) {
        (void)definition;
        return false;
    }
    // Gives the keyboard focus to the main window.
    virtual void MainFocus() = 0;

    // The browse view's dialogs, shown modally until a button hides them; true when they
    // cannot be shown.
    [[nodiscard]] virtual bool ShowFindFrm(FindFrm& form) {
        (void)form;
        return true;
    }
    [[nodiscard]] virtual bool ShowFiltersFrm(FiltersFrm& form) {
        (void)form;
        return true;
    }
};
