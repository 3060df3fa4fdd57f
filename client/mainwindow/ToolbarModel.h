#pragma once

#include <QSet>
#include <QString>
#include <vector>

// One toolbar of the main window as the logic keeps it: its buttons in order, the image list
// it shows and its tag. The window draws it (MainFrmPort::ToolbarChanged); the button sets, the
// keyboard and the tools window read and change it here, so they run without a window.
class ToolbarModel final {
public:
    // The image lists a toolbar can show, all keyed by button definition key.
    enum class Images { None, Large, Small, Wide };

    struct Button {
        QString Key;  // empty: a separator or placeholder, never found by key
        QString ImageKey;
        QString Tag;
        QString ToolTip;
        qint32 Style = 0;  // 0 button, 1 check; other values draw no button
        bool Enabled = true;
        bool Visible = true;
    };

    void Clear() { buttons_.clear(); }
    // Appends a button; true (error 35601 raised under `source`) when `ImageKey` is not empty
    // and the bound image list lacks it. Without key set (none bound) every key is taken.
    [[nodiscard]] bool Append(const QString& Key, qint32 Style, const QString& ImageKey,
                              const QString& source);
    qint32 Count() const { return static_cast<qint32>(buttons_.size()); }
    // The button at 1-based `position`; null (error 9 raised under `source`) outside the list.
    Button* At(qint32 position, const QString& source);
    const Button* At(qint32 position) const;
    // The button with `key` (keys compare without case); null when the toolbar has none.
    // Buttons of one command share a key: `nth` (0-based) counts those before the one wanted.
    Button* Find(const QString& key, qint32 nth = 0);
    const Button* Find(const QString& key, qint32 nth = 0) const;
    // How many buttons have `key`.
    qint32 CountKey(const QString& key) const;
    // The button a click on the one drawn at 1-based `position` with `key` means: that one
    // while the toolbar still has it there, else the first with `key` (null when none).
    const Button* Clicked(const QString& key, qint32 position) const;
    bool HasKey(const QString& key) const { return Find(key) != nullptr; }

    // The image list bound and the keys it holds.
    void SetImages(Images images, const QSet<QString>* keys) {
        images_ = images;
        imageKeys_ = keys;
    }
    Images ImageList() const { return images_; }
    const std::vector<Button>& Buttons() const { return buttons_; }

    QString Tag;

private:
    std::vector<Button> buttons_;
    Images images_ = Images::None;
    const QSet<QString>* imageKeys_ = nullptr;
};
