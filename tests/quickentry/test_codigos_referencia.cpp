// Reference codes by description on a real embedded database: found, made
// with the next free code of each range, families by level, colours and
// sizes in the settings table, the fixed sex letters, failures.
#include "tests/quickentry/EntornoQuickEntry.h"
#include "tests/support/TablaLecturas.h"

#include "platform/ado/FaultInjection.h"

#include "platform/vb/Constants.h"
#include "platform/vb/ErrorVB.h"
#include "articles/CodigosReferencia.h"

#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using quickentry::ElCodigo;

namespace {

class CodigosReferencia : public EntornoQuickEntry {};

QString codigo(const QString &tabla, const QString &descripcion)
{
    QString v = descripcion;
    return ElCodigo(tabla, v);
}

TEST_F(CodigosReferencia, FoundAsStoredAndCleaned)
{
    Ejecuta(QStringLiteral("INSERT INTO V_TA_TipoArticulo (IdTipo, Descripcion) VALUES ('  12', 'OBrien Ltd.')"));
    QString v = QStringLiteral("O'Brien, \"Ltd.\"");
    EXPECT_EQ(ElCodigo(QStringLiteral("V_TA_TipoArticulo"), v), QStringLiteral("  12"));
    EXPECT_EQ(v, QStringLiteral("OBrien Ltd."));
    // Any case selects the kind.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("OBrien Ltd.")), QStringLiteral("  12"));
    EXPECT_EQ(Cuenta(QStringLiteral("TA_TipoArticulo")), 1);
}

TEST_F(CodigosReferencia, NextFlatCodeByRange)
{
    struct Caso {
        QStringList existentes;
        const char *esperado;
    } casos[] = {
        {{}, "1000"},
        {{"   1", "   2", "  12"}, " 013"},
        {{" 999"}, "1000"},
        {{" 999", "1000", "1999"}, "2000"},
        {{" 999", "1999", "2999", "3999", "4999", "5999", "6999", "7999", "8999", "9999"}, "A001"},
        {{" 999", "1999", "2999", "3999", "4999", "5999", "6999", "7999", "8999", "9999", "A041"}, "A042"},
        {{" 999", "1999", "2999", "3999", "4999", "5999", "6999", "7999", "8999", "9999", "A999"}, "B001"},
    };
    for (const Caso &c : casos) {
        Ejecuta(QStringLiteral("DELETE FROM TA_Rubros"));
        int n = 0;
        for (const QString &e : c.existentes)
            Ejecuta(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('%1', 'R%2')").arg(e).arg(++n));
        QString v = QStringLiteral("NUEVO");
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_rubros"), v), QString::fromLatin1(c.esperado))
            << c.existentes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Valor(QStringLiteral("SELECT IdRubro FROM TA_Rubros WHERE Descripcion = 'NUEVO'")).toString(),
                  QString::fromLatin1(c.esperado));
    }
    // The code made first is the largest of its range afterwards.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_rubros"), QStringLiteral("OTRO")), QStringLiteral("B002"));
}

TEST_F(CodigosReferencia, UnitsAndEmptyDescriptions)
{
    EXPECT_EQ(codigo(QStringLiteral("v_ta_Unidad"), QStringLiteral("LITRO")), QStringLiteral("1000"));
    EXPECT_EQ(codigo(QStringLiteral("v_ta_unidad"), QStringLiteral("LITRO")), QStringLiteral("1000"));
    // An empty description names nothing: no row, no code.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_unidad"), QStringLiteral("   ")), QString());
    EXPECT_EQ(Cuenta(QStringLiteral("TA_Unidad")), 1);
    // Unknown kinds do nothing but clean the description.
    QString v = QStringLiteral("a,b");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_otra"), v), QString());
    EXPECT_EQ(v, QStringLiteral("ab"));
}

TEST_F(CodigosReferencia, ANonNumericMaximumEndsTheCall)
{
    Ejecuta(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES (' 999', 'A')"));
    Ejecuta(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('1-AB', 'B')"));
    QString v = QStringLiteral("NUEVO");
    EXPECT_THROW(ElCodigo(QStringLiteral("v_ta_rubros"), v), vb::ErrorVB);
    EXPECT_EQ(Cuenta(QStringLiteral("TA_Rubros WHERE Descripcion = 'NUEVO'")), 0);
}

TEST_F(CodigosReferencia, AFailedInsertIsReportedAndGivesNoCode)
{
    // A description longer than the column is refused by the database.
    ui::Script s;
    s.expectMsgBox(vb::vbOK);
    EXPECT_EQ(codigo(QStringLiteral("v_ta_rubros"), QString(200, QLatin1Char('X'))), QString());
    EXPECT_EQ(Cuenta(QStringLiteral("TA_Rubros")), 0);
}

TEST_F(CodigosReferencia, FamiliesByLevelUnderTheirParent)
{
    const QString sep(QChar(0xFF));
    QString v = QStringLiteral("LIMPIEZA") + sep + QStringLiteral("DETERGENTES");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), v), QStringLiteral("0101"));
    EXPECT_EQ(v, QStringLiteral("DETERGENTES"));
    EXPECT_EQ(Cuenta(QStringLiteral("TA_FAMILIAS")), 2);
    // Again: found, nothing made.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_familias"), QStringLiteral("LIMPIEZA") + sep + QStringLiteral("DETERGENTES")),
              QStringLiteral("0101"));
    EXPECT_EQ(Cuenta(QStringLiteral("TA_FAMILIAS")), 2);
    // The same second level under another parent is a family of its own.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_familias"), QStringLiteral("BEBIDAS") + sep + QStringLiteral("DETERGENTES")),
              QStringLiteral("0201"));
    // An empty first level: the second is numbered after the largest code of
    // its length, whatever its parent.
    EXPECT_EQ(codigo(QStringLiteral("v_ta_familias"), sep + QStringLiteral("JABONES")), QStringLiteral("0202"));
    EXPECT_EQ(codigo(QStringLiteral("v_ta_familias"), QString()), QString());
}

