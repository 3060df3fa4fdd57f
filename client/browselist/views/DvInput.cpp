#include "client/browselist/views/DvInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "client/startup/views/DefinitionFont.h"

DvInput::DvInput(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), edit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("DvInputBox1"));
    edit_->setObjectName(QStringLiteral("DvInputText"));
    // The box shows the key the list collects from the keys the window previews (MainFrm's
    // TypedKey): it does not edit its text itself, or each character would arrive twice. It
    // still takes the focus and lets the reader select and copy its text.
    edit_->setReadOnly(true);
    // A screen reader names the box by its prompt.
    label_->setBuddy(edit_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(label_);
    layout->addWidget(edit_, 1);
}

QString DvInput::Caption() const {
    return label_->text();
}

void DvInput::SetCaption(const QString& caption) {
    label_->setText(caption);
}

QString DvInput::Text() const {
    return edit_->text();
}

void DvInput::SetText(const QString& text) {
    edit_->setText(text);
}

void DvInput::SetFont(const KxRegSvr::FontDef& font) {
    setFont(DefinitionFont::Applied(QWidget::font(), font));
}

void DvInput::SetInputFocus() {
    edit_->setFocus();
}
