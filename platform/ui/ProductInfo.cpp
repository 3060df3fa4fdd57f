/*
 * Builds frame captions from product texts set at construction.
 */
#include "platform/ui/ProductInfo.h"

ProductInfo::ProductInfo(QString productName, QString version, QString copyright)
    : productName_(std::move(productName)),
      version_(std::move(version)),
      copyright_(std::move(copyright)) {}

QString ProductInfo::Caption(qint32 style, const QString& text) const {
    QString caption = productName_;
    if ((style & kCaptionVersion) != 0 && !version_.isEmpty())
        caption += u' ' + version_;
    // With name "Demo", version "2.1", style 32 and text "Report", the result is "Report - Demo
    // 2.1".
    if (!text.isEmpty())
        caption = text + QStringLiteral(" - ") + caption;
    return caption;
}
