#pragma once
// A fresh embedded main database per test, the data layer's global state
// reset, and the main connection opened on it as a given user.
#include "tests/support/BaseDeDatos.h"

class BaseDePrueba : public BaseDeDatos {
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
        BaseDeDatos::SetUp();
        CreaBase(QStringLiteral("PRUEBA"), FixtureComun() + Fixture());
    }

    // More fixture rows of a test suite.
    virtual QString Fixture() const { return QString(); }

    using BaseDeDatos::CreaBase;
    void CreaBase(const QString &nombre, const QString &fixture) { CreaBase(nombre, ado::EmbeddedKind::Main, fixture); }

    // Opens db on the database as the start-up does, for the logged-in user.
    void Abre(DB_Dll &db, const QString &base = QStringLiteral("PRUEBA"), const QString &usuario = QStringLiteral("ADMIN"))
    {
        gUsuarioLogeado = usuario;
        AbreConexion(db, base, true, true);
    }
};
