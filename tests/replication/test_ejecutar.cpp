// The script runner on a fresh embedded database: batches, passes,
// placeholders, the operator-key guard, line mode, the error log and its
// message, and its own run-time errors.
#include "tests/replication/EntornoScript.h"

#include "platform/vb/Constants.h"
#include "replication/ScriptSql.h"

namespace {

// Gives the tests one table, T, with a number and a text column. The scripts mark their rows by
// the value of n, so a later count such as "T WHERE n = 7" tells which batches ran and how often.
class Ejecutar_ : public EntornoScript {
protected:
    QString Fixture() const override
    {
        return QStringLiteral("CREATE TABLE T (n int, txt varchar(40));\n");
    }
};

} // namespace

TEST_F(Ejecutar_, LotesSeparadosPorGoYBarra)
{
    ui::Script s;
    // The lines put a UTF-8 byte order mark before the first statement, then mix lower and upper
    // case go, a slash with blanks around it, an empty line, and a doubled GO with nothing
    // between.
    const QString ruta = Script(QStringLiteral("lotes.sql"),
                                {"\xEF\xBB\xBF" "CREATE TABLE A (n int)", "go", "", "INSERT INTO A VALUES (1)",
                                 "INSERT INTO A VALUES (2)", "  /  ", "CREATE TABLE B (n int)", "GO", "GO"});
    Ejecutar(ruta, nullptr, QString(), false, false);
    // The two INSERT lines share one batch, so a count of 2 shows that a line break alone does not
    // split it and that the batch ran once.
    EXPECT_EQ(Cuenta("A"), 2);
    EXPECT_TRUE(Existe("B"));
    // Nothing failed: an empty log is left and nothing is said.
    EXPECT_TRUE(QFile::exists(RutaLog()));
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(avisos.empty());
}

TEST_F(Ejecutar_, ErrorInesperadoRegistradoUnaVezYAvisado)
{
    ui::Script s;
    // A run that logs an error in this mode also opens the log, so the test has to announce that
    // document beforehand.
    s.expectOpenDocument(QStringLiteral("Script953.TXT"));
    // Three batches with three outcomes: the first names a column T lacks (error 207), the second
    // reads a table that does not exist (208), and the third is valid and must still run after
    // both failures.
    const QString ruta = Script(QStringLiteral("falla.sql"),
                                {"INSERT INTO T (n, nocolumna) VALUES (1, 'a')", "GO",
                                 "INSERT INTO T SELECT n, txt FROM NOEXISTE", "GO", "INSERT INTO T VALUES (3, 'c')"});
    Ejecutar(ruta, nullptr, QString(), false, false);
    EXPECT_EQ(Cuenta("T WHERE n = 1"), 0);
    EXPECT_EQ(Cuenta("T WHERE n = 3"), 1);
    const QString log = Log();
    // The 208 batch is retried in every pass and never logged; the failing
    // batch runs once, so it is logged once.
    EXPECT_EQ(log.count(QStringLiteral("  Error ")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" 207 "))) << log.toStdString();
    // A log entry carries the text of the failing batch, then an empty line, then a line that
    // starts with an asterisk.
    EXPECT_TRUE(log.contains(QStringLiteral("INSERT INTO T (n, nocolumna) VALUES (1, 'a')\r\n\r\n*")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("NOEXISTE")));
    // ASSERT rather than EXPECT, because the lines below index avisos[0] and must not be reached
    // when the list is empty.
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].mensaje, QStringLiteral("Se detectaron errores, consulte el archivo ") + RutaLog());
    EXPECT_EQ(avisos[0].titulo, QStringLiteral("ATENCION"));
    EXPECT_EQ(avisos[0].espera, 2);
}

TEST_F(Ejecutar_, EjecucionAutomaticaNoMuestraNada)
{
    ui::Script s;
    gParametroAdicional = QStringLiteral("AUTOMATICA");
    // The failing batch still reaches the log; the automatic setting only silences the notice, and
    // no opened document is announced here either.
    Ejecutar(Script(QStringLiteral("falla.sql"), {"SELEC 1"}), nullptr, QString(), false, false);
    EXPECT_TRUE(Log().contains(QStringLiteral("SELEC 1")));
    EXPECT_TRUE(avisos.empty());
}

