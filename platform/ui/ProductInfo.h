#pragma once

#include <QString>

// The product-information component: the frame caption and the product name and copyright texts
// that pages show through the reserved template variables. The program hands in the values its
// build recorded.
class ProductInfo final {
public:
    // Caption style bit: the version follows the product name.
    static constexpr qint32 kCaptionVersion = 32;

    ProductInfo() = default;
    ProductInfo(QString productName, QString version, QString copyright);

    // The product name, followed by the version with kCaptionVersion; a non-empty `text` comes
    // first, then " - " and that.
    QString Caption(qint32 style, const QString& text) const;
    QString ProductName() const { return productName_; }
    QString Version() const { return version_; }
    QString Copyright() const { return copyright_; }
    // Ends the component's use; it holds nothing to release, so the texts stay readable.
    void Close() {}

private:
    QString productName_;
    QString version_;
    QString copyright_;
};
