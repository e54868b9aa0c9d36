// The script runner with the link to the database broken at each of its
// statements in turn: the broken batch runs again once the connection is
// back, so the script ends whole; what cannot run again is reported. The
// same with SQLite's own calls failing (each prepare, row step and COMMIT,
// the kinds in turn): the script ends whole or what is not is reported.
#include "tests/replication/EntornoScript.h"

#include "platform/ado/FaultInjection.h"
#include "tests/support/Respondedor.h"

#include <QRegularExpression>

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

    // Runs the script once whole, then again from an empty table with the
    // link broken at each of its statements in turn, once (the reconnection
    // brings it back: the script ends whole) and three times (the statement
    // keeps failing: what is not whole is reported, in the log or, when
    // `cajaInforma`, in a box).
    void CadaRupturaQuedaEnteraOSeInforma(const QString &ruta, bool porLinea, const char *etiqueta, bool cajaInforma)
    {
        using ado::fault::Call;
        using ado::fault::Kind;
        const Call llamadas[] = {Call::Prepare, Call::Step, Call::Commit};
        int cuantas[3] = {};
        const QString antes = Estado();
        int total = 0;
        {
            testenv::Respondedor r;
            ado::fault::Reset();
            Ejecutar(ruta, nullptr, QString(), false, porLinea);
            total = ado::fault::ExecuteCalls();
            for (int i = 0; i < 3; ++i)
                cuantas[i] = ado::fault::Calls(llamadas[i]);
            ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
        }
        const QString entero = Estado();
        ASSERT_EQ(entero, QStringLiteral("1=UNO;2=dos;vista"));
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
                Ejecutar(ruta, nullptr, QString(), false, porLinea);
                const QString e = Estado();
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                    std::cout << etiqueta << " x" << veces << " | " << n << "/" << total << " | " << e.toStdString()
                              << " | " << avisos.size() << " avisos | " << r.Titulos().toStdString() << "\n";
                if (veces == 1) {
                    EXPECT_EQ(e, entero) << "N=" << n;
                } else if (e != entero) {
                    EXPECT_FALSE(avisos.empty() && (!cajaInforma || r.cajas.empty()))
                        << "N=" << n << ": " << e.toStdString();
                }
            }
        int puntos = 0, sostenidos = 0;
        const Kind kinds[] = {Kind::IoErr, Kind::Busy, Kind::Full, Kind::Corrupt};
        for (int c = 0; c < 3; ++c)
            for (int n = 1; n <= cuantas[c]; ++n) {
                const Kind k = kinds[(n + c) % 4];
                if (Existe(QStringLiteral("V_T")))
                    gConexion->gCnn.Execute(QStringLiteral("DROP VIEW V_T"));
                gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
                ASSERT_EQ(Estado(), antes);
                avisos.clear();
                testenv::Respondedor r;
                ado::fault::FailAt(llamadas[c], n, k);
                Ejecutar(ruta, nullptr, QString(), false, porLinea);
                const QString e = Estado();
                const bool informado = !avisos.empty() || (cajaInforma && !r.cajas.empty());
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                    std::cout << etiqueta << " " << ado::fault::Name(llamadas[c]) << " " << ado::fault::Name(k) << " | "
                              << n << "/" << cuantas[c] << " | " << e.toStdString() << " | " << avisos.size()
                              << " avisos | " << r.Titulos().toStdString() << "\n";
                EXPECT_TRUE(e == entero || informado)
                    << ado::fault::Name(llamadas[c]) << " " << ado::fault::Name(k) << " N=" << n << ": "
                    << e.toStdString() << " without a word";
                ++puntos;
                sostenidos += e == entero || informado ? 1 : 0;
            }
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            std::cout << etiqueta << ": " << puntos << " puntos de SQLite, " << sostenidos << " sostenidos\n";
    }
};

} // namespace

TEST_F(EjecutarConFallos, CadaLoteQuedaEnteroOSeInforma)
{
    const QString ruta = Script(QStringLiteral("fallos.sql"),
                                {"INSERT INTO T VALUES (1, 'uno')", "INSERT INTO T VALUES (2, 'dos')", "GO",
                                 "UPDATE T SET txt = 'UNO' WHERE n = 1", "GO", "CREATE VIEW V_T AS SELECT n FROM T",
                                 "GO"});
    CadaRupturaQuedaEnteraOSeInforma(ruta, false, "script", false);
}

// Line by line: each INSERT line and each gathered statement alone, with the
// link broken at each of them in turn.
TEST_F(EjecutarConFallos, PorLineaCadaSentenciaQuedaEnteraOSeInforma)
{
    const QString ruta = Script(QStringLiteral("lineas.sql"),
                                {"INSERT INTO T VALUES (1, 'uno')", "INSERT INTO T VALUES (2, 'dos')",
                                 "UPDATE T SET txt = 'UNO'", "WHERE n = 1", "GO", "CREATE VIEW V_T AS SELECT n FROM T"});
    CadaRupturaQuedaEnteraOSeInforma(ruta, true, "lineas", true);
}

