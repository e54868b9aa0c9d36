// Field/value pairs, the statement builders, the transactional runner and
// the error and audit rows.
#include "tests/support/BaseDePrueba.h"

#include "data/ScriptTransaccional.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Moneda.h"
#include "platform/vb/Regional.h"
#include "tests/support/Respondedor.h"

// Follows the write path from field values to stored rows. Pairs gather in the global list
// gParesSQL, ArmaSentenciaScript turns them into UPDATE or INSERT texts in a ListaSentencias, and
// GActualizarDatoScript runs that list as one transaction. Its failures leave a row in AUX_ERR,
// and operator actions leave one in V_MV_CPTEACCIONES. The pair list outlives each statement, so
// the first pair of a statement must be added with the "new" flag set, or it lands behind older
// pairs. Results are read back through gConexion, the same connection that wrote them.
class Escritura : public BaseDePrueba {
protected:
    // One column for each kind of literal the type-driven tests expect: padded char, trimmed
    // varchar, money, bit, datetime, int and image. No rows are inserted, because only the column
    // definitions matter.
    QString Fixture() const override
    {
        return QStringLiteral(
            "CREATE TABLE TIPOS (Codigo char(4), Descripcion varchar(50), Precio money, Activo bit, "
            "Alta datetime, Cantidad int, Foto image);\n");
    }
    void SetUp() override
    {
        // The connection is opened only once the base set-up has run, so each test body starts
        // with gConexion already open.
        BaseDePrueba::SetUp();
        Abre(*gConexion);
    }
    // Lists one pair using the column types of an empty recordset and gives back its literal. The
    // true flag restarts the list, so the new pair is at index 0; it stays there afterwards, which
    // lets a caller check NombreCampo as well.
    static QString ValorDe(const QString &campo, const QString &valor)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM TIPOS"));
        AgregaParSegunTipo(rs, campo, valor, true);
        return gParesSQL[0].ValorSQL;
    }
};

TEST_F(Escritura, AgregaParSQLDaLiteralesSeguros)
{
    struct Caso {
        QVariant valor;
        const char *tipo;
        const char *literal;
    };
    // The word null in either case becomes Null under both type marks, but only as the whole text:
    // Nulls is quoted like any other. Under the quote mark inner quotes are doubled, so x' OR
    // '1'='1 stays one literal. Under @ the thousands comma goes, and a QVariant with no value
    // becomes 0.
    const Caso casos[] = {
        {QStringLiteral("null"), "'", "Null"},      {QStringLiteral("NULL"), "@", "Null"},
        {QStringLiteral("Nulls"), "'", "'Nulls'"},  {QStringLiteral("D'ARCO"), "'", "'D''ARCO'"},
        {QStringLiteral("x' OR '1'='1"), "'", "'x'' OR ''1''=''1'"},
        {QStringLiteral("1,234.5"), "@", "1234.5"}, {QVariant(), "@", "0"},
    };
    for (const Caso &c : casos) {
        // Each round restarts the list, so the count stays at 1 however many cases have run.
        AgregaParSQL(QStringLiteral("C"), c.valor, QString::fromLatin1(c.tipo), true);
        ASSERT_EQ(gParesSQL.Count(), 1);
        EXPECT_EQ(gParesSQL[0].ValorSQL, QString::fromUtf8(c.literal)) << c.literal;
    }
    // Without the flag the pair is appended behind the one left by the last case, hence 2.
    AgregaParSQL(QStringLiteral("D"), QStringLiteral("2"), QStringLiteral("@"), false);
    EXPECT_EQ(gParesSQL.Count(), 2);
    // Borra leaves the list not started, which differs from started and empty: appending to it
    // raises a subscript error instead of starting it silently.
    gParesSQL.Borra();
    try {
        AgregaParSQL(QStringLiteral("C"), QStringLiteral("x"), QStringLiteral("'"), false);
        FAIL() << "a list not started takes no pair";
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), vb::err::SubscriptOutOfRange);
    }
}

