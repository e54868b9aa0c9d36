#pragma once
// The installation on the embedded engine, its database files in one
// folder: for the tests and the benchmarks alike.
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

} // namespace testenv
