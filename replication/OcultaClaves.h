#pragma once
// Passwords never reach an error box, a log line or an AUX_ERR row: every
// text the replication reports is passed through here first.
#include "platform/vb/ErrorVB.h"

#include <QString>
#include <initializer_list>

namespace replicacion {

// The text with every given password (of three characters or more, so a
// short one does not blank out ordinary words) replaced by "****".
inline QString OcultaClaves(QString texto, std::initializer_list<QString> claves)
{
    for (const QString &c : claves) {
        if (c.size() >= 3)
            texto.replace(c, QStringLiteral("****"));
        const QString t = c.trimmed();
        if (t.size() >= 3 && t != c)
            texto.replace(t, QStringLiteral("****"));
    }
    return texto;
}

inline vb::ErrorVB OcultaClaves(const vb::ErrorVB &e, std::initializer_list<QString> claves)
{
    return vb::ErrorVB(e.Number(), OcultaClaves(e.Description(), claves), e.Source());
}

} // namespace replicacion
