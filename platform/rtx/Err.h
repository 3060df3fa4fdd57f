#pragma once

#include "platform/rtx/ErrorInfo.h"

// The error being handled: what a procedure raised and its own trap has not yet recorded.
// It stands in for the language runtime's error object; the error recorder reads and clears it.
namespace Err {

// Makes an error the one being handled; dllError defaults to the C library's errno.
void Raise(qint32 number, const QString& source, const QString& description,
           const QString& helpFile = {}, const QString& helpContext = {});
void Raise(const KxRtxOle::ErrorInfo& info);
void SetDllError(qint32 code);

const KxRtxOle::ErrorInfo& Current();
qint32 Number();
QString Description();
void Clear();

}  // namespace Err
