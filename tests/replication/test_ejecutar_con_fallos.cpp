// The script runner with the link to the database broken at each of its
// statements in turn: the broken batch runs again once the connection is
// back, so the script ends whole; what cannot run again is reported.
#include "tests/replication/EntornoScript.h"

#include "platform/ado/FaultInjection.h"
#include "tests/support/Respondedor.h"

#include <iostream>

namespace {

class EjecutarConFallos : public EntornoScript {
protected:
    QString Fixture() const override { return QStringLiteral("CREATE TABLE T (n int, txt varchar(40));\n"); }

    QString Estado()
    {
        ado::fault::Reset();
        QString e;
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT n, txt FROM T ORDER BY n"));
        while (!rs.Eof()) {
            e += rs.Fields(0L).Value().toString() + QLatin1Char('=') + rs.Fields(1L).Value().toString() + QLatin1Char(';');
            rs.MoveNext();
        }
        e += Existe(QStringLiteral("V_T")) ? QStringLiteral("vista") : QStringLiteral("sin vista");
        return e;
    }
};

} // namespace

TEST_F(EjecutarConFallos, CadaLoteQuedaEnteroOSeInforma)
{
    const QString ruta = Script(QStringLiteral("fallos.sql"),
                                {"INSERT INTO T VALUES (1, 'uno')", "INSERT INTO T VALUES (2, 'dos')", "GO",
                                 "UPDATE T SET txt = 'UNO' WHERE n = 1", "GO", "CREATE VIEW V_T AS SELECT n FROM T",
                                 "GO"});
    const QString antes = Estado();
    int total = 0;
    {
        testenv::Respondedor r;
        ado::fault::Reset();
        Ejecutar(ruta, nullptr, QString(), false, false);
        total = ado::fault::ExecuteCalls();
        ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
    }
    const QString entero = Estado();
    ASSERT_EQ(entero, QStringLiteral("1=UNO;2=dos;vista"));
    // Once: the reconnection brings the link back. Three times: the batch
    // keeps failing after the reconnections and is written to the log.
    for (int veces : {1, 3})
    for (int n = 1; n <= total; ++n) {
        // The database as before.
        if (Existe(QStringLiteral("V_T")))
            gConexion->gCnn.Execute(QStringLiteral("DROP VIEW V_T"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        ASSERT_EQ(Estado(), antes);
        avisos.clear();
        testenv::Respondedor r;
        ado::fault::BreakLinkAtExecute(n, veces);
        Ejecutar(ruta, nullptr, QString(), false, false);
        const QString e = Estado();
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            std::cout << "script x" << veces << " | " << n << "/" << total << " | " << e.toStdString() << " | " << avisos.size()
                      << " avisos | " << r.Titulos().toStdString() << "\n";
        if (veces == 1)
            EXPECT_EQ(e, entero) << "N=" << n;
        else if (e != entero)
            EXPECT_FALSE(avisos.empty()) << "N=" << n << ": " << e.toStdString();
    }
}

// Line by line: each INSERT line and each gathered statement alone, with the
// link broken at each of them in turn.
TEST_F(EjecutarConFallos, PorLineaCadaSentenciaQuedaEnteraOSeInforma)
{
    const QString ruta = Script(QStringLiteral("lineas.sql"),
                                {"INSERT INTO T VALUES (1, 'uno')", "INSERT INTO T VALUES (2, 'dos')",
                                 "UPDATE T SET txt = 'UNO'", "WHERE n = 1", "GO", "CREATE VIEW V_T AS SELECT n FROM T"});
    const QString antes = Estado();
    int total = 0;
    {
        testenv::Respondedor r;
        ado::fault::Reset();
        Ejecutar(ruta, nullptr, QString(), false, true);
        total = ado::fault::ExecuteCalls();
        ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
    }
    const QString entero = Estado();
    ASSERT_EQ(entero, QStringLiteral("1=UNO;2=dos;vista"));
    for (int veces : {1, 3})
    for (int n = 1; n <= total; ++n) {
        if (Existe(QStringLiteral("V_T")))
            gConexion->gCnn.Execute(QStringLiteral("DROP VIEW V_T"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        ASSERT_EQ(Estado(), antes);
        avisos.clear();
        testenv::Respondedor r;
        ado::fault::BreakLinkAtExecute(n, veces);
        Ejecutar(ruta, nullptr, QString(), false, true);
        const QString e = Estado();
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            std::cout << "lineas x" << veces << " | " << n << "/" << total << " | " << e.toStdString() << " | "
                      << avisos.size() << " avisos | " << r.Titulos().toStdString() << "\n";
        if (veces == 1)
            EXPECT_EQ(e, entero) << "N=" << n;
        else if (e != entero)
            EXPECT_FALSE(avisos.empty() && r.cajas.empty()) << "N=" << n << ": " << e.toStdString();
    }
}
