// The statement the lookup service lists for each road: the table's record
// of the definition file, the caller's SELECT, the optional statement and
// the table's own columns.
#include "lookup/ArmaConsulta.h"
#include "lookup/MascarasConsulta.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using lookup::Camino;

namespace {

// One request and the result expected for it. sql holds either a bare table name or a complete
// SELECT, and nombre is printed only when a check fails.
struct Caso {
    const char *nombre;
    const char *sql;
    const char *campoBusqueda;
    const char *where;
    const char *opcional;
    bool mascaras;
    const char *sentencia;
    const char *campoDevuelto; // CampoBusqueda written back
    const char *whereDevuelto;
    Camino camino;
};

// Statements are compared character for character, so the doubled blanks matter: "TITULO = 0"
// becomes " (TITULO = 0) " and, placed between "WHERE " and " ORDER BY", gives two blanks on each
// side. With Camino::Preparada the returned where includes the WHERE keyword unless the caller's
// text already has one, and the search field neither changes nor adds an ORDER BY. On the other
// roads the returned where is the condition alone, and an empty search field comes back as the
// column used for ordering.
const Caso kCasos[] = {
    {"articulos del archivo", "V_MA_ARTICULOS", "", "", "", true,
     "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION",
     "DESCRIPCION", "", Camino::Mascara},
    {"proveedores con baja", "vt_proveedores", "", "", "", true,
     "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
     "RAZON_SOCIAL", "", Camino::Mascara},
    {"where del llamador", "MA_CUENTAS", "CODIGO", "TITULO = 0", "", true,
     "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  WHERE  (TITULO = 0)  ORDER BY CODIGO", "CODIGO",
     " (TITULO = 0) ", Camino::Mascara},
    {"el filtro del registro gana", "V_TA_FILTRADA", "", "x=1", "", true,
     "SELECT TOP 1000 Nombre,Codigo FROM V_TA_FILTRADA  with(nolock)  WHERE Activo = 1 ORDER BY Nombre", "Nombre", " (x=1) ",
     Camino::Mascara},
    {"una sola columna", "V_TA_UNA", "", "", "", true,
     "SELECT TOP 1000 Nombre FROM V_TA_UNA  with(nolock)  ORDER BY Nombre", "Nombre", "", Camino::Mascara},
    {"select en minusculas", "select idarticulo from v_ma_articulos a join xv_ma_articulos b on 1=1 where 'V_MA_ARTICULOS' = ''",
     "", "", "", true,
     "select idarticulo from VT_MA_ARTICULOS a join xv_ma_articulos b on 1=1 where 'V_MA_ARTICULOS' = ''", "", "",
     Camino::Preparada},
    {"select con where", "SELECT * FROM V_TA_RUBROS", "X", "x=1", "", true, "SELECT * FROM V_TA_RUBROS WHERE  (x=1) ", "X",
     " WHERE  (x=1) ", Camino::Preparada},
    {"where que ya trae where", "SELECT * FROM T", "", "(1=1) where a=b", "", true, "SELECT * FROM T(1=1) where a=b", "",
     "(1=1) where a=b", Camino::Preparada},
    {"sentencia opcional", "V_TA_RUBROS", "", "", "select DESCRIPCION,IDRUBRO from V_TA_RUBROS ", true,
     "select DESCRIPCION,IDRUBRO from V_TA_RUBROS ", "", "", Camino::Opcional},
    {"unidades sin archivo", "V_TA_Unidad", "", "", "", false,
     "SELECT TOP 1000 Descripcion,IdUnidad FROM V_TA_Unidad  ORDER BY IdUnidad", "IdUnidad", "", Camino::Columnas},
    {"depositos con where", "v_ta_deposito", "X", "a=1", "", false,
     "SELECT TOP 1000 Descripcion,Unidad,IdDeposito FROM v_ta_deposito WHERE   (a=1)  ORDER BY IdDeposito", "IdDeposito",
     " (a=1) ", Camino::Columnas},
    {"columnas propias", "V_TA_RUBROS", "", "", "", true,
     "SELECT TOP 1000 Descripcion,Codigo FROM V_TA_RUBROS  ORDER BY Descripcion", "Descripcion", "", Camino::Columnas},
    {"columnas propias con id", "V_MV_TROPA_STOCK", "", "", "", false,
     "SELECT TOP 1000 ID,kg,idTropa FROM V_MV_TROPA_STOCK  ORDER BY ID", "ID", "", Camino::Columnas},
    {"tabla ilegible: sin order by vacio", "NO_EXISTE", "", "", "", false, "SELECT TOP 1000  *  FROM NO_EXISTE ", "", "",
     Camino::Columnas},
    {"tabla ilegible con campo del llamador", "NO_EXISTE", "Codigo", "", "", false,
     "SELECT TOP 1000  *  FROM NO_EXISTE  ORDER BY Codigo", "Codigo", "", Camino::Columnas},
};

// Plays the part of the table's own column list, in table order. The expected statements reverse
// that order: ID, Codigo, Descripcion, FECHAHORA_GRABACION ends as "Descripcion,Codigo", without
// the leading ID and the timestamp.
QStringList Columnas(const QString &tabla)
{
    if (tabla.compare(QStringLiteral("V_TA_RUBROS"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("ID"), QStringLiteral("Codigo"), QStringLiteral("Descripcion"),
                QStringLiteral("FECHAHORA_GRABACION")};
    // Here ID comes last in the table, and the expected statement keeps it and puts it first:
    // "ID,kg,idTropa", ordered by ID.
    if (tabla == QStringLiteral("V_MV_TROPA_STOCK"))
        return {QStringLiteral("idTropa"), QStringLiteral("kg"), QStringLiteral("ID")};
    // An empty list stands for a table that cannot be read: NO_EXISTE then expects "*", and an
    // ORDER BY only if the caller named a field. V_TA_Unidad and v_ta_deposito also end here, so
    // the columns they expect do not come from this function.
    return {};
}

} // namespace

TEST(ArmaConsulta, SentenciaDeCadaCamino)
{
    testenv::TempHome home;
    const QString ruta = home.file(QStringLiteral("consultas.tvl"));
    consultas::AgregaMascaras(ruta, consultas::MascarasDefault());
    // Added to the same file as the defaults, which the other cases still need. The third value is
    // the column list between bars and the fourth the record's filter. F has a filter, which
    // replaces the caller's x=1 in the statement although where still returns " (x=1) "; U has one
    // column and no filter, so no WHERE appears.
    consultas::AgregaMascaras(ruta, {{QStringLiteral("F"), QStringLiteral("V_TA_FILTRADA"), QStringLiteral("|Nombre|Codigo|"),
                                      QStringLiteral("Activo = 1")},
                                     {QStringLiteral("U"), QStringLiteral("V_TA_UNA"), QStringLiteral("|Nombre|"), {}}});
    for (const Caso &c : kCasos) {
        // A new request for each case, because ArmaConsulta's input must not carry values over
        // from the previous one.
        lookup::PedidoConsulta p;
        p.Sql = QString::fromLatin1(c.sql);
        p.CampoBusqueda = QString::fromLatin1(c.campoBusqueda);
        p.Where = QString::fromLatin1(c.where);
        p.SentenciaOpcional = QString::fromLatin1(c.opcional);
        p.usarMascaras = c.mascaras;
        // Set even when usarMascaras is false, so in those cases the flag alone has to keep the
        // file out of use.
        p.rutaMascaras = ruta;
        p.columnasPropias = Columnas;
        const lookup::ConsultaArmada r = lookup::ArmaConsulta(p);
        EXPECT_FALSE(r.rechazada) << c.nombre;
        EXPECT_EQ(r.sentencia, QString::fromLatin1(c.sentencia)) << c.nombre;
        EXPECT_EQ(r.campoBusqueda, QString::fromLatin1(c.campoDevuelto)) << c.nombre;
        EXPECT_EQ(r.where, QString::fromLatin1(c.whereDevuelto)) << c.nombre;
        EXPECT_EQ(r.camino, c.camino) << c.nombre;
    }
}

// The three calls share one request, so their order matters: each step changes only the path or
// the search field and keeps the rest.
TEST(ArmaConsulta, SinArchivoNuncaSeEnviaElNombreSoloYUnRegistroSinColumnasSeRechaza)
{
    testenv::TempHome home;
    lookup::PedidoConsulta p;
    p.Sql = QStringLiteral("V_MA_ARTICULOS");
    p.usarMascaras = true;
    p.rutaMascaras = home.file(QStringLiteral("no-esta.tvl"));
    // With no file to read, these two columns build the statement, and the table keeps its own
    // name: no VT_MA_ARTICULOS, lock hint or SUSPENDIDO filter.
    p.columnasPropias = [](const QString &) { return QStringList{QStringLiteral("IdArticulo"), QStringLiteral("Descripcion")}; };
    EXPECT_EQ(lookup::ArmaConsulta(p).sentencia,
              QStringLiteral("SELECT TOP 1000 Descripcion,IdArticulo FROM V_MA_ARTICULOS  ORDER BY Descripcion"));

    p.rutaMascaras = home.file(QStringLiteral("consultas.tvl"));
    // The lone bar is a record that names no columns. Its filter is empty too, so the SUSPENDIDO
    // condition expected below does not come from the record.
    consultas::AgregaMascaras(p.rutaMascaras, {{QStringLiteral("A"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|"), {}}});
    EXPECT_TRUE(lookup::ArmaConsulta(p).rechazada);
    // A field from the caller is enough to lift the rejection: the columns become "*" and the
    // field supplies the ORDER BY.
    p.CampoBusqueda = QStringLiteral("Descripcion");
    EXPECT_EQ(lookup::ArmaConsulta(p).sentencia,
              QStringLiteral("SELECT TOP 1000 * FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY Descripcion"));
}

TEST(ArmaConsulta, ReglasDeTextoYDeLimite)
{
    // Only the bare comparison "x=1" gets parentheses and outer blanks. Text that already has
    // parentheses, or has no comparison, returns as it was, and a single blank is not trimmed.
    struct {
        const char *where, *normal;
    } wheres[] = {{"x=1", " (x=1) "}, {"(x=1) or y", "(x=1) or y"}, {"x", "x"}, {"", ""}, {" ", " "}};
    for (const auto &w : wheres)
        EXPECT_EQ(lookup::NormalizaWhere(QString::fromLatin1(w.where)), QString::fromLatin1(w.normal)) << w.where;

    // The leading number counts and trailing text is ignored. Halves round to the even neighbour,
    // so 2.5 gives 2 and 3.5 gives 4. Blank, zero, negative or non-numeric text falls back to
    // 1000, and 1e15 is held at the largest 32-bit signed integer.
    struct {
        const char *valor;
        int top;
    } tops[] = {{" ", 1000}, {"", 1000}, {"0", 1000}, {"abc", 1000}, {"250", 250}, {"250 filas", 250}, {"2.5", 2}, {"3.5", 4},
            // Limits a statement cannot hold.
            {"-5", 1000}, {"1e15", 2147483647}};
    for (const auto &t : tops)
        EXPECT_EQ(lookup::TopConsulta(QString::fromLatin1(t.valor)), t.top) << t.valor;

    // Covers the limits of a match: any letter case and a bracketed name are replaced, while a
    // quoted literal and the longer name V_MA_ARTICULOS_2 stay untouched.
    const QString sql = QStringLiteral("SELECT v_ma_articulos.X, VT_MA_ARTICULOS.Y, 'V_MA_ARTICULOS' FROM V_MA_ARTICULOS_2, [V_MA_ARTICULOS]");
    EXPECT_EQ(lookup::ReemplazaIdentificador(sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS")),
              QStringLiteral("SELECT VT_MA_ARTICULOS.X, VT_MA_ARTICULOS.Y, 'V_MA_ARTICULOS' FROM V_MA_ARTICULOS_2, [VT_MA_ARTICULOS]"));
    // The replacement name does not count as the original, so a statement already rewritten is not
    // taken as naming the old table.
    EXPECT_FALSE(lookup::NombraIdentificador(QStringLiteral("select * from VT_MA_ARTICULOS"), QStringLiteral("V_MA_ARTICULOS")));
}
