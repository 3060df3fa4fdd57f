#pragma once

#include <QString>

// One action the main window is asked to carry out: opened by a "DVQ:" link, the deferred-action
// queue, the first step or a replay from the navigation stack. A plain value, copied whole when
// stored; a record built from nothing has 0, empty texts and false everywhere.
struct ActionRecord final {
    qint32 Action = 0;    // action number (ActionNo)
    QString ActionArg;    // everything after the first "=" of the link's command
    bool Replay = false;  // carried out again from the navigation stack (back, home, first step)
    qint32 KeyNo = 0;     // current key of a browse view
    QString TidFile;      // record-number file of a browse or record view
    QString Desc;         // the frame's line in the history list
    qint32 Flags = 0;     // ActionFlag bits of the link; never stored in a frame
    QString Filter;       // filter name or names of the view

    friend bool operator==(const ActionRecord&, const ActionRecord&) = default;
};

// Bits of ActionRecord::Flags, set by the link's flag words.
namespace ActionFlag {
constexpr qint32 Log = 1;       // write an activity record (MainFrm::LogWrite)
constexpr qint32 Maximize = 2;  // a started program opens maximised; wins over Minimize
constexpr qint32 Minimize = 4;  // a started program opens minimised
constexpr qint32 RunOnce = 8;   // carried, never tested
}  // namespace ActionFlag

// The action numbers that code names (KxRegistryInclude holds the whole table, -1..50).
namespace ActionNo {
constexpr qint32 None = -1;
constexpr qint32 Menu = 1;
constexpr qint32 Browse = 2;
constexpr qint32 Help = 3;
constexpr qint32 Record = 4;
constexpr qint32 Query = 5;
constexpr qint32 Back = 6;
constexpr qint32 Quit = 7;
constexpr qint32 BrowseInternal = 8;
constexpr qint32 Link = 9;
constexpr qint32 Shell = 10;
constexpr qint32 Spawn = 11;
constexpr qint32 LoanOoc = 12;
constexpr qint32 LoanIc = 13;
constexpr qint32 QryExe = 14;
constexpr qint32 QueryResult = 15;
constexpr qint32 Admin = 16;
constexpr qint32 Lang = 17;
constexpr qint32 HtmlMove = 18;
constexpr qint32 Login = 19;
constexpr qint32 HBack = 20;
constexpr qint32 Spawn16 = 21;
constexpr qint32 SpawnDoc = 22;
constexpr qint32 SpawnDoc16 = 23;
constexpr qint32 ShellDoc = 24;
constexpr qint32 LoanShow = 25;
constexpr qint32 WebClient = 26;
constexpr qint32 DbSelect = 27;
constexpr qint32 SetOps = 28;
constexpr qint32 Navigate = 29;
constexpr qint32 Password = 30;
constexpr qint32 ClientSetup = 31;
constexpr qint32 LoanStart = 32;
constexpr qint32 LoanQuit = 33;
constexpr qint32 ShellWin = 34;
constexpr qint32 Info = 35;
constexpr qint32 KxrSelect = 36;
constexpr qint32 Image = 37;
constexpr qint32 Seek = 38;
constexpr qint32 Open = 39;
constexpr qint32 CloseAll = 40;
constexpr qint32 ImageList = 44;
constexpr qint32 Map = 47;
constexpr qint32 LoanAction = 48;
constexpr qint32 ImageUM = 49;
constexpr qint32 ImageTag = 50;
constexpr qint32 Last = 50;
}  // namespace ActionNo
