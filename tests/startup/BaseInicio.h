#pragma once
// A fresh embedded main database (PRUEBA) and statistics database per test,
// the installation settings in a private folder, the session values reset,
// and the main connection open on PRUEBA.
#include "data/DB_Dll.h"
#include "data/ParesSQL.h"
#include "data/Sesion.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "demo/DemoDatabases.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/FaultInjection.h"
#include "platform/ui/Script.h"
#include "platform/vb/Clock.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

class BaseInicio : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallationSettings::Reload();
        data::ReiniciaSesion();
        data::LiberaInstancias();
        startup::ReiniciaValoresInicio();
        gParesSQL.Borra();
        ado::fault::Reset();
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        ado::EngineSettings s;
        s.kind = ado::EngineSettings::Kind::Sqlite;
        s.sqliteDataDir = home.file(QStringLiteral("data"));
        ado::SetEngineSettings(s);
        CreaBase(QStringLiteral("PRUEBA"), ado::EmbeddedKind::Main, Fixture());
        CreaBase(QStringLiteral("RX_BALDOSINERAS"), ado::EmbeddedKind::Statistics, QString());
        if (AbrirAlEmpezar())
            Abre(*gConexion, QStringLiteral("PRUEBA"));
    }

    void TearDown() override
    {
        vb::clock::Reset();
        data::LiberaInstancias();
        ado::fault::Reset();
        data::ReiniciaSesion();
        startup::ReiniciaValoresInicio();
    }

    virtual QString Fixture() const { return QString(); }
    virtual bool AbrirAlEmpezar() const { return true; }

    void CreaBase(const QString &nombre, ado::EmbeddedKind tipo, const QString &fixture)
    {
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), nombre), tipo, o);
    }

    void Abre(DB_Dll &db, const QString &base)
    {
        db.gServidor = QStringLiteral("local");
        db.gDBName = base;
        db.gUsuario = QStringLiteral("sa");
        db.gUserPassWord = QStringLiteral("clave-secreta");
        db.OpenServerADODB(false, 3, QString(), false, false);
        ASSERT_TRUE(db.gOpenFlag);
    }

    // The first value of a query run on the connection itself.
    static QVariant Valor(DB_Dll &db, const QString &sql)
    {
        ado::Recordset rs = db.gCnn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }
    static void Ejecuta(DB_Dll &db, const QString &sql) { db.gCnn.Execute(sql); }

    static QByteArray Lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString Programa(const QString &nombre) const { return home.file(QStringLiteral("program/") + nombre); }

    testenv::TempHome home;
};