// Every COMMIT failing from the second on (a full disk, an I/O error): the
// group that cannot be stored again either ends the run as a failed batch
// does, in the log with the first statement it lost and the box at the
// end. What is stored is what the log says: every row before that one.
TEST_F(EjecutarConFallos, UnGrupoQueNoSePuedeGuardarTerminaLaEjecucionYSeInforma)
{
    using ado::fault::Kind;
    QStringList lineas;
    constexpr int kFilas = 10000;
    for (int i = 1; i <= kFilas; ++i) {
        // A read halfway ends the first group however fast the rows run
        // (a group is otherwise committed when it is old enough): there is
        // always a second COMMIT to fail.
        if (i == kFilas / 2)
            lineas << QStringLiteral("SELECT COUNT(*) FROM T") << QStringLiteral("GO");
        lineas << QStringLiteral("INSERT INTO T VALUES (%1, 'fila')").arg(i) << QStringLiteral("GO");
    }
    const QString ruta = Script(QStringLiteral("filas.sql"), lineas);
    for (const bool porLinea : {false, true})
        for (const Kind k : {Kind::Full, Kind::IoErr}) {
            SCOPED_TRACE(testing::Message() << (porLinea ? "by line " : "by batch ") << ado::fault::Name(k));
            ado::fault::Reset();
            gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
            QFile::remove(RutaLog());
            avisos.clear();
            testenv::Respondedor r;
            ado::fault::FailAt(ado::fault::Call::Commit, 2, k, true);
            Ejecutar(ruta, nullptr, QString(), false, porLinea);
            ado::fault::Reset();
            const QString log = Log();
            static const QRegularExpression primera(
                QStringLiteral("No se guard(?:aron las \\d+ sentencias confirmadas juntas desde|ó la sentencia) "
                               "\"INSERT INTO T VALUES \\((\\d+),"));
            const QRegularExpressionMatch m = primera.match(log);
            ASSERT_TRUE(m.hasMatch()) << log.left(600).toStdString();
            const int perdida = m.captured(1).toInt();
            EXPECT_GT(perdida, 1);
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << log.toStdString() << "\n";
            EXPECT_EQ(Cuenta(QStringLiteral("T")), perdida - 1);
            EXPECT_EQ(Cuenta(QStringLiteral("T WHERE n >= %1").arg(perdida)), 0);
            EXPECT_EQ(Valor(QStringLiteral("SELECT MAX(n) FROM T")).toInt(), perdida - 1);
            ASSERT_FALSE(avisos.empty());
            EXPECT_TRUE(avisos.back().mensaje.contains(QStringLiteral("Se detectaron errores"))) << avisos.back().mensaje.toStdString();
        }
}

// Two long batches of rows, run in parts in the group, a read between
// them (which commits the first group): a COMMIT of the second that fails
// once has every row of that group run again once, in its order; one that
// keeps failing ends the run as a lost group does, with the rows of the
// first batch stored and none of the second.
TEST_F(EjecutarConFallos, UnLoteLargoEnPartesSeRepiteEnteroOSeInforma)
{
    using ado::fault::Kind;
    constexpr int kFilas = 32000;  // some 1.2 million characters a batch: many parts
    QStringList lineas;
    for (int i = 1; i <= 2 * kFilas; ++i) {
        if (i == kFilas + 1)
            lineas << QStringLiteral("GO") << QStringLiteral("SELECT COUNT(*) FROM T") << QStringLiteral("GO");
        lineas << QStringLiteral("INSERT INTO T VALUES (%1, 'fila')").arg(i);
    }
    const QString ruta = Script(QStringLiteral("lote.sql"), lineas);
    for (const bool siempre : {false, true}) {
        SCOPED_TRACE(siempre ? "every COMMIT from the second on" : "the second COMMIT once");
        ado::fault::Reset();
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        QFile::remove(RutaLog());
        avisos.clear();
        testenv::Respondedor r;
        ado::fault::FailAt(ado::fault::Call::Commit, 2, Kind::IoErr, siempre);
        Ejecutar(ruta, nullptr, QString(), false, false);
        const int commits = ado::fault::Calls(ado::fault::Call::Commit);
        ado::fault::Reset();
        EXPECT_GE(commits, 2);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT n) FROM T")).toLongLong(), Cuenta(QStringLiteral("T")));
        const QString log = Log();
        if (!siempre) {
            EXPECT_EQ(Cuenta(QStringLiteral("T")), 2 * kFilas);
            EXPECT_TRUE(log.isEmpty()) << log.left(600).toStdString();
            continue;
        }
        EXPECT_TRUE(log.contains(QStringLiteral("No se guardaron las %1 sentencias confirmadas juntas desde \"INSERT "
                                                "INTO T VALUES (%2,")
                                     .arg(kFilas)
                                     .arg(kFilas + 1)))
            << log.left(600).toStdString();
        EXPECT_EQ(Cuenta(QStringLiteral("T")), kFilas);
        EXPECT_EQ(Valor(QStringLiteral("SELECT MAX(n) FROM T")).toInt(), kFilas);
        ASSERT_FALSE(avisos.empty());
        EXPECT_TRUE(avisos.back().mensaje.contains(QStringLiteral("Se detectaron errores")));
    }
}
