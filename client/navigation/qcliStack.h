#pragma once

#include <QString>
#include <memory>

#include "client/database/qlcContext.h"

class qlcBrowse;
class qlcRecord;

// One level of the main window's navigation stack: the action that opened the view, the view's
// own objects (browse list, record set, query back-file), the view's tips and toolbar settings,
// and two page histories, of the main pane and of the tips pane, newest first.
//
// Each history is held as parallel texts, one per part of an entry, every value followed by a
// tab, so a value never holds a tab. Entries count from 1 = the newest (current) page. URLs are
// kept as given (a path on a case-keeping file system must be reached again as written);
// callers compare them without case. Boolean results are failure flags, the reason recorded
// under "qcliStack.<operation>".
//
// Ending the frame terminates its browse list and record set and deletes its query back-file.
class qcliStack final {
public:
    explicit qcliStack(qlcContext context = {});
    ~qcliStack();
    qcliStack(const qcliStack&) = delete;
    qcliStack& operator=(const qcliStack&) = delete;

    qint16 Action = 0;  // the view the frame shows (ActionNo); 0 on the base frame
    QString ActionArg;
    QString Desc;
    QString Filter;
    qint32 Flags = 0;  // display flags of a browse view
    bool Indirect = false;
    qint32 KeyNo = 0;
    bool LargeButtons = false;
    QString QueryBackFile;  // deleted when the frame ends
    bool Replay = false;
    bool Resized = false;
    QString TidFile;
    qint16 TipsAlign = 0;
    qint16 TipsWidth = 0;
    QString TipsName;
    qint32 TipsButtons = 0;
    qint16 ToolAlign = 0;
    qint32 ToolTips = 0;

    // The frame's browse list and record set, made on first use.
    qlcBrowse& Browse();
    qlcRecord& Record();
    bool HasBrowse() const { return browse_ != nullptr; }
    bool HasRecord() const { return record_ != nullptr; }

    // Page history of the main pane.
    [[nodiscard]] bool AddToUrl(const QString& Url, const QString& Target, qint32 Flags,
                                const QString& Chain);
    // One step back: the current entry and the one below go, the one below comes out (the
    // caller navigating to it adds it again). With one entry only its URL goes and Url comes
    // back empty; with none nothing changes.
    [[nodiscard]] bool BackUrl(QString& Url, QString& Target, qint32& Flags, QString& Chain);
    [[nodiscard]] bool StackReadUrl(QString& Url, QString& Target, qint32& Flags, qint32 ItemNo,
                                    QString& Chain);
    // Overwrites the parts of entry ItemNo that are given: Url, Target, Chain when not empty,
    // Flags when not -1. The entry must exist.
    [[nodiscard]] bool StackWriteUrl(const QString& Url, const QString& Target, qint32 Flags,
                                     qint32 ItemNo, const QString& Chain);
    // Drops the newest entry; nothing on an empty history.
    [[nodiscard]] bool StackDeletUrl();
    // Length of the URL text: 0 exactly when the history is empty.
    qint32 StackSizeUrl() const { return static_cast<qint32>(urlStack_.size()); }
    // 0 empty, 1 one entry, 2 two or more (a back step inside the frame is possible).
    qint16 UrlPos() const;

    // Tips history of the tips pane, the same without the chain.
    [[nodiscard]] bool AddToTipsUrl(const QString& Url, const QString& Target, qint32 Flags);
    [[nodiscard]] bool BackTipsUrl(QString& Url, QString& Target, qint32& Flags);
    [[nodiscard]] bool StackReadTips(QString& Url, QString& Target, qint32& Flags, qint32 ItemNo);
    qint32 StackSizeTipsUrl() const { return static_cast<qint32>(tipsUrlStack_.size()); }
    qint16 TipsUrlPos() const;

private:
    static bool Push(QString& stack, const QString& value, const char* operation);
    static bool Pop(QString& stack, QString& value, const char* operation);
    static bool Delete(QString& stack, const char* operation);
    static bool Read(const QString& stack, QString& value, qint32 itemNo, const char* operation);
    static bool Write(QString& stack, const QString& value, qint32 itemNo, const char* operation);
    static qint16 Pos(const QString& stack);

    qlcContext context_;
    std::unique_ptr<qlcBrowse> browse_;
    std::unique_ptr<qlcRecord> record_;
    QString urlStack_;
    QString tipsUrlStack_;
    QString targetStack_;
    QString tipsTargetStack_;
    QString flagsStack_;
    QString tipsFlagsStack_;
    QString chainStack_;
};
