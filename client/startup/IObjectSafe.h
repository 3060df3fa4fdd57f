#pragma once

#include <QString>
#include <QStringList>
#include <array>

class QUrl;

// Whether a page may script the program's public classes (qSrv, qClient, KxComboBox). The
// browser installs the script channel only where this says yes; web-client pages never get it.
namespace IObjectSafe {

// True when `page` is a local file that lies, after links are resolved, inside one of
// `trustedFolders`: the configuration's folders and the program's temp folder. Web, data and
// blank pages, missing files and files anywhere else are untrusted.
bool PageTrusted(const QUrl& page, const QStringList& trustedFolders);

// The object-safety answer for a page: `supported` is always 3 (1 safe for scripting, 2 safe
// for initialisation data); `enabled` is 3 on a trusted page and 0 on any other.
void SafetyOptionsGet(const QUrl& page, const QStringList& trustedFolders, qint32& supported,
                      qint32& enabled);

// An interface identifier as the system lays it out: a 32-bit, two 16-bit numbers and 8 bytes.
struct InterfaceId final {
    quint32 Data1 = 0;
    quint16 Data2 = 0;
    quint16 Data3 = 0;
    std::array<quint8, 8> Data4{};
    bool operator==(const InterfaceId&) const = default;
};

// The four interfaces an HTML host asks about.
inline constexpr InterfaceId IID_IDispatch{
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr InterfaceId IID_IPersistStorage{
    0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr InterfaceId IID_IPersistStream{
    0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr InterfaceId IID_IPersistPropertyBag{
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// The safety options: 1 safe for untrusted callers (scripting), 2 safe for untrusted data
// (initialisation through the persistence interfaces).
inline constexpr qint32 kSafeForScripting = 1;
inline constexpr qint32 kSafeForData = 2;

// The identifier in its usual text form, upper case: "{00020400-0000-0000-C000-000000000046}";
// "" for none.
QString GuidText(const InterfaceId* iid);

// The object-safety answer for one interface of a scriptable object (qSrv, qClient,
// KxComboBox) on `page`: `supported` is always 3. On a trusted page (PageTrusted) `enabled`
// becomes 1 for IDispatch, gains 2 for the three persistence interfaces and is left as it came
// for any other; on any other page nothing is safe and `enabled` is 0. Never fails.
void SafetyOptionsGet(const InterfaceId* iid, const QUrl& page, const QStringList& trustedFolders,
                      qint32& supported, qint32& enabled);
// Accepts any request for any interface and changes nothing: what is safe is decided by the
// page alone. Never fails.
void SafetyOptionsSet(const InterfaceId* iid, qint32 mask, qint32 options);

}  // namespace IObjectSafe