// A number goes to the database with every digit money keeps, up to its
// limits: no trip through a double that rounds the cents or overflows.
TEST_F(Escritura, UnNumeroLlegaExactoHastaLosLimitesDelDinero)
{
    // Money keeps four decimals in a 64-bit integer, so its largest amount is 9223372036854775807
    // / 10000 = 922337203685477.5807. Such values have 19 digits, more than a double can hold. A
    // fifth decimal is rounded: 12.34567 becomes 12.3457.
    const char *const casos[][2] = {
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5807", "-922337203685477.5807"},
        {"900000000000000.1234", "900000000000000.1234"},
        {"123456789012.3456", "123456789012.3456"},
        {"0.0001", "0.0001"},
        {"-0.5", "-0.5"},
        {"12.34567", "12.3457"},
        {"1000", "1000"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(gConexion->SQLValue(QString::fromLatin1(c[0]), QStringLiteral("@")).toStdString(), c[1]);
    // FromRaw counts in ten-thousandths, so the largest 64-bit integer must print as the same
    // limit as the text case above.
    EXPECT_EQ(gConexion->SQLValue(QVariant::fromValue(vb::Moneda::FromRaw(9223372036854775807LL)), QStringLiteral("@")),
              QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(gConexion->SQLValue(2.5, QStringLiteral("@")), QStringLiteral("2.5"));
    // An amount below the fourth decimal rounds to zero, and the minus sign must go with it: 0,
    // not -0.
    EXPECT_EQ(gConexion->SQLValue(-0.00001, QStringLiteral("@")), QStringLiteral("0"));
}

// A value money cannot hold raises before its pair is listed: a caller that
// passes over the error sends the statement without that column, never with
// "PRECIO1 = ," (which the database refuses).
TEST_F(Escritura, UnValorQueNoSePuedeArmarNoDejaParVacio)
{
    // Sixteen digits, above the money limit of about 922 million million, so arming this value
    // overflows.
    const QString enorme = QStringLiteral("9999999999999999");
    // Plays a caller that carries on after an error: it gives 0 when the pair was taken, or the
    // number of the error raised. The literal is 0L because both returns of the lambda must have
    // the same type.
    auto agrega = [](const QString &campo, const QString &valor, bool nuevo) {
        try {
            AgregaParSQL(campo, valor, QStringLiteral("@"), nuevo);
            return 0L;
        } catch (const vb::ErrorVB &e) {
            return e.Number();
        }
    };
    // Starts with one blank element. Each statement built below adds itself and another blank, so
    // the first is read at index 1 and the second at index 3.
    ListaSentencias s(1);
    EXPECT_EQ(agrega(QStringLiteral("COSTO"), QStringLiteral("5"), true), 0);
    EXPECT_EQ(agrega(QStringLiteral("PRECIO1"), enorme, false), vb::err::Overflow);
    EXPECT_EQ(agrega(QStringLiteral("PRECIO2"), QStringLiteral("7"), false), 0);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("T"), true, QStringLiteral("WHERE ID = 1"), false);
    EXPECT_EQ(s[1].toStdString(), "UPDATE T SET COSTO = 5,PRECIO2 = 7 WHERE ID = 1");

    // The first pair of a statement: the earlier pairs are gone all the same.
    EXPECT_EQ(agrega(QStringLiteral("X"), QStringLiteral("1"), true), 0);
    // Here the failing value also asks for a new list. The restart happens before the value is
    // armed, so pair X is gone even though nothing replaces it.
    EXPECT_EQ(agrega(QStringLiteral("PRECIO1"), enorme, true), vb::err::Overflow);
    // Started with no pairs: the next call, without the flag, is accepted instead of raising the
    // subscript error, and PRECIO2 becomes the only column of the INSERT.
    EXPECT_TRUE(gParesSQL.Iniciada());
    EXPECT_EQ(gParesSQL.Count(), 0);
    EXPECT_EQ(agrega(QStringLiteral("PRECIO2"), QStringLiteral("7"), false), 0);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("T"), false, QString(), false);
    EXPECT_EQ(s[3].toStdString(), "INSERT INTO T (PRECIO2) VALUES (7)");
}

TEST_F(Escritura, AgregaParSegunTipoEligeElLiteralPorElTipoDeLaColumna)
{
    // In each row the first pair is column and value; of the second only the literal is used. A
    // char(4) value loses its trailing blanks and is then right-aligned, so 12 becomes two blanks
    // and 12, while ABCDE is longer than the column and goes uncut. A varchar is trimmed and
    // becomes Null when nothing is left. An impossible date such as 31/02/2023 also becomes Null.
    const std::pair<const char *, const char *> casos[][2] = {
        {{"Codigo", "12"}, {"", "'  12'"}},
        {{"Codigo", "12 "}, {"", "'  12'"}},
        {{"[Codigo]", "ABCDE"}, {"", "'ABCDE'"}},
        {{"Descripcion", "  abc  "}, {"", "'abc'"}},
        {{"Descripcion", "   "}, {"", "Null"}},
        {{"Precio", "12.5"}, {"", "12.5"}},
        {{"Cantidad", "7"}, {"", "7"}},
        {{"Activo", ""}, {"", "'1'"}},
        {{"Activo", "no"}, {"", "'0'"}},
        {{"Alta", "31/02/2023"}, {"", "Null"}},
        {{"Alta", "31/12/2023"}, {"", "'2023-12-31 00:00:00'"}},
        {{"Foto", "x"}, {"", "'x'"}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ValorDe(QString::fromLatin1(c[0].first), QString::fromLatin1(c[0].second)),
                  QString::fromLatin1(c[1].second))
            << c[0].first << " " << c[0].second;
    // The list still holds the pair of the last case, as each call replaced the one before.
    EXPECT_EQ(gParesSQL[0].NombreCampo, QStringLiteral("Foto"));
    // Brackets serve to find the column but are not kept in the listed name.
    ValorDe(QStringLiteral("[Codigo]"), QStringLiteral("1"));
    EXPECT_EQ(gParesSQL[0].NombreCampo, QStringLiteral("Codigo"));
    try {
        // A column the recordset lacks raises ADO's item-not-found error; it is not listed with a
        // guessed type.
        ValorDe(QStringLiteral("NO_EXISTE"), QStringLiteral("1"));
        FAIL();
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), ado::adoerr::ItemNotFound);
    }
}

