#pragma once

#include <QString>
#include <QStringList>

struct ExportFont;
class PrintFrm;

// What the print wizard's logic needs of its window. The Qt dialog implements it; tests use a
// fake that answers the steps.
class PrintFrmPort {
public:
    // Which button Enter presses (Esc presses Back, except on the limit step, where Enter goes
    // back and Esc presses the next button).
    enum class DefaultButton { Answer0, Answer1, Back };

    virtual ~PrintFrmPort() = default;

    // The logic the window's buttons report to; null before it goes.
    virtual void SetLogic(PrintFrm* logic) = 0;
    // The step's picture, a resource number (32750 to 32758), showing `number`, the step's place
    // among the steps the reader has been shown (1 for the first); resource 0 empties it.
    virtual void SetPicture(qint32 resource, qint32 number) = 0;
    virtual void SetMessage(const QString& text) = 0;
    // The list of check boxes: one entry at most is checked (the window keeps it so).
    virtual void ListClear() = 0;
    virtual void ListAdd(const QString& text, qint32 data) = 0;
    virtual qint32 ListCount() const = 0;
    virtual bool ListChecked(qint32 index) const = 0;
    virtual void ListSetChecked(qint32 index, bool checked) = 0;
    virtual qint32 ListData(qint32 index) const = 0;
    virtual void SetListShown(bool shown) = 0;
    // The file-name box; shown with the focus and its whole text selected.
    virtual void SetText(const QString& text) = 0;
    virtual QString Text() const = 0;
    virtual void SetTextShown(bool shown) = 0;
    // Side button 0 or 1 with the picture and tag "OPEN", "PRINTER" or "FONT"; "" hides it.
    virtual void SetSideButton(qint32 index, const QString& tag) = 0;
    virtual void SetBackCaption(const QString& caption) = 0;
    // Answer button 0 or 1; answer 1 is never hidden.
    virtual void SetAnswer(qint32 index, const QString& caption, bool shown) = 0;
    virtual void SetDefaultButton(DefaultButton button) = 0;
    // The summary box under the list.
    virtual void SetInfo(const QString& text, bool shown) = 0;
    virtual void Beep() = 0;
    // Shows the window modally until Hide or Unload.
    virtual void Exec() = 0;
    virtual void Hide() = 0;
    // Closes the window for good; a modal display ends.
    virtual void Unload() = 0;
    // The side buttons' dialogs; false when the reader cancelled. The file is chosen in
    // `folders` only, the dialog speaking `language`.
    [[nodiscard]] virtual bool SaveDialog(QString& file, const QStringList& folders,
                                          const QString& language) = 0;
    [[nodiscard]] virtual bool PrinterDialog() = 0;
    [[nodiscard]] virtual bool FontDialog(ExportFont& font) = 0;
};
