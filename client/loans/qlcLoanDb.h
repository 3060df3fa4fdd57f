#pragma once

#include <QString>

// One database that a loan server serves, with the loan flags it was added with.
struct qlcLoanDb final {
    QString DbName;
    qint32 Flags = 0;
};
