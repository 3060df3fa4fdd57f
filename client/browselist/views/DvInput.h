#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace KxRegSvr {
class FontDef;
}

// The key input box: a prompt and one line of text, which the list's key handling writes.
class DvInput final : public QWidget {
    Q_OBJECT

public:
    explicit DvInput(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);
    QString Text() const;
    void SetText(const QString& text);
    void SetFont(const KxRegSvr::FontDef& font);
    void SetInputFocus();
    QLineEdit& Edit() { return *edit_; }

private:
    QLabel* label_;
    QLineEdit* edit_;
};