TEST_F(Escritura, ArmaSentenciaScript)
{
    ListaSentencias s(1);
    AgregaParSQL(QStringLiteral("PRECIO1"), QStringLiteral("12.5"), QStringLiteral("@"), true);
    AgregaParSQL(QStringLiteral("IDMONEDA"), QStringLiteral("1"), QStringLiteral("'"), false);
    QString condicion = QStringLiteral("IDARTICULO = 'X'");
    // The last argument, true, keeps the pairs, so the INSERT on the next line can be built from
    // the same two. That next call passes false and resets them.
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("V_MA_PRECIOS"), true, condicion, true);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("T"), false, QString(), false);
    // One blank to begin with, plus a statement and a blank for each of two calls: 1 + 2 + 2 = 5.
    ASSERT_EQ(s.size(), 5u);
    // Two blanks stand before WHERE: one is the builder's separator, the other opens the prefix it
    // put on the condition.
    EXPECT_EQ(s[1], QStringLiteral("UPDATE V_MA_PRECIOS SET PRECIO1 = 12.5,IDMONEDA = '1'  WHERE IDARTICULO = 'X'"));
    // A condition without its keyword is completed in the caller's own variable, so a caller that
    // uses it again finds WHERE already there.
    EXPECT_EQ(condicion, QStringLiteral(" WHERE IDARTICULO = 'X'"));
    EXPECT_EQ(s[3], QStringLiteral("INSERT INTO T (PRECIO1,IDMONEDA) VALUES (12.5,'1')"));
    EXPECT_TRUE(s[0].isEmpty() && s[2].isEmpty() && s[4].isEmpty());
    // The pairs were reset to one empty pair: a pair added without Nuevo lands behind it.
    ASSERT_EQ(gParesSQL.Count(), 1);
    EXPECT_TRUE(gParesSQL[0].NombreCampo.isEmpty());

    // The flag is needed here to drop the empty pair left by the reset; otherwise the statement
    // would begin with a nameless column.
    AgregaParSQL(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("@"), true);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("T"), true, QString(), false);
    EXPECT_EQ(s[5], QStringLiteral("UPDATE T SET A = 1  WHERE "));  // the database refuses it
    AgregaParSQL(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("@"), true);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("T"), true, QStringLiteral("where B = 2"), false);
    // A condition that already starts with where, in either case, is used as it stands and gets no
    // second keyword.
    EXPECT_EQ(s[7], QStringLiteral("UPDATE T SET A = 1 where B = 2"));

    AgregaParSQL(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    QString texto = QStringLiteral("INSERT INTO T ");
    // Appends columns and values to the text in place. Called this way it leaves the list not
    // started, unlike ArmaSentenciaScript, which leaves one empty pair.
    ArmaListaInsert(texto, gParesSQL, true);
    EXPECT_EQ(texto, QStringLiteral("INSERT INTO T (A) VALUES ('x')"));
    EXPECT_FALSE(gParesSQL.Iniciada());

    // A list with no elements at all is refused: the builder needs the initial blank that
    // ListaSentencias(1) gives.
    ListaSentencias nunca;
    AgregaParSQL(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    EXPECT_THROW(ArmaSentenciaScript(gParesSQL, nunca, QStringLiteral("T"), false), vb::ErrorVB);
}

namespace {

// The code goes between the quotes unescaped, so pass only codes without a quote. The tests choose
// it for its effect: N codes are new, VISIBLE is already in the table and breaks the key, and a
// 20-character code does not fit the column.
QString Insert(const QString &codigo)
{
    return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('%1', 'D''ARCO')").arg(codigo);
}

// Starts with values a good run would not produce, so a test can tell an output that was written
// from one left alone.
struct Salida {
    bool hayError = true;
    long nativo = -1;
    QString script = QStringLiteral("sin tocar");
    QString mensaje = QStringLiteral("sin tocar");
};

// Runs the list with the outputs tied to one Salida. With mostrar false a failure shows no message
// box, so the test need not script an answer.
void Corre(const ListaSentencias &s, Salida &o, bool ignorarDuplicados = false, bool mostrar = true)
{
    GActualizarDatoScript(s, o.hayError, o.nativo, ignorarDuplicados, false, o.script, o.mensaje, mostrar);
}

} // namespace

TEST_F(Escritura, UnScriptCorrectoSeConfirma)
{
    ListaSentencias s(1);
    AgregaParSQL(QStringLiteral("Codigo"), QStringLiteral("N1"), QStringLiteral("'"), true);
    AgregaParSQL(QStringLiteral("DESCRIPCION"), QStringLiteral("D'ARCO"), QStringLiteral("'"), false);
    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("MA_CUENTAS"), false);
    // Added directly, without a blank behind it. The list is now blank, INSERT, blank, INSERT, and
    // the expected script shows that the blanks are skipped and each statement ends in a carriage
    // return.
    s.push_back(Insert(QStringLiteral("N2")));
    Salida o;
    Corre(s, o);
    EXPECT_FALSE(o.hayError);
    EXPECT_EQ(o.nativo, 0);
    EXPECT_EQ(o.script, QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO MA_CUENTAS (Codigo,DESCRIPCION) VALUES "
                                       "('N1','D''ARCO')\r") + Insert(QStringLiteral("N2")) + QStringLiteral("\r"));
    // The doubled quote exists only in the SQL text; the stored value has a single one.
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE Codigo = 'N1'")).toString(),
              QStringLiteral("D'ARCO"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo LIKE 'N%'")).toInt(), 2);
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);

    // Only blank elements: nothing sent, outputs untouched.
    Salida vacia;
    Corre(ListaSentencias{QString(), QStringLiteral("  ")}, vacia);
    // hayError started as true, so the runner does write this one even when it has nothing to
    // send.
    EXPECT_FALSE(vacia.hayError);
    EXPECT_EQ(vacia.nativo, -1);
    EXPECT_EQ(vacia.script, QStringLiteral("sin tocar"));
}

