/*
 * Translates between action numbers and keywords through one constant table that both directions
 * scan from the top. A row whose `out` is false can be read from a link but is passed over when
 * writing, so one number may have several spellings of which one is written. Input without a match
 * gives an empty text or 0 instead of an error.
 */
#include "client/mainwindow/KxRegistryInclude.h"

#include <array>

namespace {

// One spelling of one action. `in` has to be in upper case, because CommandCode upper-cases the
// text it is given and then compares exactly.
struct Keyword {
    qint32 number;
    const char* in;  // what a link may write
    bool out;        // CommandName gives it back
};

// Numbers 8, 12, 14 and 25 have no keyword of their own on the way out: pages the program writes
// never name them. 15 is read under two keywords and written under the second.
constexpr std::array kKeywords{
    Keyword{-1, "NONE", true},       Keyword{1, "MENU", true},
    Keyword{2, "BROWSE", true},      Keyword{3, "HELP", true},
    Keyword{4, "RECORD", true},      Keyword{5, "QUERY", true},
    Keyword{6, "BACK", true},        Keyword{7, "QUIT", true},
    Keyword{9, "LINK", true},        Keyword{10, "SHELL", true},
    Keyword{11, "SPAWN", true},      Keyword{12, "LOANOOC", false},
    Keyword{13, "LOANIC", true},     Keyword{14, "QRYEXE", false},
    Keyword{15, "QRYRES", false},    Keyword{15, "QUERYRESULT", true},
    Keyword{16, "ADMIN", true},      Keyword{17, "LANG", true},
    Keyword{18, "HTMLMOVE", true},   Keyword{19, "LOGIN", true},
    Keyword{20, "HBACK", true},      Keyword{21, "SPAWN16", true},
    Keyword{22, "SPAWNDOC", true},   Keyword{23, "SPAWNDOC16", true},
    Keyword{24, "SHELLDOC", true},   Keyword{25, "LOANSHOW", false},
    Keyword{26, "WEBCLIENT", true},  Keyword{27, "DBSELECT", true},
    Keyword{28, "SETOPS", true},     Keyword{29, "NAVIGATE", true},
    Keyword{30, "PASSWORD", true},   Keyword{31, "CLIENTSETUP", true},
    Keyword{32, "LOANSTART", true},  Keyword{33, "LOANQUIT", true},
    Keyword{34, "SHELLWIN", true},   Keyword{35, "INFO", true},
    Keyword{36, "KXRSELECT", true},  Keyword{37, "IMAGE", true},
    Keyword{38, "SEEK", true},       Keyword{39, "OPEN", true},
    Keyword{40, "CLOSEALL", true},   Keyword{41, "QUERYGET", true},
    Keyword{42, "BOOLSTEM", true},   Keyword{43, "SHELF", true},
    Keyword{44, "IMAGELIST", true},  Keyword{45, "ZOOMIN", true},
    Keyword{46, "ZOOMOUT", true},    Keyword{47, "MAP", true},
    Keyword{48, "LOANACTION", true}, Keyword{49, "IMAGEUM", true},
    Keyword{50, "IMAGETAG", true},
};

}  // namespace

namespace KxRegistryInclude {

// The first writable row wins: 15 passes over QRYRES and gives QUERYRESULT, while 12 meets an
// unwritable row and ends with the empty text.
QString CommandName(qint32 number) {
    for (const Keyword& k : kKeywords) {
        if (k.number == number && k.out)
            return QString::fromLatin1(k.in);
    }
    return {};
}

// "query" is upper-cased and gives 5; the same word with a blank before it gives 0. No row has the
// number 0, so that answer cannot be taken for an action.
qint32 CommandCode(const QString& keyword) {
    const QString upper = keyword.toUpper();
    for (const Keyword& k : kKeywords) {
        if (upper == QLatin1String(k.in))
            return k.number;
    }
    return 0;
}

}  // namespace KxRegistryInclude
