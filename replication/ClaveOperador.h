#pragma once
// The operator key that lets the script runner destroy or empty a table.
// It is an installation setting, kept only as a salted password hash
// (libsodium's crypto_pwhash_str) of the key in capitals, since the key is
// compared without regard to case. The key itself is never stored, shown
// or logged.
#include <QString>

#include <functional>

namespace ClaveOperador {

// Group and key of the installation settings that hold the hash.
inline constexpr const char *kGrupo = "script_runner";
inline constexpr const char *kClave = "operator_key_hash";

// Whether an operator key is set.
bool Configurada();
// Stores the hash of a new key; an empty key removes it (the guard then
// refuses every guarded command). False when it could not be stored.
bool Establece(const QString &clave);
// Whether the answer is the key (case ignored); false when no key is set.
bool Verifica(const QString &respuesta);

// The box that asks for the key with its typing masked: the answer, or ""
// when cancelled. The runner's forms install it; without one the guard
// refuses (a plain input box would show the key).
using FuncionPideClave = std::function<QString(const QString &prompt, const QString &titulo)>;
void EstablecePideClave(FuncionPideClave f);
// Asks through the installed box; "" without one.
QString PideClave(const QString &prompt, const QString &titulo);

} // namespace ClaveOperador