TEST_F(Escritura, UnaTerceraSentenciaFallidaNoDejaNadaYEscribeSuFila)
{
    gUsuarioLogeado = QStringLiteral("ADMIN");
    // The two N inserts succeed and VISIBLE then breaks the key, so the rollback has real work to
    // undo.
    ListaSentencias s{QString(), Insert(QStringLiteral("N1")), Insert(QStringLiteral("N2")), Insert(QStringLiteral("VISIBLE"))};
    Salida o;
    ui::Script box;
    // The answer must be scripted before the run, since the box opens inside it.
    box.expectMsgBox(vb::vbOK, QStringLiteral("2627 : "), vb::vbOKOnly);
    Corre(s, o);
    EXPECT_TRUE(o.hayError);
    EXPECT_EQ(o.nativo, 2627);
    EXPECT_TRUE(o.mensaje.startsWith(QStringLiteral("2627 : ")));
    EXPECT_TRUE(o.mensaje.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(box.msgBoxes()[0].title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(box.msgBoxes()[0].icon, vb::vbCritical);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo LIKE 'N%'")).toInt(), 0);
    // The error row is there although the inserts were undone, so it must stay outside the
    // rolled-back transaction.
    ado::Recordset aux = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM AUX_ERR"));
    ASSERT_EQ(aux.RecordCount(), 1);
    EXPECT_EQ(aux.Fields(QStringLiteral("Error")).Value().toInt(), 2627);
    EXPECT_EQ(aux.Fields(QStringLiteral("Proceso")).Value().toString(), QStringLiteral("MaestroArticulos"));
    EXPECT_EQ(aux.Fields(QStringLiteral("Usuario")).Value().toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(aux.Fields(QStringLiteral("Descripcion")).Value().toString(), o.mensaje);
    EXPECT_TRUE(aux.Fields(QStringLiteral("Sql")).Value().toString().contains(Insert(QStringLiteral("VISIBLE"))));

    // A duplicate key asked to be passed over: no box, plain description, still a failure.
    Salida d;
    // The last argument asks to pass over duplicates. It changes only how the failure is told: N3
    // is still rolled back and a second error row is written.
    Corre(ListaSentencias{Insert(QStringLiteral("N3")), Insert(QStringLiteral("VISIBLE"))}, d, true);
    EXPECT_TRUE(d.hayError);
    EXPECT_EQ(d.nativo, 2627);
    EXPECT_FALSE(d.mensaje.startsWith(QStringLiteral("2627")));
    EXPECT_FALSE(d.mensaje.isEmpty());
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'N3'")).toInt(), 0);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT Descripcion FROM AUX_ERR WHERE Descripcion = ''")).toString(), QString());
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")).toInt(), 2);
}

