// The alias table, the select lists built from the discovered fields, the
// sort clause, the search terms and the stored form of a column set.
#include "grid/CamposGrilla.h"
#include "grid/ColumnasGuardadas.h"
#include "platform/ado/Engine.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Checks by exact strings how a select statement's text and its field list become the SQL pieces a
// grid needs. A statement is parsed once into an alias table, and that table then feeds the select
// lists, the sort clause and the search terms, so that a column shown under an alias is read,
// sorted and searched by its source. The fields, the current clause and the date converter are
// passed in as plain values, so the cases share no state and can run in any order. The last cases
// cover the key and the value under which a column set is stored.
TablaAlias Alias(const QString &sql)
{
    TablaAlias t;
    t.Equias(sql);
    return t;
}

TEST(TablaAlias, PairsEachSourceWithItsAlias)
{
    // Four items give three entries, because ID has no alias and gets none. A plain name is stored
    // in brackets even when written without them, so later lookups compare one form.
    const TablaAlias t = Alias(QStringLiteral("SELECT ID, PRECIO1 as PV, [Fecha Alta] AS [Alta], ISNULL(P,0) as PRECIO FROM T "));
    ASSERT_EQ(t.Entradas().size(), 3u);
    EXPECT_EQ(t.Entradas()[0].CampoOrigen, QStringLiteral("[PRECIO1]"));
    EXPECT_EQ(t.Entradas()[0].CampoAlias, QStringLiteral("[PV]"));
    EXPECT_EQ(t.Entradas()[1].CampoOrigen, QStringLiteral("[Fecha Alta]"));
    EXPECT_EQ(t.Entradas()[1].CampoAlias, QStringLiteral("[Alta]"));
    // An expression maps to all of it (the last word alone would be "[0]").
    EXPECT_EQ(t.Entradas()[2].CampoOrigen, QStringLiteral("ISNULL(P,0)"));
    EXPECT_EQ(t.ListaCamposAlias(QStringLiteral("[PRECIO]")), QStringLiteral("ISNULL(P,0) as [PRECIO]"));
    // With false the lookup goes from alias to source, with true from source to alias. Blanks
    // inside the brackets do not count, so [ P V ] still finds [PV].
    EXPECT_EQ(t.EquiCampo(QStringLiteral("[ P V ]"), false), QStringLiteral("[PRECIO1]"));
    EXPECT_EQ(t.EquiCampo(QStringLiteral("[PRECIO1]"), true), QStringLiteral("[PV]"));
    // A name the table does not know comes back unchanged, so callers can pass any column without
    // checking first.
    EXPECT_EQ(t.EquiCampo(QStringLiteral("[OTRO]"), false), QStringLiteral("[OTRO]"));
    EXPECT_EQ(t.ListaCamposAlias(QStringLiteral("[ID], [PV]")), QStringLiteral("[ID], [PRECIO1] as [PV]"));
}

TEST(TablaAlias, ExpressionsMapToTheirWholeSource)
{
    // Each item holds a trap for a simple split: TOP 10 before the first column, commas and an
    // inner " AS " within parentheses, and a subquery whose own FROM must not end the select list.
    const TablaAlias t = Alias(QStringLiteral(
        "SELECT TOP 10 A.Id AS ID, CAST(A.P AS int) AS N, CONVERT(varchar(10), F, 103) AS [Día], "
        "(SELECT MAX(X) FROM W AS Q) AS M, R.Nombre + ' ' + R.Apellido AS NOMBRE FROM T A "));
    const std::vector<std::pair<QString, QString>> esperado{
        {QStringLiteral("A.Id"), QStringLiteral("[ID]")},
        {QStringLiteral("CAST(A.P AS int)"), QStringLiteral("[N]")},
        {QStringLiteral("CONVERT(varchar(10), F, 103)"), QStringLiteral("[Día]")},
        {QStringLiteral("(SELECT MAX(X) FROM W AS Q)"), QStringLiteral("[M]")},
        {QStringLiteral("R.Nombre + ' ' + R.Apellido"), QStringLiteral("[NOMBRE]")}};
    for (const auto &[origen, alias] : esperado)
        EXPECT_EQ(t.EquiCampo(alias, false), origen) << qPrintable(alias);
    // No entry from an " as " inside an item (CAST ... AS int, W AS Q).
    for (const ParAlias &p : t.Entradas())
        EXPECT_NE(p.CampoAlias, QStringLiteral("[int)]"));
}

