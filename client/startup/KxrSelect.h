#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

class KXRCONNECTION;
struct qlcGlobals;

// What the dialog's logic needs of its window ("Selezione database"). The Qt view implements it;
// tests use a fake.
class KxrSelectPort {
public:
    virtual ~KxrSelectPort() = default;

    // Empties the list: rows, images and columns.
    virtual void Clear() = 0;
    // Adds a row for the stacked connection at `position` (1-based, oldest first).
    virtual void AddRow(qint32 position, const QString& caption, const QString& icon) = 0;
    // Selects the row of `position`.
    virtual void SelectRow(qint32 position) = 0;
    // The position of the selected row; 0 when none is selected.
    virtual qint32 SelectedPosition() const = 0;
    // Shows the window modally; returns when it is hidden or closed.
    virtual void ShowModal() = 0;
    virtual void Hide() = 0;
};

// The dialog that asks which earlier connection to go back to when a session ends.
class KxrSelect final {
public:
    static constexpr qint32 kButtonOpen = 0;      // "April il db selezionato"
    static constexpr qint32 kButtonCloseAll = 1;  // "Chiudi tutto"

    KxrSelect(qlcGlobals& globals, KxrSelectPort& port) : globals_(globals), port_(port) {}

    // Lists every stacked connection but the running one and asks. -1 no choice (closed by its
    // close box, or an error, recorded as "KxrSelect.SelectKxr"), 0 "Chiudi tutto", n > 0 the
    // chosen record's stack position counted from the oldest.
    [[nodiscard]] qint32 SelectKxr(
        const KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>>& nestedKxr);
    // A button was pressed: `index` 0 takes the selected row, 1 closes all.
    void Command1_Click(qint32 index);

    qint32 SelectedConnection() const { return selectedConnection_; }

private:
    qlcGlobals& globals_;
    KxrSelectPort& port_;
    qint32 selectedConnection_ = -1;
};
