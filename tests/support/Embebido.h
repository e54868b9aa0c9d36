#pragma once
// The installation on the embedded engine, its database files in one
// folder: for the tests and the benchmarks alike.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/EngineFactory.h"

#include <QString>

namespace testenv {

inline void UsaEmbebido(const QString &carpeta)
{
    ado::EngineSettings s;
    s.kind = ado::EngineSettings::Kind::Sqlite;
    s.sqliteDataDir = carpeta;
    ado::SetEngineSettings(s);
}

// The main connection opened on the embedded database `base` as the
// start-up opens it for `usuario` (the administrator checked, errors not
// shown in a box): true when it opened.
inline bool AbreEmbebida(const QString &base, const QString &usuario = QStringLiteral("ADMIN"))
{
    gUsuarioLogeado = usuario;
    gConexion->gServidor = QStringLiteral("local");
    gConexion->gDBName = base;
    gConexion->OpenServerADODB(false, 3, QString(), true, false);
    return gConexion->gOpenFlag;
}

} // namespace testenv