TEST(TablaAlias, ScanEndsWhenThePairIsWrittenOtherwise)
{
    // Two blanks around "as" and a trailing alias: each " as " once.
    const TablaAlias t = Alias(QStringLiteral("SELECT A  as  X, B as\tY, C as Z"));
    // The tab after the second "as" keeps B out of the table, so only A and C pair. C pairs
    // although no FROM follows it.
    ASSERT_EQ(t.Entradas().size(), 2u);
    EXPECT_EQ(t.Entradas()[0].CampoAlias, QStringLiteral("[X]"));
    EXPECT_EQ(t.Entradas()[1].CampoAlias, QStringLiteral("[Z]"));
    EXPECT_TRUE(Alias(QStringLiteral("SELECT A FROM T ")).Entradas().empty());
}

// Builds the field list by hand as name and ADO type. The third member is 10 for every field, so
// no expectation here rests on it varying.
std::vector<CampoConsulta> Campos(std::initializer_list<std::pair<const char *, int>> l)
{
    std::vector<CampoConsulta> v;
    for (const auto &p : l)
        v.push_back({QString::fromLatin1(p.first), p.second, 10});
    return v;
}

TEST(CargarCampos, ConvertsDatesAndUnaliasedNumbers)
{
    // PRECIO and PV are both numbers, but only PRECIO is rounded to decimal(14,2), since PV is an
    // alias in this statement. ALTA is missing from the statement and still gets converted: the
    // lists follow the fields, not the text.
    const TablaAlias t = Alias(QStringLiteral("SELECT FECHA, NOTA, PRECIO, PRECIO2 AS PV, DESCRIPCION FROM T "));
    const ListasCampos l = CargarCampos(Campos({{"FECHA", ado::adDBTimeStamp}, {"NOTA", ado::adLongVarWChar},
                                                 {"PRECIO", ado::adNumeric}, {"PV", ado::adCurrency},
                                                 {"DESCRIPCION", ado::adVarChar}, {"ALTA", ado::adDBTimeStamp}}),
                                        t, QStringLiteral("ID"), 103);
    EXPECT_EQ(l.campos.join(QLatin1String(", ")),
              QStringLiteral("CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], CONVERT(decimal(14,2),[PRECIO]) AS [PRECIO], [PV], "
                             "[DESCRIPCION], CONVERT(NVARCHAR,[ALTA],103) AS [ALTA], ID"));
    // The same columns in the same order, without the conversions. The key ID was not among the
    // fields, so it closes both lists, unbracketed.
    EXPECT_EQ(l.listaCampos.join(QLatin1String(", ")), QStringLiteral("[FECHA], [PRECIO], [PV], [DESCRIPCION], [ALTA], ID"));
    // The long text skipped before ALTA does not change which column is a date.
    EXPECT_EQ(l.columnasFecha, QStringList({QStringLiteral("FECHA"), QStringLiteral("ALTA")}));
    // The search choices start with the entry for all columns and leave out both the long text
    // NOTA and the appended key.
    EXPECT_EQ(l.camposBusqueda, QStringList({QStringLiteral("Todos"), QStringLiteral("FECHA"), QStringLiteral("PRECIO"),
                                             QStringLiteral("PV"), QStringLiteral("DESCRIPCION"), QStringLiteral("ALTA")}));
}

TEST(CargarCampos, AppendsTheKeyOnlyWhenMissing)
{
    // The key is matched without regard to case: codigo finds CODIGO, so nothing is appended.
    EXPECT_FALSE(CargarCampos(Campos({{"CODIGO", ado::adChar}, {"A", ado::adChar}}), {}, QStringLiteral("codigo"), 103).claveAgregada);
    const ListasCampos l = CargarCampos(Campos({{"ID", ado::adInteger}, {"A", ado::adChar}}), {}, QStringLiteral("CODIGO"), 120);
    EXPECT_EQ(l.listaCampos.last(), QStringLiteral("CODIGO"));
    // The last argument is the CONVERT style and goes into the text as given, here 120 instead of
    // 103.
    EXPECT_EQ(CargarCampos(Campos({{"F", ado::adDBTimeStamp}}), {}, QString(), 120).campos.first(),
              QStringLiteral("CONVERT(NVARCHAR,[F],120) AS [F]"));
}

struct CasoOrden {
    // Becomes the test's name in gtest, so it must be unique and hold only letters and digits.
    const char *nombre;
    // The clause in force before the call; empty when nothing is sorted yet.
    QString actual;
    QString columna;
    // 1 sorts ascending, 2 descending.
    int sentido;
    // 1 keeps a single sort column and replaces the clause; 2 keeps several and adds to it.
    int modo;
    QString esperado;
};

class Orden : public ::testing::TestWithParam<CasoOrden> {};

