// The text rules of the script runner: lines, separators, the guard's
// command test, placeholders and the log's name and blocks.
#include <QTemporaryDir>
#include "platform/util/Cp1252.h"
#include "replication/ScriptSql.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace scriptsql;
using M = data::DialectoSql::Motor;

TEST(ScriptSql, LineasConCualquierFinDeLinea)
{
    EXPECT_EQ(LeeLineas(QByteArray("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(LeeLineas(QByteArray("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(LeeLineas(QByteArray()).isEmpty());
    // Windows-1252, as the suite writes its scripts.
    EXPECT_EQ(LeeLineas(QByteArray("CAMPI\xD1" "A")), QStringList{QStringLiteral("CAMPIÑA")});
    // The UTF-8 mark read in that code page is taken off the first line.
    const QStringList l = LeeLineas(QByteArray("\xEF\xBB\xBF" "CREATE VIEW V  \r\n"));
    EXPECT_EQ(QuitaMarcaUtf8(l.at(0)), QStringLiteral("CREATE VIEW V"));
    EXPECT_EQ(QuitaMarcaUtf8(QStringLiteral("  SELECT 1")), QStringLiteral("  SELECT 1"));
    // A file that carries the mark is UTF-8: its letters are read as written,
    // and a mark where two such files were joined is taken off too.
    const QStringList u = LeeLineas(QByteArray("\xEF\xBB\xBF" "INSERT INTO T VALUES ('CAMPI\xC3\x91" "A')\r\n"
                                               "\xEF\xBB\xBF" "GO\r\n"));
    ASSERT_EQ(u.size(), 2);
    EXPECT_EQ(QuitaMarcaUtf8(u.at(0)), QStringLiteral("INSERT INTO T VALUES ('CAMPIÑA')"));
    EXPECT_EQ(QuitaMarcaUtf8(u.at(1)), QStringLiteral("GO"));
    // Bytes that are no UTF-8 after the mark keep the suite's code page.
    EXPECT_EQ(QuitaMarcaUtf8(LeeLineas(QByteArray("\xEF\xBB\xBF" "CAMPI\xD1" "A")).at(0)), QStringLiteral("CAMPIÑA"));
    // Saved as UTF-8 without the mark: still read as written, not as two
    // Windows-1252 letters per accent; one byte that is no UTF-8 anywhere
    // makes the whole file Windows-1252.
    const struct {
        QByteArray bytes;
        QString linea;
    } sinMarca[] = {
        {QByteArray("INSERT INTO T VALUES ('A\xC3\xB1" "ejo \xE2\x82\xAC')"), QStringLiteral("INSERT INTO T VALUES ('Añejo €')")},
        {QByteArray("-- a\xC3\xB1o\r\nSELECT 'CAMPI\xD1" "A'"), QStringLiteral("SELECT 'CAMPIÑA'")},
        {QByteArray("SELECT 'Se\xF1or \x80'"), QStringLiteral("SELECT 'Señor €'")},
    };
    for (const auto &c : sinMarca)
        EXPECT_EQ(LeeLineas(c.bytes).last(), c.linea) << c.bytes.constData();
}

// The batch loop reads the lines as views of the file: they lose their
// marks as the lines themselves do.
TEST(ScriptSql, MarcaQuitadaDeLaVistaDeUnaLinea)
{
    const QString lineas[] = {QStringLiteral("\u00EF\u00BB\u00BF" "CREATE VIEW V  "), QStringLiteral("  \u00CF\u00BB\u00BF" "GO"),
                              QStringLiteral("\uFEFF" "GO"), QStringLiteral("  SELECT 1"), QStringLiteral(" \u00F1"),
                              QString()};
    for (const QString &l : lineas)
        EXPECT_EQ(QuitaMarcaUtf8(QStringView(l)).toString(), QuitaMarcaUtf8(l)) << l.toStdString();
    const TextoScript t = LeeTexto(QByteArray("a\r\nGO\rb\n"));
    ASSERT_EQ(t.lineas.size(), 3u);
    EXPECT_EQ(t.lineas[1], u"GO");
    EXPECT_TRUE(EsSeparadorLote(t.lineas[1]));
}

// The file read a few lines at a time gives the lines the whole text
// gives, across the reader's blocks too (a CR LF or a letter of UTF-8 cut
// by a block's end), and a line is read again from its position.
TEST(ScriptSql, LectorDaLasLineasDelTexto)
{
    const QByteArray largo(1 << 20, 'x');
    const QByteArray casos[] = {
        QByteArray(),
        QByteArray("a\r\nb\nc\rd"),
        QByteArray("a\r\n\r\nb\r\n"),
        QByteArray("a\r"),
        QByteArray("CAMPI\xD1" "A\r\nGO"),
        QByteArray("\xEF\xBB\xBF" "INSERT INTO T VALUES ('CAMPI\xC3\x91" "A')\r\nGO\r\n"),
        QByteArray("\xEF\xBB\xBF" "CAMPI\xD1" "A"),
        largo.left((1 << 20) - 1) + "\r\nb\r\n",
        largo.left((1 << 20) - 1) + "\xC3\x91\r\nb",
        largo.left((1 << 20) - 2) + "\r\r\n\n",
    };
    QTemporaryDir dir;
    int k = 0;
    for (const QByteArray &bytes : casos) {
        SCOPED_TRACE(k);
        const QString ruta = dir.filePath(QString::number(k++));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        LectorScript lector;
        ASSERT_TRUE(lector.Abre(ruta));
        const QStringList esperadas = LeeLineas(bytes);
        QStringList leidas;
        std::vector<qint64> posiciones;
        QString l;
        for (;;) {
            posiciones.push_back(lector.Posicion());
            if (!lector.Linea(l))
                break;
            leidas << l;
        }
        EXPECT_EQ(leidas, esperadas);
        EXPECT_EQ(lector.Lineas(), esperadas.size());
        if (esperadas.size() > 1) {
            lector.Ir(posiciones[1]);
            ASSERT_TRUE(lector.Linea(l));
            EXPECT_EQ(l, esperadas[1]);
        }
    }
    LectorScript nada;
    EXPECT_FALSE(nada.Abre(dir.filePath(QStringLiteral("no-existe"))));
}

// Where a long batch may be cut: at a line that starts a statement of rows
// outside every literal, quoted name and comment, as far as the lines
// before it left the text.
TEST(ScriptSql, LexicoSabeDondeEstaElTexto)
{
    const struct {
        const char *lineas;  // lines read before, split by "|"
        bool fuera;
    } casos[] = {
        {"INSERT INTO T VALUES (1, 'a;b')", true},
        {"INSERT INTO T VALUES (1, 'a", false},
        {"INSERT INTO T VALUES (1, 'a|INSERT')", true},
        {"INSERT INTO T VALUES (1, 'a|b'')", false},
        {"INSERT INTO T VALUES (1, 'a''|b')", true},
        {"INSERT INTO [T|x] VALUES (1)", true},
        {"INSERT INTO [T]]|x", false},
        {"INSERT INTO \"T|\" VALUES (1)", true},
        {"-- it's a comment", true},
        {"/* one /* two */|still */", true},
        {"/* one /* two */|", false},
        {"INSERT INTO T VALUES (1, '--') /* '", false},
    };
    for (const auto &c : casos) {
        Lexico l;
        for (const QString &linea : QString::fromLatin1(c.lineas).split(QLatin1Char('|')))
            l.Lee(linea);
        EXPECT_EQ(l.Fuera(), c.fuera) << c.lineas;
    }
    for (const char *s : {"INSERT INTO T", "  insert into t", "BEGIN TRAN", "Commit", "ROLLBACK;", "SET NOCOUNT ON"})
        EXPECT_TRUE(Lexico::EmpiezaFila(QString::fromLatin1(s))) << s;
    for (const char *s : {"INSERTAR", "VALUES (1)", "SETEO", "", "-- INSERT", "DECLARE @n int"})
        EXPECT_FALSE(Lexico::EmpiezaFila(QString::fromLatin1(s))) << s;
}

TEST(ScriptSql, Separadores)
{
    struct Caso {
        const char *linea;
        bool lote;
        bool linea_;
    };
    const Caso casos[] = {
        {"GO", true, true},      {"  go\t", true, true}, {"/", true, false},   {"GO 3", false, true},
        {"go  12", false, true}, {"GOTO fin", false, false}, {"GO;", false, false}, {"GOOD", false, false},
        {"SELECT 1 GO", false, false},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(EsSeparadorLote(QString::fromLatin1(c.linea)), c.lote) << c.linea;
        EXPECT_EQ(EsSeparadorLinea(QString::fromLatin1(c.linea)), c.linea_) << c.linea;
    }
}

// Whole words only, as \b reads them: letters, digits and "_" make words;
// "@" does not, so "@@TRANCOUNT" needs a word right before it. A letter
// past ASCII is no part of a word, nor is it folded into one (the Kelvin
// sign is no "K" here).
TEST(ScriptSql, ScriptQueManejaTransacciones)
{
    static const QRegularExpression referencia(
        QStringLiteral("\\b(TRAN|TRANSACTION|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|XACT_ABORT|XACT_STATE|@@TRANCOUNT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const struct {
        QString linea;
        bool maneja;
    } casos[] = {
        {QStringLiteral("BEGIN TRAN"), true},
        {QStringLiteral("begin transaction carga"), true},
        {QStringLiteral("COMMIT;"), true},
        {QStringLiteral("IF XACT_STATE() <> 0 rollback"), true},
        {QStringLiteral("SET XACT_ABORT ON"), true},
        {QStringLiteral("save(SAVEPOINT)"), true},
        {QStringLiteral("-- release"), true},
        {QStringLiteral("x@@TRANCOUNT"), true},
        {QStringLiteral("SELECT @@TRANCOUNT"), false},
        {QStringLiteral("SELECT @@TRANCOUNTS"), false},
        {QStringLiteral("INSERT INTO TRANSACCIONES VALUES (1)"), false},
        {QStringLiteral("UPDATE T SET COMMITTED = 1, _ROLLBACK = 0, TRAN2 = 3"), false},
        {QStringLiteral("SELECT XACT_ABORTED, RELEASED, SAVEPOINTS"), false},
        {QStringLiteral("1TRAN"), false},
        {QString(), false},
        {QStringLiteral("INSERT INTO T VALUES ('Año') COMMIT"), true},
        {QStringLiteral("INSERT INTO T VALUES ('Año')"), false},
        {QStringLiteral("ROLLBAC\u212A"), false},
        {QStringLiteral("\u017FAVEPOINT x"), false},
        {QStringLiteral("ñTRAN"), true},
        {QStringLiteral("TRANñ"), true},
        {QStringLiteral("TRAN_ñ"), false},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(ManejaTransacciones({u"SELECT 1", c.linea}), c.maneja) << c.linea.toStdString();
        // The same line in a file read whole.
        EXPECT_EQ(ManejaTransacciones(LeeTexto("SELECT 1\r\n" + c.linea.toUtf8() + "\r\nGO")), c.maneja)
            << c.linea.toStdString();
        EXPECT_EQ(c.linea.contains(referencia), c.maneja) << c.linea.toStdString();
    }
    EXPECT_FALSE(ManejaTransacciones(std::vector<QStringView>{}));
    EXPECT_FALSE(ManejaTransacciones(TextoScript{}));
}

TEST(ScriptSql, ComandosQuePidenLaClave)
{
    struct Caso {
        const char *texto;
        const char *comando;
    };
    const Caso casos[] = {
        {"DROP TABLE MA_ARTICULOS", "DROP TABLE MA_ARTICULOS"},
        {"truncate   table\tmv_stock;", "truncate table mv_stock"},
        // Split over lines, as a batch holds it.
        {"IF 1 = 1\r\n  DROP\r\n  TABLE\r\n  TA_X\r\n", "DROP TABLE TA_X"},
        {"DROP TABLE #TTEmp", ""},
        {"drop table #ttemp;", ""},
        {"TRUNCATE TABLE AC_VentasFormTStock", ""},
        {"TRUNCATE TABLE MA_CUENTAS_SALDOS", ""},
        // An exempt command excuses only itself.
        {"DROP TABLE #TTEmp; DROP TABLE MA_PRECIOS", "DROP TABLE MA_PRECIOS"},
        {"TRUNCATE TABLE MA_CUENTAS_SALDOS_HIST", "TRUNCATE TABLE MA_CUENTAS_SALDOS_HIST"},
        {"DROP TABLE #TTEmp2", "DROP TABLE #TTEmp2"},
        {"DROP TABLE AC_VentasFormTStock", "DROP TABLE AC_VentasFormTStock"},
        {"DROP VIEW VT_PLANILLA_PRECIOS", ""},
        {"DELETE FROM MA_ARTICULOS", ""},
        {"DROP TABLE", "DROP TABLE"},
        // Letters beyond ASCII before or after the command; a word cut short at the end.
        {"SELECT 'a\xF1o'; drop table x", "drop table x"},
        {"DROP TABLE A\xD1O", "DROP TABLE A\xD1O"},
        {"SELECT 1 -- TRUNCAT", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ComandoQuePideClave(QString::fromLatin1(c.texto)), QString::fromLatin1(c.comando)) << c.texto;
}

TEST(ScriptSql, ComandosDisfrazados)
{
    struct Caso {
        const char *texto;
        const char *comando;  // "": may run without the key
    };
    const Caso casos[] = {
        // Comments between the words.
        {"DROP/**/TABLE X", "DROP TABLE X"},
        {"DROP /* x */ TABLE X", "DROP TABLE X"},
        {"DROP--x\nTABLE X", "DROP TABLE X"},
        {"TRUNCATE/*a*/ /*b*/TABLE/**/MV_STOCK", "TRUNCATE TABLE MV_STOCK"},
        // A comment SQL Server nests and SQLite ends at its first close.
        {"/* /* */ DROP TABLE X; -- */", "DROP TABLE X"},
        // Case, blanks and line ends.
        {"DrOp\tTaBlE\r\n\r\nX", "DrOp TaBlE X"},
        // Quoted, bracketed and qualified names.
        {"drop table [MA_ARTICULOS]", "drop table [MA_ARTICULOS]"},
        {"DROP TABLE \"MA_ARTICULOS\"", "DROP TABLE \"MA_ARTICULOS\""},
        {"DROP TABLE [TIENDA].[dbo].[MA PRECIOS]", "DROP TABLE [TIENDA].[dbo].[MA PRECIOS]"},
        {"DROP TABLE IF EXISTS dbo.X", "DROP TABLE dbo.X"},
        {"TRUNCATE TABLE [AC_VentasFormTStock]", ""},
        {"TRUNCATE TABLE dbo.MA_CUENTAS_SALDOS", "TRUNCATE TABLE dbo.MA_CUENTAS_SALDOS"},
        // Lists: every object on its own.
        {"DROP TABLE #TTEmp, X", "DROP TABLE X"},
        {"DROP TABLE X, #TTEmp", "DROP TABLE X"},
        {"DROP TABLE #TTEmp, [#ttemp]", ""},
        {"DROP TABLE #TTEmp; DROP/**/TABLE X", "DROP TABLE X"},
        // Text that only mentions the command.
        {"SELECT 'DROP TABLE X'", ""},
        {"INSERT INTO T VALUES ('truncate table y', N'drop table z')", ""},
        {"-- DROP TABLE X", ""},
        {"/* DROP TABLE X */ SELECT 1", ""},
        {"SELECT [DROP TABLE X] FROM T", ""},
        {"ALTER TABLE X DROP COLUMN c", ""},
        // A literal the text runs.
        {"EXEC('DROP TABLE X')", "DROP TABLE X"},
        {"EXEC ('DROP TAB' + 'LE X')", "DROP TABLE X"},
        {"EXECUTE sp_executesql N'TRUNCATE TABLE X'", "TRUNCATE TABLE X"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ComandoQuePideClave(QString::fromLatin1(c.texto)), QString::fromLatin1(c.comando)) << c.texto;
    // A command run through literals nested past any depth read is refused too.
    QString anidado = QStringLiteral("DROP TABLE X");
    for (int i = 0; i < 8; ++i)
        anidado = QStringLiteral("EXEC('") + anidado.replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("')");
    EXPECT_FALSE(ComandoQuePideClave(anidado).isEmpty()) << anidado.toStdString();
}

TEST(ScriptSql, MarcadoresPorMotor)
{
    const QDateTime ahora(QDate(2024, 12, 31), QTime(23, 59, 7));
    const QString texto =
        QStringLiteral("'<DATE>' '<now>' '<Date+Year>' '<DATE-YEAR>' <database> <DATE>");
    struct Caso {
        M motor;
        const char *esperado;
    };
    const Caso casos[] = {
        {M::SqlServer, "'20241231' '20241231 23:59:07' '20251201' '20231201' TIENDA 20241231"},
        {M::Embebido, "'2024-12-31' '2024-12-31 23:59:07' '2025-12-01' '2023-12-01' TIENDA 2024-12-31"},
        {M::Oracle, "'31/12/2024' '31/12/2024 23:59:07' '01/12/2025' '01/12/2023' TIENDA 31/12/2024"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ReemplazaMarcadores(texto, ahora, QStringLiteral("Tienda"), data::DialectoSql::Para(c.motor)), QString::fromLatin1(c.esperado));
    // A leap day a year on is the first of the month all the same.
    EXPECT_EQ(ReemplazaMarcadores(QStringLiteral("<DATE+YEAR>"), QDateTime(QDate(2024, 2, 29), QTime(1, 0)),
                                  QString(), data::DialectoSql::Para(M::Embebido)),
              QStringLiteral("2025-02-01"));
}

TEST(ScriptSql, NombreYBloqueDelLog)
{
    EXPECT_EQ(NombreLog(QTime(9, 5, 3)), QStringLiteral("Script953.TXT"));
    EXPECT_EQ(NombreLog(QTime(14, 5, 7)), QStringLiteral("Script1457.TXT"));
    EXPECT_EQ(NombreLog(QTime(0, 0, 0)), QStringLiteral("Script000.TXT"));

    const QString a = QString(112, QLatin1Char('*'));
    EXPECT_EQ(BloqueLog(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)), 102, QStringLiteral("Sintaxis"),
                        QStringLiteral("SELEC 1\r\n")),
              a + "\r\n05/03/2024 - 09:05:03\r\n  Error 102 Sintaxis\r\n" + a + "\r\nSELEC 1\r\n\r\n" + a + "\r\n");
}

TEST(ScriptSql, ErroresQueNoSeRegistran)
{
    for (long n : {208L, 1913L, 1779L, 1781L, 2714L, 2729L})
        EXPECT_TRUE(ErrorEsperado(n)) << n;
    for (long n : {0L, 102L, 207L, 2627L, 3701L})
        EXPECT_FALSE(ErrorEsperado(n)) << n;
}
