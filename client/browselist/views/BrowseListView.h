#pragma once

#include <QWidget>
#include <functional>

#include "client/browselist/BrowseViewPort.h"

class DvInput;
class LongScrollBar;
class QBoxLayout;
class QHBoxLayout;
class RowPicView;

// The browse view's widgets: the key input box above or below the rows, the rows' picture and
// the long-range scroll bar beside it. The main window hosts it in its free rectangle and
// answers for the status bar, the focus and which of its panes are shown.
class BrowseListView final : public QWidget, public BrowseViewPort {
    Q_OBJECT

public:
    // What the hosting window does for the view.
    struct Host {
        // Lays the window's panes out by its flags (the rows and the input box hosted there);
        // true on failure. None: the view arranges its own widgets.
        std::function<bool()> Layout;
        // The window's scroll bar beside the rows. None: the view's own.
        std::function<void(bool enabled, qint16 max, qint16 value)> ScrollBar;
        std::function<void(qint32 panel, const QString& text)> PanelText;
        std::function<void(bool shown)> Panel3Shown;
        std::function<void(const QString& text)> ListHeading;
        std::function<void()> MainFocus;
        // Builds the window's toolbars of a view definition; true on failure. None: nothing
        // is built.
        std::function<bool(const KxRegSvr::ViewDef&)> LoadButtons;
    };

    explicit BrowseListView(QWidget* parent = nullptr);

    void SetHost(Host host) { host_ = std::move(host); }
    RowPicView& Rows() { return *rows_; }
    LongScrollBar& ScrollBar() { return *scroll_; }
    DvInput& InputBox() { return *input_; }

    RowPicPort& RowPic() override;
    void ScrollBarSet(bool enabled, qint16 max, qint16 value) override;
    void InputBoxSetText(const QString& text) override;
    QString InputBoxText() const override;
    void InputBoxSetCaption(const QString& caption) override;
    void InputBoxSetFont(const KxRegSvr::FontDef& font) override;
    bool InputBoxEnabled() const override;
    void InputBoxFocus() override;
    void SetPanelText(qint32 panel, const QString& text) override;
    void SetPanel3Shown(bool shown) override;
    void SetListHeading(const QString& text) override;
    [[nodiscard]] bool LayoutPanes(qint32 formFlags, bool stemAbove) override;
    void MainFocus() override;
    [[nodiscard]] bool ShowFindFrm(FindFrm& form) override;
    [[nodiscard]] bool ShowFiltersFrm(FiltersFrm& form) override;
    [[nodiscard]] bool LoadButtons(const KxRegSvr::ViewDef& definition) override;

private:
    Host host_;
    QBoxLayout* layout_;
    QHBoxLayout* rowsLine_;
    DvInput* input_;
    RowPicView* rows_;
    LongScrollBar* scroll_;
};