TEST_F(Escritura, LaTruncacionEsUnFalloDelScript)
{
    Salida o;
    // N1 fits and the 20-character code does not. The truncation must stop the script with 8152
    // and take N1 back, rather than store a shortened code.
    Corre(ListaSentencias{Insert(QStringLiteral("N1")), Insert(QStringLiteral("12345678901234567890"))}, o, false, false);
    EXPECT_TRUE(o.hayError);
    EXPECT_EQ(o.nativo, 8152);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'N1'")).toInt(), 0);
    // An old error left in the list does not fail the next good script.
    gConexion->EjecutaConsultaSQL(QStringLiteral("SELECT * FROM NO_EXISTE"));
    Salida bien;
    Corre(ListaSentencias{Insert(QStringLiteral("N4"))}, bien);
    EXPECT_FALSE(bien.hayError);
}

TEST_F(Escritura, FilaDeErrorCortaLaDescripcionYConservaElProceso)
{
    GrabaErrorAux(QStringLiteral("UPDATE X"), QStringLiteral("MaestroArticulos/TPV_CENTRO"), 547, QString(300, QLatin1Char('x')));
    GrabaErrorAux(QStringLiteral("UPDATE Y"), QString(), 1, QStringLiteral("d"));
    // Sorting by error number downwards puts the 547 row first and the row with number 1, which
    // was given no process name, second.
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM AUX_ERR ORDER BY Error DESC"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(QStringLiteral("Proceso")).Value().toString(), QStringLiteral("MaestroArticulos/TPV_CENTRO"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Descripcion")).Value().toString().size(), 250);
    EXPECT_TRUE(rs.Fields(QStringLiteral("fecha")).Value().toDateTime().isValid());
    rs.MoveNext();
    // An empty process name falls back to the program's own.
    EXPECT_EQ(rs.Fields(QStringLiteral("Proceso")).Value().toString(), QStringLiteral("MaestroArticulos"));
}