TEST_P(Orden, BuildsTheClause)
{
    const CasoOrden &c = GetParam();
    const TablaAlias t = Alias(QStringLiteral("SELECT PRECIO1 as PV, A, B FROM T "));
    EXPECT_EQ(ArmarOrderBy(c.actual, c.columna, c.sentido, c.modo, t), c.esperado);
}

// In mode 2 a column already in the clause is taken out before it is added at the end. From "X
// DESC, [A]", sorting by a drops [A] despite its case and missing direction, keeps X first, and
// gives "X Desc, [a] Asc".
INSTANTIATE_TEST_SUITE_P(
    Modos, Orden,
    ::testing::Values(
        CasoOrden{"SingleAscending", {}, QStringLiteral("A"), 1, 1, QStringLiteral(" Order by [A] Asc ")},
        CasoOrden{"SingleReplacesTheClause", QStringLiteral(" Order by [A] Asc "), QStringLiteral("B"), 2, 1,
                  QStringLiteral(" Order by [B] Desc ")},
        CasoOrden{"SeveralAppends", QStringLiteral(" Order by [A] Asc "), QStringLiteral("B"), 1, 2,
                  QStringLiteral(" Order by [A] Asc, [B] Asc ")},
        CasoOrden{"SeveralMovesAColumnToTheEnd", QStringLiteral(" Order by [A] Asc, [B] Asc "), QStringLiteral("A"), 2, 2,
                  QStringLiteral(" Order by [B] Asc, [A] Desc ")},
        CasoOrden{"SeveralKeepsTheHostsOwnKeys", QStringLiteral(" Order by X DESC, [A] "), QStringLiteral("a"), 1, 2,
                  QStringLiteral(" Order by X Desc, [a] Asc ")},
        CasoOrden{"AliasSortsByItsSource", {}, QStringLiteral("PV"), 2, 2, QStringLiteral(" Order by [PRECIO1] Desc ")}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST(OrdenNatural, IsTheHostsClause)
{
    EXPECT_EQ(OrdenNatural(QStringLiteral("A DESC")), QStringLiteral(" Order by A DESC "));
    // No host order gives no text at all, rather than an "Order by" with nothing after it.
    EXPECT_TRUE(OrdenNatural(QString()).isEmpty());
}

// Stands in for the date converter that ArmarBusqueda calls. It returns a ready SQL literal,
// quotes included, or an empty string for a text that is not a date.
QString Fecha(const QString &t)
{
    return t == QLatin1String("01/02/2024") ? QStringLiteral("'2024-02-01 00:00:00'") : QString();
}

TEST(ArmarBusqueda, QuotesTheTextAndTreatsDatesByName)
{
    const TablaAlias t = Alias(QStringLiteral("SELECT PRECIO1 as PV, A, F FROM T "));
    const QStringList cab{QStringLiteral("PV"), QStringLiteral("A"), QStringLiteral("F")};
    const QStringList fechas{QStringLiteral("F")};
    // The quote is doubled to stay inside the literal, and the bar is ordinary text. The alias PV
    // is searched as [PRECIO1], since SQL Server does not accept a select alias in a WHERE.
    EXPECT_EQ(ArmarBusqueda(QStringLiteral("O'Hara|x"), QStringLiteral("PV"), cab, fechas, t, Fecha).termino,
              QStringLiteral("CONVERT(NVARCHAR(4000),[PRECIO1]) LIKE '%O''Hara|x%'"));
    // F drops out silently because "ab" is not a date. Compare the search on F alone below, which
    // reports the invalid date instead.
    EXPECT_EQ(ArmarBusqueda(QStringLiteral("ab"), QStringLiteral("Todos"), cab, fechas, t, Fecha).termino,
              QStringLiteral("(CONVERT(NVARCHAR(4000),[PRECIO1]) LIKE '%ab%' or CONVERT(NVARCHAR(4000),[A]) LIKE '%ab%')"));
    // The all-columns name matches in any case, and its term keeps the parentheses even with one
    // column, so it can be joined to other conditions.
    EXPECT_EQ(ArmarBusqueda(QStringLiteral("01/02/2024"), QStringLiteral("todos"), {QStringLiteral("F")}, fechas, t, Fecha).termino,
              QStringLiteral("([F] = '2024-02-01 00:00:00')"));
    const TerminoBusqueda mal = ArmarBusqueda(QStringLiteral("ayer"), QStringLiteral("F"), cab, fechas, t, Fecha);
    EXPECT_TRUE(mal.fechaInvalida);
    EXPECT_TRUE(mal.termino.isEmpty());
}

// Over all columns, with the page's field types, the columns likeliest to
// hold the text are tested first: free texts for a text with letters,
// numbers and codes for one without, a date's equality first when the text
// is a date. Every column is still tested once.
TEST(ArmarBusqueda, TestsFirstTheColumnsLikeliestToHoldTheText)
{
    const TablaAlias t = Alias(QStringLiteral("SELECT ID, COD, DESC, PV, F, X FROM T "));
    const QStringList cab{QStringLiteral("ID"), QStringLiteral("COD"), QStringLiteral("DESC"),
                          QStringLiteral("PV"), QStringLiteral("F"), QStringLiteral("X")};
    // Runs parallel to cab by position. F is typed as text here but is listed in fechas, so it is
    // still compared as a date; X has no known type and ranks just after the free text.
    const std::vector<int> tipos{ado::adInteger, ado::adChar, ado::adVarWChar, ado::adNumeric, ado::adVarWChar, ado::adEmpty};
    const QStringList fechas{QStringLiteral("F")};
    struct Caso {
        const char *texto;
        std::vector<int> tipos;
        // The expected column order, separated by blanks. F is absent wherever the text is not a
        // date.
        const char *orden;
    } casos[] = {
        {"vino", tipos, "DESC X COD ID PV"},
        {"Año", tipos, "DESC X COD ID PV"},
        {"3750", tipos, "ID PV COD DESC X"},
        {"12.50", tipos, "ID PV COD DESC X"},
        {"01/02/2024", tipos, "F ID PV COD DESC X"},
        {"vino", {}, "ID COD DESC PV X"},                 // no types: the grid's order
        {"vino", {ado::adInteger}, "COD DESC PV X ID"}, // fewer types than columns
    };
    for (const Caso &c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        const QString termino = ArmarBusqueda(texto, QStringLiteral("Todos"), cab, fechas, t, Fecha,
                                              data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer), c.tipos).termino;
        // Only column names stand in square brackets in the term, so the captures give the order
        // in which they are tested.
        static const QRegularExpression columna(QStringLiteral("\\[(\\w+)\\]"));
        QStringList orden;
        for (const QRegularExpressionMatch &m : columna.globalMatch(termino))
            orden << m.captured(1);
        EXPECT_EQ(orden.join(QLatin1Char(' ')), QString::fromLatin1(c.orden)) << c.texto << ": " << qPrintable(termino);
        // Five columns need four " or ", the same as the blanks in the expected list, so a column
        // lost or tested twice shows here too.
        EXPECT_EQ(termino.count(QStringLiteral(" or ")), QString::fromLatin1(c.orden).count(QLatin1Char(' '))) << c.texto;
    }
}

TEST(ColumnasGuardadas, KeyDropsThePasswordItem)
{
    // The item is found in any case and cut through the first semicolon after it, so y remains as
    // an item of its own.
    EXPECT_EQ(columnas::SinPassword(QStringLiteral("@Servidor=S;@PASSWORD=x;y;@Usuario=U")),
              QStringLiteral("@Servidor=S;y;@Usuario=U"));
    // Last item: removed to the end, never stored.
    EXPECT_EQ(columnas::SinPassword(QStringLiteral("@Usuario=U;@Password=secreta")), QStringLiteral("@Usuario=U;"));
    // The form name is cut to 100 characters, here from a program name plus 120 more.
    EXPECT_EQ(columnas::Formulario(QStringLiteral("Prog"), QString(120, QLatin1Char('x'))).size(), 100);
}

TEST(ColumnasGuardadas, StoredValueKeepsBracketedBlanks)
{
    const QString sel = QStringLiteral("CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [Precio Venta], ID");
    const QString v = columnas::ValorGuardado(sel);
    // Commas become bars and blanks outside brackets go, while the blank in [Precio Venta] belongs
    // to the name and must survive.
    EXPECT_EQ(v, QStringLiteral("CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[Precio Venta]|ID"));
    // Reading back restores the commas but not the blanks. The SQL still parses, because the
    // parenthesis and the bracket separate AS from its neighbours.
    EXPECT_EQ(columnas::CamposDeValor(v), QStringLiteral("CONVERT(NVARCHAR,[FECHA],103)AS[FECHA],[Precio Venta],ID"));
    EXPECT_EQ(columnas::SentenciaLeer(QStringLiteral("P"), QStringLiteral("O'Neil")),
              QStringLiteral("SELECT * FROM TA_CONFIG_FORM WHERE FORMULARIO = 'P' AND USUARIO = 'O''Neil' AND NOMBRE = '@QVDBGRID'"));
}

} // namespace
