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
#include "tests/support/Embebido.h"
#include "tests/support/Plantillas.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

class BaseDeDatos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReiniciaDatos();
        testenv::UsaEmbebido(CarpetaDatos());
    }

    // The data layer's global state as the program starts with it: no
    // session, no connections, no SQL pairs kept and no fault armed.
    static void ReiniciaDatos()
    {
        data::ReiniciaSesion();
        data::LiberaInstancias();
        gParesSQL.Borra();
        ado::fault::Reset();
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
    }

    QString CarpetaDatos() const { return home.file(QStringLiteral("data")); }

    void TearDown() override
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        data::ReiniciaSesion();
    }

    // A fresh database in the data folder, as a creation makes it, from
    // copied templates (testenv::CreaBaseEmbebida).
    void CreaBase(const QString &nombre, ado::EmbeddedKind tipo, const QString &fixture)
    {
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        CreaBase(nombre, tipo, o);
    }
    void CreaBase(const QString &nombre, ado::EmbeddedKind tipo, const ado::EmbeddedOptions &o)
    {
        testenv::CreaBaseEmbebida(ado::EmbeddedDatabaseFile(CarpetaDatos(), nombre), tipo, o);
    }

    // Opens db on the database as the start-up does (validating the
    // administrator, showing errors, as asked). The connection masks its
    // password in the error texts it shows.
    static void AbreConexion(DB_Dll &db, const QString &base, bool validaAdmin, bool muestraError,
                             const QString &clave = QStringLiteral("clave-secreta"))
    {
        db.gServidor = QStringLiteral("local");
        db.gDBName = base;
        db.gUsuario = QStringLiteral("sa");
        db.gUserPassWord = clave;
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
