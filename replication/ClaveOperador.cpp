#include "replication/ClaveOperador.h"

#include "startup/InstallationSettings.h"

#include <sodium.h>

namespace ClaveOperador {

namespace {

FuncionPideClave &pideClave()
{
    static FuncionPideClave f;
    return f;
}

QString hashGuardado()
{
    return InstallationSettings::Current()
        .value(QString::fromLatin1(kGrupo), QString::fromLatin1(kClave))
        .trimmed();
}

// The key as it is hashed: case does not count.
QByteArray forma(const QString &clave)
{
    return clave.toUpper().toUtf8();
}

} // namespace

bool Configurada()
{
    return !hashGuardado().isEmpty();
}

bool Establece(const QString &clave)
{
    QString guardar;
    if (!clave.isEmpty()) {
        if (sodium_init() < 0)
            return false;
        QByteArray k = forma(clave);
        char hash[crypto_pwhash_STRBYTES];
        const int rc = crypto_pwhash_str(hash, k.constData(), static_cast<unsigned long long>(k.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
        sodium_memzero(k.data(), size_t(k.size()));
        if (rc != 0)
            return false;
        guardar = QString::fromLatin1(hash);
    }
    return InstallationSettings::Current().setValue(QString::fromLatin1(kGrupo), QString::fromLatin1(kClave), guardar);
}

bool Verifica(const QString &respuesta)
{
    const QByteArray hash = hashGuardado().toLatin1();
    if (hash.isEmpty() || respuesta.isEmpty() || sodium_init() < 0)
        return false;
    QByteArray k = forma(respuesta);
    const bool ok =
        crypto_pwhash_str_verify(hash.constData(), k.constData(), static_cast<unsigned long long>(k.size())) == 0;
    sodium_memzero(k.data(), size_t(k.size()));
    return ok;
}

void EstablecePideClave(FuncionPideClave f)
{
    pideClave() = std::move(f);
}

QString PideClave(const QString &prompt, const QString &titulo)
{
    return pideClave() ? pideClave()(prompt, titulo) : QString();
}

} // namespace ClaveOperador