TEST_F(Escritura, FilaDeAuditoriaDeUnIngresoFallido)
{
    gUsuarioLogeado = QStringLiteral("VENDEDOR");
    gParametroAdicional = QStringLiteral("Hotel");
    GrabaAccionComprobante(QString(), QString(), QStringLiteral("0"), true, false, false,
                           QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    GrabaAccionComprobante(QStringLiteral("FC"), QStringLiteral("A-1"), QString(), false, false, false,
                           QStringLiteral("Nota de O'Hara"), QStringLiteral("  CLIENTE1  "), true);
    // Action A sorts before ER, so the failed login is read first and the FC document second.
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM V_MV_CPTEACCIONES ORDER BY Tipo_accion"));
    ASSERT_EQ(rs.RecordCount(), 2);
    // TC is right-aligned to four characters: an empty one becomes four blanks, and FC below gets
    // two in front.
    EXPECT_EQ(rs.Fields(QStringLiteral("TC")).Value().toString(), QStringLiteral("    "));
    EXPECT_EQ(rs.Fields(QStringLiteral("IdComprobante")).Value().toString(), QString());
    EXPECT_EQ(rs.Fields(QStringLiteral("IdComplemento")).Value().toInt(), 0);
    EXPECT_EQ(rs.Fields(QStringLiteral("Tipo_accion")).Value().toString(), QStringLiteral("A"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Usuario")).Value().toString(), QStringLiteral("VENDEDOR"));
    // The program name is followed by gParametroAdicional, set to Hotel above.
    EXPECT_EQ(rs.Fields(QStringLiteral("Proceso")).Value().toString(), QStringLiteral("MaestroArticulos Hotel"));
    EXPECT_TRUE(rs.Fields(QStringLiteral("FECHAHORA")).Value().toDateTime().isValid());
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("TC")).Value().toString(), QStringLiteral("  FC"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Tipo_accion")).Value().toString(), QStringLiteral("ER"));
    EXPECT_EQ(rs.Fields(QStringLiteral("SYSTEMUSER")).Value().toString(), QStringLiteral("Nota de O'Hara"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Cuenta")).Value().toString(), QStringLiteral("CLIENTE1"));
}

// Texts longer than their columns (a user name typed at a failed login, a
// long target name) are cut to fit: the row is written, never refused.
TEST_F(Escritura, LasFilasDeErrorYAuditoriaCortanLosTextosLargos)
{
    // Ten characters over the 50 that both tables keep for the user; the same name is checked
    // again in the AUX_ERR row at the end.
    gUsuarioLogeado = QString(60, QLatin1Char('U'));
    GrabaAccionComprobante(QString(), QString(70, QLatin1Char('C')), QStringLiteral("0"), true, false, false,
                           QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT Usuario FROM V_MV_CPTEACCIONES")).toString(),
              QString(50, QLatin1Char('U')));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT IdComprobante FROM V_MV_CPTEACCIONES")).toString().size(), 50);

    // The process name is 17 + 300 = 317 characters long and must come back as 255.
    GrabaErrorAux(QStringLiteral("UPDATE X"), QStringLiteral("MaestroArticulos/") + QString(300, QLatin1Char('S')), 1,
                  QStringLiteral("d"));
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM AUX_ERR"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(QStringLiteral("Proceso")).Value().toString().size(), 255);
    EXPECT_EQ(rs.Fields(QStringLiteral("Usuario")).Value().toString(), QString(50, QLatin1Char('U')));
}

TEST_F(Escritura, MuestraErrorGrabacion)
{
    int llamadas = 0;
    // Stands in for the general error handler and counts its calls. It answers Ignore the first
    // time and OK afterwards, to show how each answer is passed on.
    data::EstableceTrataError([&](const vb::ErrorVB &, std::optional<int>, const QString &rutina) {
        ++llamadas;
        EXPECT_EQ(rutina, QStringLiteral("Actualizar Datos"));
        return llamadas == 1 ? vb::vbIgnore : vb::vbOK;
    });
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("En el campo: PRECIO1"))
        .expectMsgBox(vb::vbOK, QStringLiteral("La grabacion se ha cancelado"));
    // A conversion error is explained in its own box, naming the field, and gives 0 without
    // reaching the handler.
    EXPECT_EQ(MuestraErrorGrabacion(vb::ErrorVB(3421, QStringLiteral("tipo")), QStringLiteral("PRECIO1")), 0);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Error en conversion de datos"));
    // Fails on the existing key to put a real error in the connection's list, so the empty list
    // checked below proves that the duplicate branch clears it.
    gConexion->EjecutaConsultaSQL(Insert(QStringLiteral("VISIBLE")));
    EXPECT_EQ(MuestraErrorGrabacion(vb::ErrorVB(-2147217873, QStringLiteral("dup")), QStringLiteral("Codigo")), 0);
    EXPECT_EQ(s.msgBoxes()[1].title, QStringLiteral("Clave Duplicada"));
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    // Other numbers go to the handler: its Ignore is returned as it is, while the OK of the next
    // call comes back as 0.
    EXPECT_EQ(MuestraErrorGrabacion(vb::ErrorVB(5, QStringLiteral("otro")), QStringLiteral("x")), vb::vbIgnore);
    EXPECT_EQ(MuestraErrorGrabacion(vb::ErrorVB(5, QStringLiteral("otro")), QStringLiteral("x")), 0);
    // Four errors were shown but only the two with number 5 reached the handler.
    EXPECT_EQ(llamadas, 2);
}

// A closed main connection raises without a provider error: the failure
// still reaches the error list, so a save reports it instead of success.
TEST_F(Escritura, UnaConexionCerradaEsUnFalloDelScript)
{
    gConexion->gCnn.Close();
    // The call does not raise here; the closed connection is noted in the error list, which is
    // what the runner depends on to see a failure.
    gConexion->EjecutaConsultaSQL(Insert(QStringLiteral("N0")));
    ASSERT_EQ(gConexion->gCnn.Errors().Count(), 1);
    EXPECT_EQ(gConexion->gCnn.Errors()(0).Number(), ado::adoerr::ObjectClosed);
    // Emptied so that the error reported next can only come from the script's own run.
    gConexion->gCnn.Errors().Clear();

    Salida o;
    {
        // Answers the boxes and keeps them in cajas. More than one may appear, so the loop looks
        // for the one with the right title and text instead of a fixed position.
        testenv::Respondedor r;
        Corre(ListaSentencias{Insert(QStringLiteral("N1"))}, o);
        bool avisado = false;
        for (const auto &c : r.cajas)
            avisado = avisado || (c.titulo == QStringLiteral("Aviso al Operador!") && c.texto.contains(QStringLiteral("closed")));
        EXPECT_TRUE(avisado) << r.Titulos().toStdString();
    }
    EXPECT_TRUE(o.hayError);
    EXPECT_TRUE(o.mensaje.contains(QStringLiteral("closed"))) << o.mensaje.toStdString();
    data::LiberaInstancias();
    // The count needs an open connection again; it covers both N0 and N1, neither of which may
    // have been stored.
    Abre(*gConexion);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo LIKE 'N%'")).toInt(), 0);
}

// Text data that holds the administrator marker's letters is stored as typed.
TEST_F(Escritura, ElMarcadorEnUnTextoSeGuardaTalCual)
{
    Salida o;
    // The second statement holds the marker twice: before the table name it is resolved, since the
    // row of MA_CUENTAS does change, and inside the literal it is left alone. The first has it in
    // lower case within a mail address, so a plain text replacement over the whole statement would
    // spoil the data.
    Corre(ListaSentencias{QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('M1', "
                                         "'correo@admin_ventas.com')"),
                          QStringLiteral("UPDATE @Admin_MA_CUENTAS SET DESCRIPCION = 'LIMPIADOR @ADMIN_X 1L' "
                                         "WHERE Codigo = 'VISIBLE'")},
          o);
    EXPECT_FALSE(o.hayError) << o.mensaje.toStdString();
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE Codigo = 'M1'")).toString(),
              QStringLiteral("correo@admin_ventas.com"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE Codigo = 'VISIBLE'")).toString(),
              QStringLiteral("LIMPIADOR @ADMIN_X 1L"));
}
