// The script runner on scripts of many statements: failures in the middle
// leave the rows, the log and the messages they always left; a script's own
// transactions keep their meaning; a long run shows its progress, lets
// other connections see what it wrote whenever it hands over control, and
// can be stopped.
#include "tests/replication/EntornoScript.h"

#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/run/SqliteEngine.h"
#include "platform/vb/Constants.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

class EjecutarLargo : public EntornoScript {
protected:
    QString Fixture() const override
    {
        return QStringLiteral("CREATE TABLE T (n int PRIMARY KEY, txt varchar(10) NOT NULL);\n");
    }

    // n=txt of the rows other than the plain ones ("f" + n), and the count.
    QString Filas(DB_Dll &db)
    {
        QString e;
        ado::Recordset rs = db.gCnn.Execute(QStringLiteral("SELECT n, txt FROM T ORDER BY n"));
        long total = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            ++total;
            const QString n = rs.Fields(0L).Value().toString(), txt = rs.Fields(1L).Value().toString();
            if (txt != QLatin1Char('f') + n)
                e += n + QLatin1Char('=') + txt + QLatin1Char(';');
        }
        return e + QStringLiteral("total ") + QString::number(total);
    }
    QString Filas() { return Filas(*gConexion); }

    // 300 single INSERTs, with failures of every kind among them.
    static QStringList ConFallos(bool lotes)
    {
        QStringList l;
        for (int i = 1; i <= 300; ++i) {
            l << QStringLiteral("INSERT INTO T VALUES (%1, 'f%1')").arg(i);
            if (lotes)
                l << QStringLiteral("GO");
            if (i % 50 != 0)
                continue;
            if (i == 100)
                l << QStringLiteral("INSERT INTO T VALUES (50, 'dup')");          // key taken
            if (i == 150)
                l << QStringLiteral("INSERT INTO T VALUES (1001, 'a')")
                  << QStringLiteral("INSERT INTO T VALUES (1002, NULL)")  // no value
                  << QStringLiteral("INSERT INTO T VALUES (1003, 'c')");
            if (i == 200)
                l << QStringLiteral("INSERT INTO T VALUES (2001, 'x')")
                  << QStringLiteral("INSERT INTO T (n, nocolumna) VALUES (2002, 'y')")  // no such column
                  << QStringLiteral("INSERT INTO T VALUES (2003, 'z')");
            if (i == 250)
                l << QStringLiteral("INSERT INTO NOEXISTE VALUES (1)")                 // no such table
                  << QStringLiteral("UPDATE T SET txt = 'upd' WHERE n = 10");
            if (lotes && i != 50 && i != 300)
                l << QStringLiteral("GO");
        }
        return l;
    }
};

// What the runner hands the notice: the progress lines, and a stop.
class CartelFalso : public CartelScript {
public:
    explicit CartelFalso(std::function<bool(const QString &)> f) : f_(std::move(f)) {}
    bool Muestra(const QString &estado, const QString &lugar) override
    {
        return f_(lugar.isEmpty() ? estado : estado + QStringLiteral(" | ") + lugar);
    }

private:
    std::function<bool(const QString &)> f_;
};

} // namespace

TEST_F(EjecutarLargo, FallosEnMedioPorLotes)
{
    ui::Script s;
    s.expectOpenDocument(QStringLiteral("Script953.TXT"));
    Ejecutar(Script(QStringLiteral("largo.sql"), ConFallos(true)), nullptr, QString(), false, false);
    // The duplicate and the too long text end only their statement; the
    // missing column ends its batch; the missing table is retried, never
    // logged, and its batch's UPDATE never runs.
    EXPECT_EQ(Filas().toStdString(), std::string("1001=a;1003=c;2001=x;total 303"));
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("  Error ")), 3) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("  Error 2627 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("  Error 515 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("  Error 207 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("INSERT INTO T VALUES (50, 'dup')\r\n\r\n*")));
    EXPECT_FALSE(log.contains(QStringLiteral("NOEXISTE")));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].mensaje, QStringLiteral("Se detectaron errores, consulte el archivo ") + RutaLog());
}

