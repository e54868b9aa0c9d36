#pragma once
// A fresh embedded main database per test, the data layer's global state
// reset, and the main connection opened on it as a given user.
#include "data/DB_Dll.h"
#include "data/ParesSQL.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/FaultInjection.h"
#include "platform/ui/Script.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

class BaseDePrueba : public ::testing::Test {
protected:
    // Users, accounts with a security view that shows only 'VISIBLE', cash desks.
    static QString FixtureComun()
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ADMIN', 'kt412vx', 1);\n"
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('VENDEDOR', 'kt412vx', 0);\n"
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('SINDATO', 'kt412vx', NULL);\n"
            "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('VISIBLE', 'Cuenta del grupo');\n"
            "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('OCULTA', 'Cuenta de otro grupo');\n"
            "DROP VIEW SS_MA_CUENTAS;\n"
            "CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE Codigo = 'VISIBLE';\n");
    }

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
        CreaBase(QStringLiteral("PRUEBA"), FixtureComun() + Fixture());
    }

    void TearDown() override
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        data::ReiniciaSesion();
    }

    // More fixture rows of a test suite.
    virtual QString Fixture() const { return QString(); }

    void CreaBase(const QString &nombre, const QString &fixture)
    {
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), nombre),
                                    ado::EmbeddedKind::Main, o);
    }

    // Opens db on the database as the start-up does, for the logged-in user.
    void Abre(DB_Dll &db, const QString &base = QStringLiteral("PRUEBA"), const QString &usuario = QStringLiteral("ADMIN"))
    {
        gUsuarioLogeado = usuario;
        db.gServidor = QStringLiteral("local");
        db.gDBName = base;
        db.gUsuario = QStringLiteral("sa");
        db.gUserPassWord = QStringLiteral("clave-secreta");
        db.OpenServerADODB(false, 3, QString(), true, true);
        ASSERT_TRUE(db.gOpenFlag);
    }

    // Runs a query on the connection itself and gives its first value.
    static QVariant Valor(DB_Dll &db, const QString &sql)
    {
        ado::Recordset rs = db.gCnn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }

    testenv::TempHome home;
};
