#pragma once

#include <memory>

#include "platform/session/QueryForm.h"

// A query form of seven fields "F1".."F7" (each of its own index "T1".."T7") over the browse
// "TITLES", for the targets that read query-form strings.
namespace FuzzSevenFields {

inline constexpr int kFields = 7;

inline const KxRegSvr::QueryForm& Form() {
    static const KxRegSvr::QueryForm form = [] {
        KxRegSvr::QueryForm f;
        f.BrowseName = QStringLiteral("TITLES");
        for (int n = 1; n <= kFields; ++n) {
            auto field = std::make_shared<KxRegSvr::QueryField>();
            field->Name = QStringLiteral("F%1").arg(n);
            field->Tables = QStringLiteral("T%1").arg(n);
            (void)f.Fields.Add(field, field->Name);
        }
        return f;
    }();
    return form;
}

}  // namespace FuzzSevenFields
