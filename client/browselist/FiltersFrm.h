#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The filter selection dialog "Selezione filtro": a list of lines, each with the number by which
// its caller finds the filter again, and the buttons "Applica" and "Chiudi". It knows nothing of
// filters: "Applica" leaves the chosen line's position (from 0) in decimal in its tag, which
// stays empty when the reader closes it without choosing. A view (FiltersFrmView, a fake in
// tests) shows it modally.
class FiltersFrm final {
public:
    // Shows the form modally and returns once a button has hidden it; true when it could not be
    // shown (the error being handled raised).
    using View = std::function<bool(FiltersFrm& form)>;
    // Tells the reader `text` with the exclamation icon and `title`.
    using Warn = std::function<void(const QString& text, const QString& title)>;

    FiltersFrm(View view, Warn warn);

    static QString Caption() { return QStringLiteral("Selezione filtro"); }

    // The caller's side: lines with their item data, then the modal show.
    void AddItem(const QString& text, qint32 itemData);
    [[nodiscard]] bool Show();

    // Controls.
    QStringList List1;
    QList<qint32> ItemData;
    qint32 ListIndex = -1;  // the selected line, -1 none
    QString Command1Tag;    // the tag of "Applica"
    bool Visible = false;

    // Events of the view: "Applica" (0) and "Chiudi" (1); closing the window other than by the
    // program acts as "Chiudi" and is refused (the result says so).
    void Command1Click(qint32 index);
    bool QueryUnload(bool byProgram);

private:
    View view_;
    Warn warn_;
};
