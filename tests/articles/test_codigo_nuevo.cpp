// The new-code search both article forms use: as the edit form asks it (a
// proposal that passes over codes beginning with 0) and as the quick-entry
// save asks it (zeros kept, searched upward while taken, refused when
// another way resolves it), on the same stored codes; and a read that fails
// anywhere in it proposes nothing.
#include "tests/support/TablaLecturas.h"

#include "articles/CodigoNuevo.h"
#include "data/DB_Dll.h"
#include "platform/ado/FaultInjection.h"
#include "platform/ui/Script.h"
#include "startup/InstallationSettings.h"

#include <memory>
#include <ostream>
#include <vector>

namespace codigos {
static void PrintTo(Resultado r, std::ostream *os) { *os << int(r); }
} // namespace codigos

namespace {

using codigos::Resultado;

const codigos::BusquedaCodigo kEdicion{};
const codigos::BusquedaCodigo kAlta{true, true, {}};

class CodigoNuevo : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        InstallationSettings::Reload();
        Abre(*gConexion);
    }
    void TearDown() override
    {
        ado::fault::Reset();
        BaseDePrueba::TearDown();
    }

    // An article under code, right-aligned to 25; "<" first stores the rest
    // as it is (a code typed left-aligned elsewhere).
    static void Agrega(const QString &codigo, const QString &barra = QString())
    {
        const QString id = codigo.startsWith(QLatin1Char('<')) ? codigo.mid(1) : codigo.rightJustified(25);
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, CodigoBarra) "
                                               "VALUES ('%1', 'Articulo', '  UD', %2)")
                                    .arg(id, barra.isEmpty() ? QStringLiteral("NULL")
                                                             : QLatin1Char('\'') + barra.rightJustified(25) + QLatin1Char('\'')));
    }
};

TEST_F(CodigoNuevo, BothFormsOnTheSameCodes)
{
    const QString nueves24(24, QLatin1Char('9')), nueves25(25, QLatin1Char('9'));
    const QString diez24 = QLatin1Char('1') + QString(24, QLatin1Char('0'));
    const struct Caso {
        const char *que;
        std::vector<QString> codigos;
        Resultado edicion;
        QString propuesto;
        Resultado alta;
        QString nuevo;
        QString barra = QString(); // of the first code's article
    } casos[] = {
        {"empty table", {}, Resultado::Propuesto, "1", Resultado::Propuesto, "1"},
        {"22 blanks and 117", {"117", "5"}, Resultado::Propuesto, "118", Resultado::Propuesto, "118"},
        {"letters, an e, letters after digits", {"A100", "99", "12e4", "10A"}, Resultado::Propuesto, "100",
         Resultado::Propuesto, "100"},
        {"leading zeros", {"0099", "57"}, Resultado::Propuesto, "58", Resultado::Propuesto, "0100"},
        {"only zeros", {"007"}, Resultado::Propuesto, "1", Resultado::Propuesto, "008"},
        {"blanks only, a blank inside", {"", "12 4", "41"}, Resultado::Propuesto, "42", Resultado::Propuesto, "42"},
        {"next taken left-aligned", {"5", "<6"}, Resultado::Propuesto, "6", Resultado::Propuesto, "7"},
        {"24 nines", {nueves24}, Resultado::Propuesto, diez24, Resultado::Propuesto, diez24},
        {"full-width numbers above", {nueves24, "1000000000000000000000041", "100000000000000000000004A"},
         Resultado::Propuesto, "1000000000000000000000042", Resultado::Propuesto, diez24},
        {"25 nines", {nueves24, nueves25}, Resultado::SinNumeroLibre, "10000000000000000000000000", Resultado::Propuesto,
         diez24},
        {"25 nines, the next taken", {nueves24, diez24, nueves25}, Resultado::SinNumeroLibre,
         "10000000000000000000000000", Resultado::SinNumeroLibre, "10000000000000000000000000"},
        {"next is another article's barcode", {"5"}, Resultado::Propuesto, "6", Resultado::Resuelto, "6", "6"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM MA_ARTICULOS"));
        for (size_t i = 0; i < c.codigos.size(); ++i)
            Agrega(c.codigos[i], i == 0 ? c.barra : QString());
        ui::Script s; // the search itself shows nothing
        const codigos::CodigoNuevo e = codigos::BuscaCodigoNuevo(kEdicion);
        EXPECT_EQ(e.resultado, c.edicion);
        EXPECT_EQ(e.codigo.toStdString(), c.propuesto.toStdString());
        const codigos::CodigoNuevo a = codigos::BuscaCodigoNuevo(kAlta);
        EXPECT_EQ(a.resultado, c.alta);
        EXPECT_EQ(a.codigo.toStdString(), c.nuevo.toStdString());
    }
}

// 25-digit numbers in use one after another: the quick entry's search
// jumps past them instead of stepping through until its bound refuses a
// code while free ones follow.
class CodigoNuevoLleno : public CodigoNuevo {
protected:
    QString Fixture() const override
    {
        return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
                              "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
                              "SELECT '1' || printf('%024d', x), 'Lleno', '  UD' FROM n;\n"
                              "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
                              "VALUES (' 999999999999999999999999', 'Nueves', '  UD');\n");
    }
};