TEST_F(EjecutarLargo, FallosEnMedioPorLinea)
{
    ui::Script s;
    // Every INSERT line runs alone: each failure is its own box.
    for (int i = 0; i < 4; ++i)
        s.expectMsgBox(vb::vbYes, QStringLiteral("Ocurrio el siguiente error "), vb::vbYesNo);
    Ejecutar(Script(QStringLiteral("largo.sql"), ConFallos(false)), nullptr, QString(), false, true);
    const auto cajas = s.msgBoxes();
    ASSERT_EQ(cajas.size(), 4u);
    int k = 0;
    for (const char *error : {"PRIMARY KEY", "NULL", "nocolumna", "NOEXISTE"})
        EXPECT_TRUE(cajas[std::size_t(k++)].prompt.contains(QLatin1String(error), Qt::CaseInsensitive))
            << cajas[std::size_t(k - 1)].prompt.toStdString();
    EXPECT_EQ(Filas().toStdString(), std::string("10=upd;1001=a;1003=c;2001=x;2003=z;total 304"));
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(avisos.empty());
}

// BEGIN, COMMIT and ROLLBACK of the script's own, within a batch and across
// batches, mean what they always meant.
TEST_F(EjecutarLargo, TransaccionesDelScript)
{
    ui::Script s;
    QStringList l;
    for (int i = 1; i <= 50; ++i)
        l << QStringLiteral("INSERT INTO T VALUES (%1, 'f%1')").arg(i) << QStringLiteral("GO");
    l << "BEGIN TRANSACTION" << "INSERT INTO T VALUES (101, 'deshecho')" << "ROLLBACK TRANSACTION" << "GO"
      << "BEGIN TRAN" << "GO" << "INSERT INTO T VALUES (102, 'hecho')" << "GO"
      << "INSERT INTO T VALUES (103, 'hecho')" << "GO" << "COMMIT TRAN" << "GO"
      << "BEGIN TRAN" << "INSERT INTO T VALUES (104, 'deshecho')" << "GO"
      << "INSERT INTO T SELECT 105, 'cuenta' + CAST(@@TRANCOUNT AS varchar(2))" << "GO" << "ROLLBACK" << "GO"
      << "INSERT INTO T SELECT 106, 'cuenta' + CAST(@@TRANCOUNT AS varchar(2))" << "GO";
    Ejecutar(Script(QStringLiteral("tran.sql"), l), nullptr, QString(), false, false);
    EXPECT_EQ(Filas().toStdString(), std::string("102=hecho;103=hecho;106=cuenta0;total 53"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    EXPECT_TRUE(avisos.empty());
}

// Whenever the run hands over control (the notice, the window's loop),
// another connection sees every row it wrote; the notice's stop ends the
// run there: what ran stays, nothing more runs, nothing is reported.
TEST_F(EjecutarLargo, AvanceVisibleYDetencion)
{
    for (bool porLinea : {false, true}) {
        SCOPED_TRACE(porLinea ? "por linea" : "por lotes");
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        ui::Script s;
        DB_Dll otra;
        AbreConexion(otra, QStringLiteral("PRUEBA"), false, false);
        QStringList lineas;
        int vistas = 0;
        QString diferencia;
        EstableceCartelScript([&](const QString &) {
            return std::make_unique<CartelFalso>([&](const QString &linea) {
                lineas << linea;
                const QString propia = Filas(), ajena = Filas(otra);
                if (propia != ajena && diferencia.isEmpty())
                    diferencia = propia + QStringLiteral(" / ") + ajena;
                ++vistas;
                return Cuenta(QStringLiteral("T")) >= 500;
            });
        });
        QStringList l;
        for (int i = 1; i <= 20000; ++i)
            l << QStringLiteral("INSERT INTO T VALUES (%1, 'f%1')").arg(i) << QStringLiteral("GO");
        l << QStringLiteral("UPDATE T SET txt = 'fin'") << QStringLiteral("WHERE n = 1");
        Ejecutar(Script(QStringLiteral("detener.sql"), l), nullptr, QString(), false, porLinea);
        EstableceCartelScript({});
        EXPECT_TRUE(diferencia.isEmpty()) << diferencia.toStdString();
        EXPECT_GE(vistas, 2);
        // Where the run was: the line read, or the batch run.
        const QRegularExpression donde(porLinea ? QStringLiteral("^Analizando Script 0 \\| Línea \\d+ de 40002$")
                                                : QStringLiteral("^Ciclo: 1\\(\\d+ de 20000\\)$"));
        EXPECT_TRUE(lineas.last().contains(donde)) << lineas.last().toStdString();
        // Stopped before the end: what ran is there, for every connection.
        const long long escritas = Valor(otra, QStringLiteral("SELECT COUNT(*) FROM T")).toLongLong();
        EXPECT_GE(escritas, 500);
        EXPECT_LT(escritas, 20000);
        EXPECT_EQ(Valor(otra, QStringLiteral("SELECT MAX(n) FROM T")).toLongLong(), escritas);
        EXPECT_EQ(Cuenta(QStringLiteral("T")), escritas);
        EXPECT_EQ(Valor(QStringLiteral("SELECT txt FROM T WHERE n = 1")).toString(), QStringLiteral("f1"));
        EXPECT_TRUE(Log().isEmpty());
        EXPECT_TRUE(avisos.empty());
        EXPECT_TRUE(s.msgBoxes().empty());
    }
}

// The notice's first text is the state at the moment it is shown: the
// batch the line was read for (a GO has already begun the next one), the
// line the line mode reads.
TEST_F(EjecutarLargo, PrimerAvisoConElEstadoDeSuMomento)
{
    const struct {
        bool porLinea;
        const char *primero;
    } casos[] = {
        {false, "Analizando Script 0 | Línea 1 de 4"},
        {true, "Analizando Script 0 | Línea 2 de 4"},
    };
    for (const auto &c : casos) {
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        ui::Script s;
        QStringList vistos;
        EstableceCartelScript([&](const QString &) {
            return std::make_unique<CartelFalso>([&](const QString &linea) {
                vistos << linea;
                return false;
            });
        });
        Ejecutar(Script(QStringLiteral("aviso.sql"), {"GO", "INSERT INTO T VALUES (1, 'a')", "GO", "SELECT 1"}),
                 nullptr, QString(), false, c.porLinea);
        EstableceCartelScript({});
        ASSERT_FALSE(vistos.isEmpty());
        EXPECT_EQ(vistos.first(), QString::fromUtf8(c.primero)) << c.porLinea;
    }
}

// The last commit of a run that another connection's read keeps from the
// file past the time-out is told at the end of the run, not taken for done;
// the rows are committed once the file is free.
TEST_F(EjecutarLargo, UltimoCommitFallidoSeInforma)
{
    // Another program in the middle of a read (the program's own
    // transactions take the write lock: this one is another's).
    sqlite3 *otra = nullptr;
    ASSERT_EQ(sqlite3_open(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"))
                               .toUtf8()
                               .constData(),
                           &otra),
              SQLITE_OK);
    auto cuentaOtra = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(otra, "SELECT COUNT(*) FROM T", -1, &st, nullptr);
        const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    gConexion->gCnn.SetCommandTimeout(1);
    sqlite3_exec(otra, "BEGIN", nullptr, nullptr, nullptr);
    EXPECT_EQ(cuentaOtra(), 0);
    ui::Script s;
    s.expectMsgBox(vb::vbIgnore);
    Ejecutar(Script(QStringLiteral("bloqueado.sql"),
                    {QStringLiteral("INSERT INTO T VALUES (1, 'f1')"), QStringLiteral("GO"),
                     QStringLiteral("INSERT INTO T VALUES (2, 'f2')")}),
             nullptr, QString(), false, false);
    ASSERT_EQ(s.msgBoxes().size(), 1u) << "the failed commit was not told";
    EXPECT_TRUE(s.msgBoxes()[0].prompt.contains(QStringLiteral("Lock request time out period exceeded")))
        << s.msgBoxes()[0].prompt.toStdString();
    sqlite3_exec(otra, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(Filas(), QStringLiteral("total 2"));
    EXPECT_EQ(cuentaOtra(), 2);
    sqlite3_close(otra);
}

// A read that lasts inside a script, while another program reads and saves
// on the same file every 50 ms: from the first batch's end every read of
// the other program sees that batch's row, and every save of its own
// (a transaction that reads, then writes another table) goes through.
TEST_F(EjecutarLargo, UnaLecturaLargaNoRetieneElBloqueo)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE OTRA (n int PRIMARY KEY)"));
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 6000000) "
        "SELECT X FROM C"));
    struct Vista {
        qint64 ms;
        bool fila;
    };
    std::vector<Vista> vistas;
    QStringList rechazos;
    std::mutex m;
    std::atomic<bool> fin{false};
    QElapsedTimer reloj;
    reloj.start();
    ado::SqliteEngine otra;
    ado::OpenParams p;
    p.database = QStringLiteral("PRUEBA");
    p.filePath = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    p.dataDir = home.file(QStringLiteral("data"));
    p.commandTimeout = 10;
    otra.open(p);
    std::thread programa([&] {
        long n = 0;
        for (int k = 1; !fin; ++k) {
            const qint64 ms = reloj.elapsed();
            try {
                const bool fila = otra.execute(QStringLiteral("SELECT COUNT(*) FROM T WHERE n = 1"), &n)
                                      .rows.at(0).at(0).toInt() == 1;
                std::lock_guard<std::mutex> g(m);
                vistas.push_back({ms, fila});
            } catch (const ado::EngineFailure &f) {
                std::lock_guard<std::mutex> g(m);
                rechazos << QStringLiteral("lectura: ") + f.errors().front().description;
            }
            try {
                otra.execute(QStringLiteral("BEGIN TRANSACTION"), &n);
                otra.execute(QStringLiteral("SELECT COUNT(*) FROM OTRA"), &n);
                otra.execute(QStringLiteral("INSERT INTO OTRA VALUES (%1)").arg(k), &n);
                otra.execute(QStringLiteral("COMMIT TRANSACTION"), &n);
            } catch (const ado::EngineFailure &f) {
                if (otra.transactionLevel() > 0)
                    otra.rollbackTrans();
                std::lock_guard<std::mutex> g(m);
                rechazos << QStringLiteral("grabacion: ") + f.errors().front().description;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    ui::Script s;
    Ejecutar(Script(QStringLiteral("lectura.sql"),
                    {QStringLiteral("INSERT INTO T VALUES (1, 'f1')"), QStringLiteral("GO"),
                     QStringLiteral("SELECT COUNT(*) FROM V_LENTA"), QStringLiteral("GO"),
                     QStringLiteral("INSERT INTO T VALUES (2, 'f2')"), QStringLiteral("GO")}),
             nullptr, QString(), false, false);
    const qint64 corrida = reloj.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fin = true;
    programa.join();
    // The read lasted: the first batch had long ended.
    ASSERT_GE(corrida, 700) << "the read was too short to show anything";
    EXPECT_TRUE(rechazos.isEmpty()) << rechazos.join(QLatin1Char('\n')).toStdString();
    int despues = 0;
    for (const Vista &v : vistas)
        if (v.ms >= 300) {
            ++despues;
            EXPECT_TRUE(v.fila) << "a read at " << v.ms << " ms of a run of " << corrida << " ms";
        }
    EXPECT_GE(despues, 1);
    EXPECT_EQ(Filas(), QStringLiteral("total 2"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

// A script whose transactions read and then write, run while another
// program saves on the same file: each waits its turn, none is refused.
TEST_F(EjecutarLargo, TransaccionesQueLeenYEscribenEsperanSuTurno)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE OTRA (n int PRIMARY KEY, v int)"));
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO OTRA VALUES (1, 0)"));
    ado::SqliteEngine otra;
    ado::OpenParams p;
    p.database = QStringLiteral("PRUEBA");
    p.filePath = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    p.dataDir = home.file(QStringLiteral("data"));
    p.commandTimeout = 30;
    otra.open(p);
    QStringList rechazos;
    std::atomic<bool> fin{false};
    std::thread programa([&] {
        long n = 0;
        while (!fin) {
            try {
                otra.execute(QStringLiteral("BEGIN TRANSACTION"), &n);
                const int v = otra.execute(QStringLiteral("SELECT v FROM OTRA WHERE n = 1"), &n).rows.at(0).at(0).toInt();
                otra.execute(QStringLiteral("UPDATE OTRA SET v = %1 WHERE n = 1").arg(v + 1), &n);
                otra.execute(QStringLiteral("COMMIT TRANSACTION"), &n);
            } catch (const ado::EngineFailure &f) {
                if (otra.transactionLevel() > 0)
                    otra.rollbackTrans();
                rechazos << f.errors().front().description;
            }
        }
    });
    QStringList l;
    for (int i = 1; i <= 60; ++i)
        l << QStringLiteral("BEGIN TRAN") << QStringLiteral("SELECT COUNT(*) FROM T")
          << QStringLiteral("INSERT INTO T VALUES (%1, 'f%1')").arg(i) << QStringLiteral("COMMIT TRAN")
          << QStringLiteral("GO");
    ui::Script s;
    Ejecutar(Script(QStringLiteral("turnos.sql"), l), nullptr, QString(), false, false);
    fin = true;
    programa.join();
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    EXPECT_TRUE(avisos.empty());
    EXPECT_TRUE(rechazos.isEmpty()) << rechazos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Filas(), QStringLiteral("total 60"));
    EXPECT_GT(Valor(QStringLiteral("SELECT v FROM OTRA WHERE n = 1")).toLongLong(), 0);
}


namespace {

// Batches longer than the runner's parts: their statements cross the cut
// points wherever they fall.
class EjecutarEnPartes : public EntornoScript {
protected:
    QString Fixture() const override
    {
        return QStringLiteral("CREATE TABLE T (n int PRIMARY KEY, txt varchar(200) NOT NULL);\n");
    }

    // The text row n is written with: a literal with ";", one over two
    // lines, comments of both kinds before the statement, two statements on
    // one line.
    static QString Texto(int n)
    {
        switch (n % 5) {
        case 0: return QStringLiteral("f;%1").arg(n);
        case 1: return QStringLiteral("uno\r\ny dos;%1").arg(n);
        case 4: return QStringLiteral("a'b;%1").arg(n);
        default: return QStringLiteral("f%1").arg(n);
        }
    }
    static QStringList Filas(int desde, int hasta)
    {
        QStringList l;
        for (int n = desde; n <= hasta; ++n) {
            const QString v = QString(Texto(n)).replace(QLatin1Char('\''), QStringLiteral("''"));
            switch (n % 5) {
            case 2: l << QStringLiteral("-- fila %1; GO").arg(n); break;
            case 3: l << QStringLiteral("/* fila %1;").arg(n) << QStringLiteral("   de dos lineas */"); break;
            default: break;
            }
            if (n % 5 == 4 && n < hasta) {
                ++n;
                l << QStringLiteral("INSERT INTO T VALUES (%1, '%2'); INSERT INTO T (n, txt) VALUES (%3, N'%4')")
                         .arg(n - 1)
                         .arg(v)
                         .arg(n)
                         .arg(Texto(n));
                continue;
            }
            l << QStringLiteral("INSERT INTO T (n, txt) VALUES (%1, '%2')").arg(n).arg(v);
        }
        return l;
    }
    // Rows whose text is not the one written, and the count.
    QString Revisa()
    {
        QString e;
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT n, txt FROM T ORDER BY n"));
        long total = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            ++total;
            const int n = rs.Fields(0L).Value().toInt();
            if (n > 0 && rs.Fields(1L).Value().toString() != Texto(n))
                e += QString::number(n) + QLatin1Char(';');
        }
        return e + QStringLiteral("total ") + QString::number(total);
    }
    static constexpr int kFilas = 24000;  // some 1.3 million characters: several parts
};

} // namespace

// One batch of rows alone, with or without the script's transaction around
// it: every row stored as written, wherever the parts were cut.
TEST_F(EjecutarEnPartes, LoteDeFilasCruzaLosCortes)
{
    const QStringList filas = Filas(1, kFilas);
    // The batch is one of rows alone, so it is run in parts.
    const QString lote = filas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    ASSERT_GT(lote.size(), 1 << 20);
    EXPECT_EQ(ado::SqlServerDialect::plainRowsCut(lote, true), lote.size());
    for (const bool transaccion : {false, true}) {
        SCOPED_TRACE(transaccion);
        ui::Script s;
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        QStringList l;
        if (transaccion)
            l << QStringLiteral("BEGIN TRANSACTION");
        l << filas;
        if (transaccion)
            l << QStringLiteral("COMMIT TRANSACTION") << QStringLiteral("GO")
              << QStringLiteral("INSERT INTO T SELECT -1, 'cuenta' + CAST(@@TRANCOUNT AS varchar(2))");
        Ejecutar(Script(QStringLiteral("filas.sql"), l), nullptr, QString(), false, false);
        EXPECT_EQ(Revisa().toStdString(), std::string("total ") + std::to_string(kFilas + (transaccion ? 1 : 0)));
        if (transaccion)
            EXPECT_EQ(Cuenta("T WHERE n = -1 AND txt = 'cuenta0'"), 1);
        EXPECT_TRUE(Log().isEmpty()) << Log().left(400).toStdString();
        EXPECT_TRUE(avisos.empty());
    }
}

// Errors in a batch run in parts: one that ends only its statement lets
// the rest run and the batch is logged once, whole; one that ends the batch
// leaves every later part unrun; a missing table is retried in the next
// pass, each row stored once.
TEST_F(EjecutarEnPartes, ErroresDeUnLoteEnPartes)
{
    {
        ui::Script s;
        s.expectOpenDocument(QStringLiteral("Script953.TXT"));
        QStringList l = Filas(1, kFilas);
        l.insert(10, QStringLiteral("INSERT INTO T VALUES (5, 'repetida')"));
        Ejecutar(Script(QStringLiteral("dup.sql"), l), nullptr, QString(), false, false);
        EXPECT_EQ(Revisa().toStdString(), std::string("total ") + std::to_string(kFilas));
        const QString log = Log();
        EXPECT_EQ(log.count(QStringLiteral("  Error ")), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("  Error 2627 ")));
        // the batch as it ran, from its first row to its last
        EXPECT_TRUE(log.contains(QStringLiteral("*\r\nINSERT INTO T (n, txt) VALUES (1, 'uno\r\ny dos;1')\r\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("VALUES (%1, N'%2')\r\n\r\n*").arg(kFilas).arg(Texto(kFilas))))
            << log.right(300).toStdString();
        QFile::remove(RutaLog());
        avisos.clear();
    }
    {
        ui::Script s;
        s.expectOpenDocument(QStringLiteral("Script953.TXT"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        QStringList l = Filas(1, kFilas);
        l.insert(l.size() / 2, QStringLiteral("INSERT INTO T (n, nocolumna) VALUES (0, 'y')"));
        Ejecutar(Script(QStringLiteral("columna.sql"), l), nullptr, QString(), false, false);
        EXPECT_GT(Cuenta("T"), 1000);
        EXPECT_LT(Cuenta("T"), kFilas * 2 / 3);
        EXPECT_EQ(Cuenta(QStringLiteral("T WHERE n = %1").arg(kFilas)), 0);
        EXPECT_TRUE(Log().contains(QStringLiteral("  Error 207 ")));
        QFile::remove(RutaLog());
        avisos.clear();
    }
    {
        ui::Script s;
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        QStringList l = Filas(1, kFilas).replaceInStrings(QStringLiteral("INTO T "), QStringLiteral("INTO T2 "));
        l << QStringLiteral("GO") << QStringLiteral("INSERT INTO T SELECT n, txt FROM T2") << QStringLiteral("GO")
          << QStringLiteral("CREATE TABLE T2 (n int PRIMARY KEY, txt varchar(200) NOT NULL)");
        Ejecutar(Script(QStringLiteral("despues.sql"), l), nullptr, QString(), false, false);
        EXPECT_EQ(Cuenta("T2"), kFilas);
        EXPECT_EQ(Revisa().toStdString(), std::string("total ") + std::to_string(kFilas));
        EXPECT_TRUE(Log().isEmpty()) << Log().left(400).toStdString();
    }
}

// Where a batch of rows may be cut: after a statement that ends its line,
// never inside a literal or a comment; a batch with anything else (a
// procedure, whose body runs to the batch's end, variables, blocks,
// labels) is not one of rows alone and runs whole.
TEST(PartesDeLote, CortesDeUnLoteDeFilas)
{
    // hasta: the cut is right after it (empty: at the text's end; nullptr:
    // not a batch of rows alone).
    const struct {
        const char *texto;
        bool whole;
        const char *hasta;
    } casos[] = {
        {"INSERT INTO T VALUES (1, 'a;b')\r\nINSERT INTO T VALUES (2, 'c')\r\n", true, ""},
        {"INSERT INTO T VALUES (1, 'a;b')\r\nINSERT INTO T VALUES (2, 'c')\r\n", false, "'a;b')\r\n"},
        {"INSERT INTO T VALUES (1, 'a\r\nb'); INSERT INTO T VALUES (2, 'c')\r\nINSERT INTO T VALUES (3, 'd", false,
         "'c')\r\n"},
        {"INSERT INTO T VALUES (1, 'a') -- uno\r\n/* dos\r\n */ INSERT INTO T VALUES (2, 'b')\r\n/* sin cerrar", false,
         "'b')\r\n"},
        {"INSERT INTO T VALUES (1, 'a')\r\nINSERT INTO T VALUES (2, 'b;\r\nc')\r\n", false, "'a')\r\n"},
        {"BEGIN TRANSACTION\r\nSET NOCOUNT ON\r\nINSERT INTO T VALUES (1, 'a')\r\nCOMMIT TRANSACTION\r\n", true, ""},
        {"BEGIN TRAN Carga\r\nINSERT INTO T VALUES (1, 'a')\r\nROLLBACK TRAN Carga;\r\n", true, ""},
        {"CREATE PROCEDURE Carga AS\r\nINSERT INTO T VALUES (1, 'a')\r\n", true, nullptr},
        {"INSERT INTO T VALUES (1, 'a')\r\nDECLARE @n int\r\n", true, nullptr},
        {"INSERT INTO T VALUES (1, 'a')\r\nIF 1 = 1 INSERT INTO T VALUES (2, 'b')\r\n", true, nullptr},
        {"INSERT INTO T VALUES (1, 'a')\r\nBEGIN\r\nINSERT INTO T VALUES (2, 'b')\r\nEND\r\n", true, nullptr},
        {"otra:\r\nINSERT INTO T VALUES (1, 'a')\r\nGOTO otra\r\n", true, nullptr},
        {"INSERT INTO T SELECT 1, 'a'\r\n", true, nullptr},
        {"BEGIN TRAN\r\nUPDATE T SET txt = 'x'\r\n", true, nullptr},
    };
    for (const auto &c : casos) {
        const QString texto = QString::fromLatin1(c.texto);
        const qsizetype corte = !c.hasta ? -1
            : *c.hasta       ? texto.indexOf(QLatin1String(c.hasta)) + qsizetype(std::strlen(c.hasta))
                             : texto.size();
        EXPECT_EQ(ado::SqlServerDialect::plainRowsCut(texto, c.whole), corte) << c.texto;
    }
}
