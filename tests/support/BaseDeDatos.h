#pragma once
// A private folder with the engine on embedded database files in it, the
// data layer's global state reset before and after each test, and helpers
// to create a database there and open a connection on it. Header only: the
// layers' test binaries link the data layer, the support library does not.
#include "data/DB_Dll.h"
#include "data/ParesSQL.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/FaultInjection.h"
#include "platform/ui/Script.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

class BaseDeDatos : public ::testing::Test {
protected:
    void SetUp() override
    {
        data::ReiniciaSesion();
        data::LiberaInstancias();
        gParesSQL.Borra();
        ado::fault::Reset();
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        ado::EngineSettings s;
        s.kind = ado::EngineSettings::Kind::Sqlite;
        s.sqliteDataDir = home.file(QStringLiteral("data"));
        ado::SetEngineSettings(s);
    }

    void TearDown() override
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        data::ReiniciaSesion();
    }

    void CreaBase(const QString &nombre, ado::EmbeddedKind tipo, const QString &fixture)
    {
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), nombre), tipo, o);
    }

    // Opens db on the database as the start-up does (validating the
    // administrator, showing errors, as asked).
    static void AbreConexion(DB_Dll &db, const QString &base, bool validaAdmin, bool muestraError)
    {
        db.gServidor = QStringLiteral("local");
        db.gDBName = base;
        db.gUsuario = QStringLiteral("sa");
        db.gUserPassWord = QStringLiteral("clave-secreta");
        db.OpenServerADODB(false, 3, QString(), validaAdmin, muestraError);
        ASSERT_TRUE(db.gOpenFlag);
    }

    // The first value of a query run on the connection itself.
    static QVariant Valor(DB_Dll &db, const QString &sql)
    {
        ado::Recordset rs = db.gCnn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }
    static QVariant Valor(const QString &sql) { return Valor(*gConexion, sql); }

    testenv::TempHome home;
};
