#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// One language's file of a page, query form, result page or template (`HtmlFiles`,
// `ResultFiles`, `HtmlTemplates`, `LoanTemplates`). FileName is the absolute path of the file
// once the registry is loaded (the registry file names it relative to its own folder), or a
// URL. Registry::PickLanguageFile chooses among them.
class LanguageFile final {
public:
    QString Language;  // upper-case code; "" = any language
    QString FileName;
};

using LanguageFiles = KxRtxOle::Collection<std::shared_ptr<LanguageFile>>;

}  // namespace KxRegSvr
