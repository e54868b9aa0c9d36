#include "platform/util/Cipher.h"

#include "platform/vb/ErrorVB.h"

#include <sodium.h>

#include <array>
#include <mutex>

namespace util {

namespace {

const QString kPrefix = QStringLiteral("QV1.");

struct KeyState {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
    bool set = false;
};

KeyState &State()
{
    static KeyState s;
    return s;
}

void EnsureSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw vb::ErrorVB(vb::err::InvalidProcedureCall,
                              QStringLiteral("No se pudo iniciar la biblioteca de cifrado"),
                              QStringLiteral("Cipher"));
    });
}

constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

void SetCipherKey(const QByteArray &key)
{
    EnsureSodium();
    KeyState &s = State();
    if (key.isEmpty()) {
        sodium_memzero(s.key.data(), s.key.size());
        s.set = false;
        return;
    }
    crypto_generichash(s.key.data(), s.key.size(),
                       reinterpret_cast<const unsigned char *>(key.constData()),
                       static_cast<unsigned long long>(key.size()), nullptr, 0);
    s.set = true;
}

QString EncryptText(const QString &plain)
{
    EnsureSodium();
    const KeyState &s = State();
    if (!s.set)
        throw vb::ErrorVB(vb::err::InvalidProcedureCall,
                          QStringLiteral("No hay clave de cifrado configurada"),
                          QStringLiteral("CifrarTexto"));
    const QByteArray msg = plain.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(msg.constData()),
                          static_cast<unsigned long long>(msg.size()), nonce, s.key.data());
    return kPrefix + QString::fromLatin1(out.toBase64(kB64));
}

std::optional<QString> TryDecryptText(const QString &enciphered)
{
    EnsureSodium();
    const KeyState &s = State();
    const QString text = enciphered.trimmed();
    if (!s.set || !text.startsWith(kPrefix))
        return std::nullopt;
    const QByteArray b64 = text.mid(kPrefix.size()).toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(b64, kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &raw = *decoded;
    const qsizetype minSize = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (raw.size() < minSize)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const auto *box = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype boxSize = raw.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), box,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   s.key.data()) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

QString DecryptText(const QString &enciphered)
{
    return TryDecryptText(enciphered).value_or(QString());
}

} // namespace util
