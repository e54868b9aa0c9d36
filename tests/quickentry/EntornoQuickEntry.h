#pragma once
// A fresh embedded main database opened as gConexion (logged in as an
// administrator), in a private folder, for the window-free quick-entry code.
#include "tests/support/BaseDeDatos.h"

#include "startup/InstallationSettings.h"

class EntornoQuickEntry : public BaseDeDatos {
protected:
    void SetUp() override
    {
        InstallationSettings::Reload();
        BaseDeDatos::SetUp();
        CreaBase(QStringLiteral("PRUEBA"), ado::EmbeddedKind::Main, Fixture());
        gUsuarioLogeado = QStringLiteral("ADMIN");
        AbreConexion(*gConexion, QStringLiteral("PRUEBA"), false, false);
    }

    void TearDown() override
    {
        BaseDeDatos::TearDown();
        InstallationSettings::Reload();
    }

    virtual QString Fixture() const { return QString(); }

    using BaseDeDatos::Valor;
    long long Cuenta(const QString &desde) { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + desde).toLongLong(); }
    void Ejecuta(const QString &sql) { gConexion->gCnn.Execute(sql); }
};
