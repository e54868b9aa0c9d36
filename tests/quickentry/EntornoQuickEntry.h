#pragma once
// A fresh embedded main database opened as gConexion (logged in as an
// administrator), in a private folder, for the window-free quick-entry code.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ui/Script.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

class EntornoQuickEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallationSettings::Reload();
        data::ReiniciaSesion();
        data::LiberaInstancias();
        ado::EngineSettings s;
        s.kind = ado::EngineSettings::Kind::Sqlite;
        s.sqliteDataDir = home.file(QStringLiteral("data"));
        ado::SetEngineSettings(s);
        ado::EmbeddedOptions o;
        o.fixtureSql = Fixture();
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(s.sqliteDataDir, QStringLiteral("PRUEBA")),
                                    ado::EmbeddedKind::Main, o);
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QStringLiteral("PRUEBA");
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->OpenServerADODB(false, 3, QString(), false, false);
        ASSERT_TRUE(gConexion->gOpenFlag);
    }

    void TearDown() override
    {
        data::LiberaInstancias();
        data::ReiniciaSesion();
        InstallationSettings::Reload();
    }

    virtual QString Fixture() const { return QString(); }

    QVariant Valor(const QString &sql)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }
    long long Cuenta(const QString &desde) { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + desde).toLongLong(); }
    void Ejecuta(const QString &sql) { gConexion->gCnn.Execute(sql); }

    testenv::TempHome home;
};