// A level holds 99 codes of two digits: the next one is refused, never
// made one character longer (the hundredth child of "01" would be "01100",
// a child of "0110" to every reader of the tree).
TEST_F(CodigosReferencia, AFullFamilyLevelIsRefusedNotWidened)
{
    const QString sep(QChar(0xFF));
    const QString bajoRaiz = QStringLiteral("RAIZ") + sep + QStringLiteral("NUEVA");
    struct Caso {
        const char *nombre;
        QString padre;    // the families 01..hijos are made under it ("": the top)
        int hijos;
        QString camino;   // the description asked for
        QString esperado; // the code; empty: refused
    } casos[] = {
        {"the 99th child still fits", QStringLiteral("01"), 98, bajoRaiz, QStringLiteral("0199")},
        {"the 100th child", QStringLiteral("01"), 99, bajoRaiz, QString()},
        {"the 100th top family", QString(), 99, QStringLiteral("NUEVA"), QString()},
        {"a full top level leaves room below it", QString(), 99, QStringLiteral("F07") + sep + QStringLiteral("NUEVA"),
         QStringLiteral("0701")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Ejecuta(QStringLiteral("DELETE FROM TA_FAMILIAS"));
        QStringList filas;
        if (!c.padre.isEmpty())
            filas << QStringLiteral("('%1', 'RAIZ')").arg(c.padre);
        for (int i = 1; i <= c.hijos; ++i)
            filas << QStringLiteral("('%1%2', 'F%2')").arg(c.padre, QString::number(i).rightJustified(2, QLatin1Char('0')));
        Ejecuta(QStringLiteral("INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ") + filas.join(QLatin1Char(',')));
        const long long antes = Cuenta(QStringLiteral("TA_FAMILIAS"));
        ui::Script s;
        if (c.esperado.isEmpty())
            s.expectMsgBox(vb::vbOK, QStringLiteral("No quedan códigos libres en v_ta_familias"));
        EXPECT_EQ(codigo(QStringLiteral("v_ta_familias"), c.camino), c.esperado);
        EXPECT_EQ(Cuenta(QStringLiteral("TA_FAMILIAS")), antes + (c.esperado.isEmpty() ? 0 : 1));
        EXPECT_EQ(Cuenta(QStringLiteral("TA_FAMILIAS WHERE LEN(IdFamilia) % 2 = 1")), 0);
    }
}

TEST_F(CodigosReferencia, ColoursSizesAndSex)
{
    EXPECT_EQ(codigo(QStringLiteral("Color"), QStringLiteral(" ROJO ")), QString(24, QLatin1Char(' ')) + QLatin1Char('1'));
    EXPECT_EQ(Valor(QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'COLOR_ART_ROJO'")).toString(),
              QStringLiteral("ROJO"));
    EXPECT_EQ(codigo(QStringLiteral("Color"), QStringLiteral("AZUL")), QString(24, QLatin1Char(' ')) + QLatin1Char('2'));
    EXPECT_EQ(codigo(QStringLiteral("color"), QStringLiteral("ROJO")), QString(24, QLatin1Char(' ')) + QLatin1Char('1'));
    EXPECT_EQ(codigo(QStringLiteral("Talle"), QStringLiteral("XL")), QString(24, QLatin1Char(' ')) + QLatin1Char('1'));
    const long long antes = Cuenta(QStringLiteral("TA_CONFIGURACION"));
    EXPECT_EQ(codigo(QStringLiteral("Color"), QStringLiteral("   ")), QString());
    EXPECT_EQ(Cuenta(QStringLiteral("TA_CONFIGURACION")), antes);

    const struct {
        const char *d;
        const char *letra;
    } sexos[] = {{"masculino", "M"}, {"MEN", "M"}, {"", "F"},      {"Female", "F"}, {"derecha", "D"},
                 {"I", "I"},         {" M", "U"},  {"otro", "U"}};
    for (const auto &c : sexos)
        EXPECT_EQ(codigo(QStringLiteral("Sexo"), QString::fromLatin1(c.d)), QString::fromLatin1(c.letra)) << c.d;
}

// A description that is stored, its read failing at each statement and at
// each SQLite row step in turn (SQLite's error, a busy lock, no memory, an
// I/O error once and past the reconnection), every report answered Retry,
// Ignore or Abort: the stored code comes back, or nothing does and the
// operator was told; never a second row under a new code.
TEST_F(CodigosReferencia, AFailedReadNeverMakesASecondRow)
{
    using ado::fault::Call;
    using ado::fault::Kind;
    const QString sep(QChar(0xFF));
    Ejecuta(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES (' 010', 'ALMACEN')"));
    Ejecuta(QStringLiteral("INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'LIMPIEZA'), ('0101', 'JABONES')"));
    const QString rojo = codigo(QStringLiteral("Color"), QStringLiteral("ROJO"));
    const struct {
        const char *tabla;
        QString descripcion;
        QString esperado;
        const char *filas; // what a second row would be counted in
    } casos[] = {
        {"v_ta_rubros", QStringLiteral("ALMACEN"), QStringLiteral(" 010"), "TA_Rubros"},
        {"v_ta_familias", QStringLiteral("LIMPIEZA") + sep + QStringLiteral("JABONES"), QStringLiteral("0101"),
         "TA_FAMILIAS"},
        {"Color", QStringLiteral("ROJO"), rojo, "TA_CONFIGURACION"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabla);
        const long long filas = Cuenta(QString::fromLatin1(c.filas));
        ado::fault::Reset();
        ASSERT_EQ(codigo(QString::fromLatin1(c.tabla), c.descripcion), c.esperado);
        const int sentencias = ado::fault::ExecuteCalls();
        const int pasos = ado::fault::Calls(Call::Step);
        ASSERT_GT(pasos, 0);
        // One injected fault: what it may give.
        auto prueba = [&](const std::function<void()> &arma, int respuesta, bool sinArreglo) {
            RespondedorFijo r(respuesta);
            const long fallos = gConexion->FallosSinReconexiones();
            ado::fault::Reset();
            arma();
            QString dado;
            bool lanzado = false; // a run-time error the caller's handler reports
            try {
                dado = codigo(QString::fromLatin1(c.tabla), c.descripcion);
            } catch (const vb::ErrorVB &) {
                lanzado = true;
            }
            ado::fault::Reset();
            EXPECT_EQ(Cuenta(QString::fromLatin1(c.filas)), filas) << "[" << dado.toStdString() << "]";
            const bool comoSano = dado == c.esperado;
            const bool nada = dado.isEmpty() && (lanzado || (!r.cajas.empty() && gConexion->FallosSinReconexiones() != fallos));
            EXPECT_TRUE(sinArreglo ? nada : comoSano || nada)
                << "[" << dado.toStdString() << "] " << r.Titulos().toStdString();
        };
        for (const int respuesta : {vb::vbRetry, vb::vbIgnore, vb::vbAbort}) {
            for (int n = 1; n <= sentencias; ++n)
                for (const int veces : {1, 1000}) {
                    SCOPED_TRACE(testing::Message() << "statement " << n << ", " << NombreRespuesta(respuesta) << ", "
                                                    << veces << " breaks");
                    prueba([=] { ado::fault::BreakLinkAtExecute(n, veces); }, respuesta, veces > 1);
                }
            for (int n = 1; n <= pasos; ++n)
                for (const Kind k : {Kind::Error, Kind::Busy, Kind::NoMem, Kind::IoErr}) {
                    SCOPED_TRACE(testing::Message() << "step " << n << " " << ado::fault::Name(k) << ", "
                                                    << NombreRespuesta(respuesta));
                    prueba([=] { ado::fault::FailAt(Call::Step, n, k); }, respuesta, false);
                }
        }
    }
}

} // namespace