TEST_F(Ejecutar_, PasadasRepitenSoloLosLotesQueFaltaban)
{
    ui::Script s;
    FormularioGrabado frm;
    // Batch 0 reads the view batch 1 creates; batch 2 must not run twice.
    const QString ruta = Script(QStringLiteral("vistas.sql"),
                                {"INSERT INTO T SELECT n, 'de V1' FROM dbo.V1", "GO", "CREATE VIEW dbo.V1 AS SELECT 5 AS n",
                                 "GO", "INSERT INTO T VALUES (7, 'x')", "GO",
                                 "INSERT INTO T VALUES (8, 'FMT_ESTADISTICAFH')", "GO",
                                 QString::fromLatin1("INSERT INTO T VALUES (9, '\xFF\xFE')")});
    Ejecutar(ruta, &frm, QString(), false, false);
    EXPECT_EQ(Cuenta("T WHERE n = 5"), 1);
    EXPECT_EQ(Cuenta("T WHERE n = 7"), 1);
    // Kept for a later pass, run there once; the UTF-16 mark never runs.
    EXPECT_EQ(Cuenta("T WHERE n = 8"), 1);
    EXPECT_EQ(Cuenta("T WHERE n = 9"), 0);
    EXPECT_TRUE(Log().isEmpty());
    const QStringList t = frm.Textos();
    // The progress text counts from zero and shows the highest batch number, not the number of
    // batches: "4 de 4" is the fifth of five. It appears even for the batch that is not run.
    EXPECT_TRUE(t.contains(QStringLiteral("Ciclo: 1(4 de 4) 1%")));
    EXPECT_TRUE(t.contains(QStringLiteral("Ciclo: 2(0 de 4) 1%")));
    EXPECT_TRUE(t.contains(QStringLiteral("Ciclo: 2(3 de 4) 1%")));
    // Batch 1 finished in pass 1, so pass 2 goes from 0 to 3 without announcing it.
    EXPECT_FALSE(t.contains(QStringLiteral("Ciclo: 2(1 de 4) 1%")));
    // The filter finds no text of a third pass: once no batch is left waiting, the run ends well
    // before the limit of twenty.
    EXPECT_FALSE(t.filter(QStringLiteral("Ciclo: 3(")).size());
}

