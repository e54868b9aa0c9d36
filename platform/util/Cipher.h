#pragma once
// Enciphering of stored credentials (passwords in the registered-connections
// file and in the installation settings). The key is an installation setting:
// the start-up hands it over with SetCipherKey before anything is enciphered.
#include <QByteArray>
#include <QString>
#include <optional>

namespace util {

// Enciphered form of a text: a short prefix and URL-safe base64, so it holds
// no comma, quote, line break or edge blank. Raises vb::ErrorVB when no key
// has been set (a password must never be stored under a made-up key).
QString EncryptText(const QString &plain);
// The plain text, or an empty text when the text does not decipher with the
// current key (tampered, truncated, foreign or no key set).
QString DecryptText(const QString &enciphered);
// The same, telling an enciphered empty text (an empty result) from a text
// that does not decipher (no result).
std::optional<QString> TryDecryptText(const QString &enciphered);
// Any non-empty key material; it is hashed to the cipher's key size.
void SetCipherKey(const QByteArray &key);

} // namespace util
