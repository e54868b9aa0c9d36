#pragma once
// A fresh embedded database per test with a small table of 25 rows, the
// main connection opened on it, and a scripted interaction service.
#include "grid/PaseoPaginas.h"
#include "tests/support/BaseDeDatos.h"

#include <gtest/gtest.h>
#include <memory>

class BaseGrilla : public BaseDeDatos {
protected:
    // ID 1..25; NOMBRE repeats every 4 rows (ties for the sort); FECHA the
    // id-th of January 2024 at 10:30; GRUPO 0, 1, 2 in turn.
    static QString Fixture()
    {
        QString s = QStringLiteral(
            "CREATE TABLE V_GRILLA (ID int PRIMARY KEY, CODIGO char(10) COLLATE SQLSRV, NOMBRE varchar(50) COLLATE SQLSRV, "
            "PRECIO money, FECHA datetime, GRUPO int, NOTA ntext);\n");
        for (int i = 1; i <= 25; ++i)
            s += QStringLiteral("INSERT INTO V_GRILLA VALUES (%1, '%2', '%3', %4, '2024-01-%5 10:30:00', %6, 'n');\n")
                     .arg(i)
                     .arg(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')).rightJustified(10))
                     .arg(i == 7 ? QStringLiteral("O''Hara|x") : QStringLiteral("Nombre %1").arg(QChar(QLatin1Char('A' + i % 4))))
                     .arg(i * 1.5)
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i % 3);
        return s;
    }

    void SetUp() override
    {
        BaseDeDatos::SetUp();
        CreaBase(QStringLiteral("PRUEBA"), ado::EmbeddedKind::Main, Fixture());
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gEsAdmin = true;
        AbreConexion(*gConexion, QStringLiteral("PRUEBA"), true, true, QStringLiteral("clave"));
    }

    void TearDown() override
    {
        script->verify();
        script.reset();
        BaseDeDatos::TearDown();
    }

    // A table `nombre` (ID, T, N, F) of `filas` rows for the sorts: T ties by
    // case, accents and a trailing blank, with NULLs; N every 5 values with
    // NULLs; F over a year end with ties and NULLs.
    static void CreaTablaOrden(const QString &nombre, int filas)
    {
        QString s = QStringLiteral("CREATE TABLE %1 (ID int PRIMARY KEY, T varchar(20) COLLATE SQLSRV, N money, "
                                   "F datetime);\n")
                        .arg(nombre);
        const char *textos[] = {"casa", "Casa", "CASA ", "árbol", "arbol", "ñandú", "nube", "zeta", "Ábaco", "b"};
        const char *fechas[] = {"2023-11-30 10:00:00", "2023-12-15 09:00:00", "2024-01-02 08:00:00",
                                "2024-02-01 07:00:00", "2023-12-15 09:00:00"};
        for (int i = 1; i <= filas; ++i) {
            const QString t = i % 9 == 0 ? QStringLiteral("NULL")
                                         : QLatin1Char('\'') + QString::fromUtf8(textos[(i * 7) % 10]) + QLatin1Char('\'');
            const QString n = i % 6 == 0 ? QStringLiteral("NULL") : QString::number((i * 3) % 5 * 1.25);
            const QString f = i % 7 == 0 ? QStringLiteral("NULL")
                                         : QLatin1Char('\'') + QString::fromLatin1(fechas[(i * 3) % 5]) + QLatin1Char('\'');
            s += QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5);\n").arg(nombre).arg(i).arg(t, n, f);
        }
        gConexion->gCnn.Execute(s);
    }

    // The first column of every row of a query, as numbers.
    static std::vector<long> Ids(const QString &sql)
    {
        std::vector<long> out;
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        for (; !rs.Eof(); rs.MoveNext())
            out.push_back(long(rs.Fields(0L).Value().toLongLong()));
        return out;
    }

    std::unique_ptr<ui::Script> script = std::make_unique<ui::Script>();
};

// The page walk's reader on the main connection: every row of the
// statement, until the walk says it has enough.
inline bool LeeEnConexion(const QString &sentencia, const std::function<bool(const QVariantList &)> &fila)
{
    ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
    for (; !rs.Eof(); rs.MoveNext()) {
        QVariantList valores;
        for (long i = 0; i < rs.Fields().Count(); ++i)
            valores << rs.Fields(i).Value();
        if (!fila(valores))
            break;
    }
    return true;
}