// A batch that names "drop " anywhere (any case, a literal too) is not run
// again in a later pass; a blank batch never runs. Batches with letters
// past ASCII are judged by the same words.
TEST_F(Ejecutar_, LoteConDropNoSeRepite)
{
    ui::Script s;
    // Each case reads V2 before the script creates it, so its first try fails. A batch that may be
    // repeated inserts one row with n = 5 in the next pass; one that may not leaves none. The
    // blank after the word matters: 'dropx' is repeated, 'drop ' is not, and the comment ending in
    // "DrOp " depends on its trailing blank.
    const struct {
        QString lote;
        long long filas;  // T's rows of the view made after it
    } casos[] = {
        {QStringLiteral("INSERT INTO T SELECT n, 'drop ' FROM dbo.V2"), 0},
        {QStringLiteral("INSERT INTO T SELECT n, 'x' FROM dbo.V2 -- DrOp "), 0},
        {QStringLiteral("INSERT INTO T SELECT n, 'dropx' FROM dbo.V2"), 1},
        {QStringLiteral("INSERT INTO T SELECT n, 'a\u00F1o drop ' FROM dbo.V2"), 0},
        {QStringLiteral("INSERT INTO T SELECT n, 'a\u00F1o' FROM dbo.V2"), 1},
    };
    int k = 0;
    for (const auto &c : casos) {
        // The blank batch in the middle holds only a space and a tab. The counter gives each case
        // its own file, drop1.sql to drop5.sql.
        Ejecutar(Script(QStringLiteral("drop%1.sql").arg(++k), {c.lote, "GO", " \t ", "GO",
                                                               "CREATE VIEW dbo.V2 AS SELECT 5 AS n"}),
                 nullptr, QString(), false, false);
        EXPECT_EQ(Cuenta("T WHERE n = 5"), c.filas) << c.lote.toStdString();
        // V2 has to go before the next case. Otherwise the batch would succeed on its first try
        // and the "drop " cases would count 1 instead of 0. The rows go too, so that each count
        // covers one case.
        gConexion->gCnn.Execute(QStringLiteral("DROP VIEW V2"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
    }
}

TEST_F(Ejecutar_, VeintePasadasComoMucho)
{
    ui::Script s;
    FormularioGrabado frm;
    // The only batch can never succeed, since nothing creates the table. Its number is 0 and so is
    // the highest, hence "0 de 0" in each pass. After pass 20 the run gives up, with neither a log
    // entry nor a notice.
    Ejecutar(Script(QStringLiteral("nunca.sql"), {"INSERT INTO T SELECT n, txt FROM NUNCA_EXISTE"}), &frm, QString(),
             false, false);
    const QStringList t = frm.Textos();
    EXPECT_TRUE(t.contains(QStringLiteral("Ciclo: 20(0 de 0) 1%")));
    EXPECT_FALSE(t.filter(QStringLiteral("Ciclo: 21(")).size());
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(avisos.empty());
}

TEST_F(Ejecutar_, BuscarEligeLosLotes)
{
    ui::Script s;
    FormularioGrabado frm;
    const QString ruta = Script(QStringLiteral("buscar.sql"),
                                {"CREATE VIEW VB AS SELECT n FROM T", "GO", "INSERT INTO T VALUES (1, 'a')"});
    // The search text picks batches regardless of case: "view" matches CREATE VIEW, and the INSERT
    // is left out.
    Ejecutar(ruta, &frm, QStringLiteral("view"), false, false);
    EXPECT_TRUE(Existe("VB"));
    EXPECT_EQ(Cuenta("T"), 0);
    // Only the chosen batch is announced, but the total still comes from the whole script, so the
    // text says "0 de 1". The comparison with a one-item list also rules out a second pass.
    EXPECT_EQ(frm.Textos().filter(QStringLiteral("Ciclo:")), QStringList{QStringLiteral("Ciclo: 1(0 de 1) 1%")});
}

TEST_F(Ejecutar_, MarcadoresEnElFormatoDelMotor)
{
    ui::Script s;
    // The placeholders are written in mixed case on purpose; they are replaced whatever their
    // case, even inside a quoted literal.
    Ejecutar(Script(QStringLiteral("fechas.sql"),
                    {"INSERT INTO T VALUES (1, '<date>')", "INSERT INTO T VALUES (2, '<NOW>')",
                     "INSERT INTO T VALUES (3, '<DATE-YEAR>')", "INSERT INTO T VALUES (4, '<Database>')"}),
             nullptr, QString(), false, false);
    // The expected texts are fixed, so these checks rely on the clock standing at 2024-03-05
    // 09:05:03.
    EXPECT_EQ(Valor("SELECT txt FROM T WHERE n = 1").toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(Valor("SELECT txt FROM T WHERE n = 2").toString(), QStringLiteral("2024-03-05 09:05:03"));
    // From 5 March 2024 this yields 1 March 2023: one year back and also moved to the first of the
    // month.
    EXPECT_EQ(Valor("SELECT txt FROM T WHERE n = 3").toString(), QStringLiteral("2023-03-01"));
    EXPECT_EQ(Valor("SELECT txt FROM T WHERE n = 4").toString(), QStringLiteral("PRUEBA"));
    // The embedded engine reads the date texts as dates.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM T WHERE n = 2 AND CONVERT(datetime, txt) > CONVERT(datetime, '2024-03-05')")
                  .toLongLong(),
              1);
}

TEST_F(Ejecutar_, VistaDeCuentasFijaEnLosScriptsCompletos)
{
    ui::Script s;
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('C1', 'uno')"));
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('C2', 'dos')"));
    // The script's view filters out every row, while MA_CUENTAS holds two. The count therefore
    // tells which definition is in force: 0 for the script's, 2 for the fixed one used when the
    // file is named Completo.sql.
    const QStringList lineas{"DROP VIEW SS_MA_CUENTAS", "GO",
                             "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE 1 = 0"};
    // Any other file keeps the script's own definition.
    Ejecutar(Script(QStringLiteral("cuentas.sql"), lineas), nullptr, QString(), false, false);
    EXPECT_EQ(Cuenta("SS_MA_CUENTAS"), 0);
    Ejecutar(Script(QStringLiteral("Completo.sql"), lineas), nullptr, QString(), false, false);
    EXPECT_EQ(Cuenta("SS_MA_CUENTAS"), 2);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(Ejecutar_, GuardiaSinClaveConfiguradaRechaza)
{
    ui::Script s;
    // The forbidden command sits in the second batch. If ANTES is missing afterwards, the whole
    // script was examined before the first batch ran.
    const QString ruta = Script(QStringLiteral("borra.sql"), {"CREATE TABLE ANTES (n int)", "GO", "DROP TABLE T"});
    // A variable rather than a literal, because the run can write its decision back into it;
    // GuardiaConClave sees it turn true.
    bool permitir = false;
    Ejecutar(ruta, nullptr, QString(), permitir, false);
    EXPECT_FALSE(permitir);
    // With no key configured there is nothing to compare an answer with, so the operator is not
    // asked and the refusal is immediate.
    EXPECT_TRUE(pedidos.isEmpty());
    // Refused before anything ran.
    EXPECT_TRUE(Existe("T"));
    EXPECT_FALSE(Existe("ANTES"));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].mensaje, QStringLiteral("SE HA DETECTADO UN COMANDO DE ELIMINACION DE TABLA... NO ESTA "
                                                "PERMITIDO LA EJECUCION DE ESTOS COMANDOS...\r\nOPERACION ABORTADA!!!"));
    EXPECT_EQ(avisos[0].estilo, 16);
    EXPECT_EQ(avisos[0].titulo, QStringLiteral("ATENCION!"));
}

TEST_F(Ejecutar_, GuardiaSobreCadaSentenciaDeCadaLote)
{
    // No key set: a disguised command is refused before anything runs; a
    // text that only mentions one runs.
    struct Caso {
        QStringList lineas;
        bool porLinea;
        bool refusado;
    };
    // The first seven cases are refused: comments or line breaks stand between the two words, or
    // an ordinary table follows a temporary one in the list. In the last two the words appear only
    // inside string literals, so the script runs and row 9 is stored.
    const Caso casos[] = {
        {{"DROP/**/TABLE T"}, false, true},
        {{"DROP /* x */ TABLE T"}, false, true},
        {{"DROP--x", "TABLE T"}, false, true},
        {{"DROP TABLE #TTEmp, T"}, false, true},
        {{"SELECT 1", "GO", "INSERT INTO T VALUES (9, 'z')", "drop", "/* otra", "linea */ table [T]"}, false, true},
        {{"INSERT INTO T VALUES (9, 'z'); DROP/**/TABLE T"}, true, true},
        {{"DROP /* x */", "TABLE T"}, true, true},
        {{"INSERT INTO T VALUES (9, 'DROP TABLE T')", "GO", "UPDATE T SET txt = '-- truncate table T'"}, false, false},
        {{"INSERT INTO T VALUES (9, 'DROP TABLE T')"}, true, false},
    };
    for (const Caso &c : casos) {
        ui::Script s;
        // T outlives every case, so its rows are cleared to make the count of n = 9 belong to the
        // current case, and the notices are cleared for the same reason.
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        avisos.clear();
        // ANTES shows how far a refused script got. Batch mode checks everything first and never
        // creates it; line mode creates it before reaching the command, so its existence equals
        // porLinea.
        QStringList lineas{QStringLiteral("CREATE TABLE ANTES (n int)"), QStringLiteral("GO")};
        lineas << c.lineas;
        const QString nombre = lineas.join(QStringLiteral(" / "));
        bool permitir = false;
        Ejecutar(Script(QStringLiteral("guardia.sql"), lineas), nullptr, QString(), permitir, c.porLinea);
        EXPECT_TRUE(Existe("T")) << nombre.toStdString();
        EXPECT_FALSE(permitir);
        EXPECT_TRUE(pedidos.isEmpty());
        if (c.refusado) {
            ASSERT_EQ(avisos.size(), 1u) << nombre.toStdString();
            EXPECT_EQ(avisos[0].titulo, QStringLiteral("ATENCION!"));
            // Batch mode refuses before anything runs.
            EXPECT_EQ(Existe("ANTES"), c.porLinea) << nombre.toStdString();
        } else {
            // The streamed message is evaluated only when the check fails, which means avisos has
            // an element, so avisos[0] is not read from an empty list.
            EXPECT_TRUE(avisos.empty()) << nombre.toStdString() << " " << avisos[0].mensaje.toStdString();
            EXPECT_EQ(Cuenta("T WHERE n = 9"), 1) << nombre.toStdString();
        }
        // A leftover ANTES would make the CREATE TABLE of the next case fail. It is tested first
        // because batch refusals never create it.
        if (Existe("ANTES"))
            gConexion->gCnn.Execute(QStringLiteral("DROP TABLE ANTES"));
    }
}

TEST_F(Ejecutar_, GuardiaConClave)
{
    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("QVXZ@")));
    ui::Script s;
    // The command split over lines is found all the same.
    const QString ruta =
        Script(QStringLiteral("borra.sql"), {"CREATE TABLE ANTES (n int)", "GO", "DROP", "  TABLE T", "GO",
                                             "CREATE TABLE U (n int)", "GO", "DROP TABLE U"});
    // Answers for the key box are queued before the run that will ask; this one is wrong.
    respuestas << QStringLiteral("NOES@");
    bool permitir = false;
    Ejecutar(ruta, nullptr, QString(), permitir, false);
    EXPECT_FALSE(permitir);
    EXPECT_TRUE(Existe("T"));
    EXPECT_FALSE(Existe("ANTES"));
    ASSERT_EQ(pedidos.size(), 1);
    // The prompt shows the command on one line: the line break and the two blanks of the script
    // become a single blank. The recorded text joins message and title with a bar.
    EXPECT_EQ(pedidos[0], QStringLiteral("Ingresa la Clave para permitir ejecutar este comando..\r\nDROP TABLE T | Atencion"));
    ASSERT_EQ(avisos.size(), 1u);

    // The right key, in any case, allows this and every later command of the run.
    respuestas << QStringLiteral("qvxz@");
    Ejecutar(ruta, nullptr, QString(), permitir, false);
    EXPECT_TRUE(permitir);
    // One prompt from the refused run and one from this run, although this run has two DROP
    // commands: the second goes through on the first answer.
    EXPECT_EQ(pedidos.size(), 2);
    EXPECT_FALSE(Existe("T"));
    EXPECT_FALSE(Existe("U"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();

    // Allowed by the caller: no box.
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE T (n int)"));
    // T was dropped by the previous run and is created again just above, so that this command has
    // something to remove. The prompt count stays at 2.
    Ejecutar(Script(QStringLiteral("otra.sql"), {"DROP TABLE T"}), nullptr, QString(), true, false);
    EXPECT_EQ(pedidos.size(), 2);
    EXPECT_FALSE(Existe("T"));
}

TEST_F(Ejecutar_, GuardiaCanceladaPorLinea)
{
    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("QVXZ@")));
    ui::Script s;
    // Line mode: what ran before the command stays done; nothing after it runs.
    const QString ruta = Script(QStringLiteral("linea.sql"),
                                {"INSERT INTO T VALUES (1, 'a')", "CREATE TABLE ANTES (n int)", "GO", "DROP TABLE T",
                                 "INSERT INTO T VALUES (2, 'b')"});
    // No answer is queued, so the command is not let through and the run stops there.
    Ejecutar(ruta, nullptr, QString(), false, true);
    EXPECT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(Existe("ANTES"));
    // One row, not two: row 1 was stored before the prompt and row 2 comes after it.
    EXPECT_EQ(Cuenta("T"), 1);
    // A command hidden behind an INSERT INTO on its line is guarded too.
    Ejecutar(Script(QStringLiteral("linea2.sql"), {"INSERT INTO T VALUES (3, 'c'); DROP TABLE T"}), nullptr,
             QString(), false, true);
    EXPECT_EQ(pedidos.size(), 2);
    // Only the survival of T is checked; whether row 3 was stored is left open.
    EXPECT_TRUE(Existe("T"));
}

