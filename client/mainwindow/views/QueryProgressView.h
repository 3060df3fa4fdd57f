#pragma once

#include <QPointer>

#include "client/query/QueryProgressDialog.h"

class ProgressDialogView;
class QWidget;

// The search's progress dialog on the start-up's progress view: the engine's texts, its
// animation and its one button, which stops the search.
class QueryProgressView final : public QueryProgressDialog {
public:
    explicit QueryProgressView(QWidget* parent);
    ~QueryProgressView() override;

    [[nodiscard]] bool Show() override;
    [[nodiscard]] bool Cancelled() override;
    void Close() override;
    void SetRange(qint32 Low, qint32 High) override;
    void SetValue(qint32 Value) override;

private:
    QPointer<ProgressDialogView> view_;
};