TEST_F(CodigoNuevoLleno, FullWidthCodesInUseArePassedAtOnce)
{
    ui::Script s;
    for (const codigos::BusquedaCodigo &b : {kEdicion, kAlta}) {
        QStringList pasos;
        codigos::BusquedaCodigo conPasos = b;
        conPasos.progreso = [&](const QString &t) { pasos << t; };
        const codigos::CodigoNuevo n = codigos::BuscaCodigoNuevo(conPasos);
        EXPECT_EQ(n.resultado, Resultado::Propuesto) << b.libre;
        EXPECT_EQ(n.codigo.toStdString(), "1000000000000000000001001") << b.libre;
        EXPECT_LE(pasos.size(), 1) << b.libre;
    }
}

// The link broken at each statement of the search in turn, once or for
// good, every error report answered Retry, Ignore or Abort: the search
// gives what it gives on a sound link, or it proposes nothing and the
// operator was told; never another code (one read as free or as the first
// would be a guess).
TEST_F(CodigoNuevo, AFailedReadProposesNothing)
{
    Agrega(QStringLiteral("5"));
    Agrega(QStringLiteral("<6"));
    for (const codigos::BusquedaCodigo &b : {kEdicion, kAlta}) {
        SCOPED_TRACE(b.libre ? "quick entry" : "edit form");
        const int desde = ado::fault::ExecuteCalls();
        const codigos::CodigoNuevo sano = codigos::BuscaCodigoNuevo(b);
        const int sentencias = ado::fault::ExecuteCalls() - desde;
        ASSERT_EQ(sano.resultado, Resultado::Propuesto);
        ASSERT_GT(sentencias, 1);
        for (int n = 1; n <= sentencias; ++n)
            for (const int respuesta : {vb::vbRetry, vb::vbIgnore, vb::vbAbort})
                for (const int veces : {1, 1000}) {
                    SCOPED_TRACE(testing::Message() << "statement " << n << ", " << NombreRespuesta(respuesta) << ", "
                                                    << veces << " breaks");
                    RespondedorFijo r(respuesta);
                    ado::fault::Reset();
                    ado::fault::BreakLinkAtExecute(n, veces);
                    const codigos::CodigoNuevo c = codigos::BuscaCodigoNuevo(b);
                    ado::fault::Reset();
                    const bool comoSano = c.resultado == sano.resultado && c.codigo == sano.codigo;
                    const bool nada = c.resultado == Resultado::LecturaFallida && c.codigo.isEmpty() && !r.cajas.empty();
                    const bool bien = veces > 1 ? nada : respuesta == vb::vbRetry ? comoSano : comoSano || nada;
                    EXPECT_TRUE(bien) << int(c.resultado) << " [" << c.codigo.toStdString() << "] " << r.cajas.size()
                                      << " boxes";
                }
    }
}

} // namespace
