#pragma once
// A fresh embedded main database (PRUEBA) and statistics database per test,
// the installation settings in a private folder, the session values reset,
// and the main connection open on PRUEBA.
#include "tests/support/BaseDeDatos.h"

#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "platform/vb/Clock.h"

#include <QFile>
#include <gtest/gtest.h>

class BaseInicio : public BaseDeDatos {
protected:
    void SetUp() override
    {
        InstallationSettings::Reload();
        BaseDeDatos::SetUp();
        startup::ReiniciaValoresInicio();
        CreaBase(QStringLiteral("PRUEBA"), ado::EmbeddedKind::Main, Fixture());
        CreaBase(QStringLiteral("RX_BALDOSINERAS"), ado::EmbeddedKind::Statistics, QString());
        if (AbrirAlEmpezar())
            Abre(*gConexion, QStringLiteral("PRUEBA"));
    }

    void TearDown() override
    {
        vb::clock::Reset();
        BaseDeDatos::TearDown();
        startup::ReiniciaValoresInicio();
    }

    virtual QString Fixture() const { return QString(); }
    virtual bool AbrirAlEmpezar() const { return true; }

    static void Abre(DB_Dll &db, const QString &base) { AbreConexion(db, base, false, false); }

    static void Ejecuta(DB_Dll &db, const QString &sql) { db.gCnn.Execute(sql); }

    static QByteArray Lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString Programa(const QString &nombre) const { return home.file(QStringLiteral("program/") + nombre); }
};