TEST_F(Ejecutar_, ModoLinea)
{
    ui::Script s;
    // The box asks Yes or No, and the answer is No. Two inserts name a missing table, yet only one
    // box is expected below: after No the run goes on without asking again.
    s.expectMsgBox(vb::vbNo, QStringLiteral("Ocurrio el siguiente error "), vb::vbYesNo);
    // L receives the row (1, 'PRUEBA'), the UPDATE split over two lines makes it 2, and the one
    // after the failed inserts makes it 3. Finding the row at a = 3 therefore proves that the run
    // went past the errors. No row has a = 9, so the IF is true and the final UPDATE does reach
    // the missing table.
    const QString ruta = Script(QStringLiteral("linea.sql"),
                                {"CREATE TABLE L (a int,", "  b varchar(10))", "GO 2",
                                 "insert into L VALUES (1, '<DATABASE>')", "UPDATE L", "SET a = 2", "GO",
                                 "INSERT INTO NOEXISTE VALUES (1)", "INSERT INTO NOEXISTE VALUES (2)",
                                 "UPDATE L SET a = 3", "IF NOT EXISTS (SELECT * FROM L WHERE a = 9)",
                                 "UPDATE NOEXISTE SET a = 1"});
    Ejecutar(ruta, nullptr, QString(), false, true);
    // Lines joined with a blank; GO with a count ends a statement.
    EXPECT_EQ(Valor("SELECT b FROM L WHERE a = 3").toString(), QStringLiteral("PRUEBA"));
    const auto cajas = s.msgBoxes();
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_EQ(cajas[0].title, QStringLiteral("Atencion"));
    EXPECT_EQ(cajas[0].icon, 0);
    // The last statement failed: told in the notice box. Line mode never logs.
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].titulo, QStringLiteral("ATENCION"));
    EXPECT_TRUE(avisos[0].mensaje.contains(QStringLiteral("NOEXISTE"), Qt::CaseInsensitive))
        << avisos[0].mensaje.toStdString();
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(Ejecutar_, ArchivoVacioYArchivoQueFalta)
{
    ui::Script s;
    // An empty path ends the run before the log file is created, unlike an empty script, which
    // leaves an empty log behind.
    Ejecutar(QString(), nullptr, QString(), false, false);
    EXPECT_FALSE(QFile::exists(RutaLog()));

    // An empty script: SET NOCOUNT ON runs, nothing is logged.
    Ejecutar(Script(QStringLiteral("vacio.sql"), {}), nullptr, QString(), false, false);
    EXPECT_TRUE(QFile::exists(RutaLog()));
    EXPECT_TRUE(avisos.empty());

    // A missing file goes to the shared error routine; Abort ends the run.
    s.expectMsgBox(vb::vbAbort, QStringLiteral("(53)"));
    // This error comes from reading the file, not from a batch, so it appears in a message box
    // titled with the routine's name and adds no notice.
    Ejecutar(home.file(QStringLiteral("program/NOESTA.sql")), nullptr, QString(), false, false);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_TRUE(s.msgBoxes()[0].title.contains(QStringLiteral("Ejecutar")));
    EXPECT_TRUE(avisos.empty());
}

