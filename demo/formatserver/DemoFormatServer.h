#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/components/FormatServer.h"

// The demo's record-format server "QRove.DemoFormat": writes a record as a citation card, the
// responsibility heading first, then the record's areas in one paragraph as a bibliography
// cites them, then its subjects one a line. It reads only the packed record it is handed (the
// fields of the format already chosen) and the parameters of its server text; it adds no words
// of its own, so the card is in whatever language the catalogue is. HTML unless the parameters
// ask for text (@EXPTEXTFMT=1).
class DemoFormatServer final : public QObject, public Components::FormatServer {
    Q_OBJECT
    Q_INTERFACES(Components::FormatServer)
    Q_PROPERTY(QString LastError READ LastError)

public:
    static constexpr const char* kProgId = "QRove.DemoFormat";

    bool GetCapabilities(qint32 which, QVariant& result) override;
    qint32 Record(QString& Spec, QByteArray& Buffer) override;
    qint32 RecordEx(QString& Spec, QByteArray& Buffer, KxRegSvr::Registry* Session) override;
    QString LastError() const override { return error_; }

private:
    QString error_;
};