TEST_F(Ejecutar_, LogEnLaCarpetaTemp)
{
    ui::Script s;
    s.expectOpenDocument(QStringLiteral("otra"));
    // The folder must exist before the run, since opening a file for writing does not create its
    // directory.
    QDir().mkpath(home.file(QStringLiteral("otra")));
    // The value has a blank at each end while the expected path has none, so the folder name must
    // be trimmed before it is used.
    qputenv("TEMP", (QStringLiteral(" ") + home.file(QStringLiteral("otra")) + QStringLiteral(" ")).toUtf8());
    EXPECT_EQ(RutaLogScript(), home.file(QStringLiteral("otra/Script953.TXT")));
    Ejecutar(Script(QStringLiteral("falla.sql"), {"SELEC 1"}), nullptr, QString(), false, false);
    // The log follows TEMP to the new folder, and nothing is left in the usual place.
    EXPECT_FALSE(QFile::exists(RutaLog()));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("otra/Script953.TXT"))));
}

TEST_F(Ejecutar_, FormularioSinCajaDeProgreso)
{
    ui::Script s;
    FormularioGrabado sinCaja(false);
    // A form without the progress box raises run-time error 438, the one for an object lacking the
    // requested member, and Abort ends the run.
    s.expectMsgBox(vb::vbAbort, QStringLiteral("(438)"));
    Ejecutar(Script(QStringLiteral("a.sql"), {"CREATE TABLE A (n int)"}), &sinCaja, QString(), false, false);
    // The progress box is needed before the first batch runs, so the error leaves the database
    // untouched.
    EXPECT_FALSE(Existe("A"));
}
