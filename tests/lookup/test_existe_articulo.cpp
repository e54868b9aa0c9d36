// Article code resolution against the fixture articles: every attempt of the
// chain, the quantity prefix, the batch syntax, scale labels, supplier codes
// and the business-unit check.
#include "BaseConsultas.h"

#include "lookup/ExisteArticulo.h"
#include "startup/ValoresInicio.h"
#include "platform/ado/FaultInjection.h"
#include "platform/vb/Constants.h"
#include "tests/support/Respondedor.h"

namespace {

struct Entrada {
    Entrada(QString c, bool primero = false, QString cta = {}, QString lst = {}, QString tipo = {}, short m = 0)
        : codigo(std::move(c)), barraPrimero(primero), cuenta(std::move(cta)), lista(std::move(lst)),
          tipoComprobante(std::move(tipo)), modo(m)
    {
    }
    QString codigo;
    bool barraPrimero;
    QString cuenta;
    QString lista;
    QString tipoComprobante;
    short modo;
};

struct Salida {
    bool resultado = false;
    QString codigo;
    ado::Recordset rs = ado::Recordset::Nothing();
    bool barraPrimero = false;
    QString descripcion = QStringLiteral("sin tocar");
    QString unidad = QStringLiteral("sin tocar");
    double cantidad = -1;
    QString lote = QStringLiteral("sin tocar");
    short modo = 0;
};

Salida Resolver(const Entrada &e)
{
    Salida s;
    s.codigo = e.codigo;
    s.barraPrimero = e.barraPrimero;
    s.modo = e.modo;
    vb::Moneda importe;
    s.resultado = ExisteArticulo(s.codigo, s.rs, true, s.barraPrimero, s.descripcion, e.cuenta, s.unidad, e.lista,
                                 s.cantidad, importe, s.lote, e.tipoComprobante, s.modo);
    return s;
}

} // namespace

class ResolucionArticulo : public BaseConsultas {};

TEST_F(ResolucionArticulo, CadaIntentoDevuelveElCodigoGuardado)
{
    struct Caso {
        const char *nombre;
        Entrada entrada;
        bool resultado;
        const char *codigo; // expected code, trimmed
        const char *unidad;
    } casos[] = {
        {"codigo", {QStringLiteral("12345")}, true, "12345", "1"},
        {"codigo con blancos", {QStringLiteral("  12345 ")}, true, "12345", "1"},
        {"codigo de barras", {QStringLiteral("7790001")}, true, "12345", "1"},
        {"barra DUN", {QStringLiteral("17790001")}, true, "12345", "1"},
        {"barra de unidad", {QStringLiteral("27790001")}, true, "12345", "1"},
        {"barra antes que codigo", {QStringLiteral("4444"), true}, true, "5555", "1"},
        {"codigo antes que barra", {QStringLiteral("4444"), false}, true, "4444", "1"},
        {"proveedor", {QStringLiteral("PRV-1"), false, QStringLiteral("P001")}, true, "12345", "1"},
        {"proveedor de otra cuenta", {QStringLiteral("PRV-1"), false, QStringLiteral("P002")}, false, "PRV-1", ""},
        {"sin cuenta no hay proveedor", {QStringLiteral("PRV-1")}, false, "PRV-1", ""},
        {"lista de compra", {QStringLiteral("PL-9"), false, QStringLiteral("P001"), QStringLiteral("2")}, true, "12345", "1"},
        // The price row names AB.12, which no article has as code: its
        // dotted supplier code finds article 777, whose code goes back.
        {"lista y codigo con punto", {QStringLiteral("PL-X"), false, QStringLiteral("P001"), QStringLiteral("2")}, true, "777", "1"},
        {"codigo con punto", {QStringLiteral("AB.12"), false, QStringLiteral("P001")}, true, "777", "1"},
        {"etiqueta negativa de 14", {QStringLiteral("-2000001234567")}, true, "023456789012", "1"},
        {"etiqueta negativa de 13", {QStringLiteral("-023456789012")}, true, "023456789012", "1"},
        {"codigo de 25", {QStringLiteral("1234567890123456789012345")}, true, "1234567890123456789012345", "1"},
        // One character more is no article, never the 25-character one.
        {"codigo de 26", {QStringLiteral("12345678901234567890123456")}, false, "12345678901234567890123456", ""},
        {"inexistente", {QStringLiteral("NOEXISTE")}, false, "NOEXISTE", ""},
    };
    for (const Caso &c : casos) {
        const Salida s = Resolver(c.entrada);
        EXPECT_EQ(s.resultado, c.resultado) << c.nombre;
        EXPECT_EQ(s.codigo.trimmed(), QString::fromLatin1(c.codigo)) << c.nombre;
        EXPECT_EQ(s.unidad.trimmed(), QString::fromLatin1(c.unidad)) << c.nombre;
        ASSERT_FALSE(s.rs.IsNothing()) << c.nombre;
        EXPECT_EQ(s.rs.State(), 1L) << c.nombre;
        if (c.resultado) {
            EXPECT_EQ(s.codigo.size(), 25) << c.nombre;
            EXPECT_EQ(s.rs.Fields(QStringLiteral("IdArticulo")).Value().toString(), s.codigo) << c.nombre;
            EXPECT_NE(s.descripcion, QStringLiteral("sin tocar")) << c.nombre;
        } else {
            // Empty, but with the view's columns for the forms' save.
            EXPECT_TRUE(s.rs.Eof()) << c.nombre;
            EXPECT_GE(s.rs.Fields().IndexOf(QStringLiteral("PRECIO1")), 0) << c.nombre;
            EXPECT_EQ(s.descripcion, QStringLiteral("sin tocar")) << c.nombre;
        }
    }
}

// The link lost at the chain's first question, by code (the data layer
// reports it and opens the link again): the code column, which the chain
// asks again at its end, is asked again there, so an existing article is not
// taken for a new one; a code that is no article still is none.
TEST_F(ResolucionArticulo, CodigoSinRespuestaPorEnlacePerdidoSeVuelveAPreguntar)
{
    struct Caso {
        const char *codigo;
        bool resultado;
    } casos[] = {{"12345", true}, {"NOEXISTE", false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        testenv::Respondedor operador;
        ado::fault::BreakLinkAtExecute(1, 1);
        const Salida s = Resolver({QString::fromLatin1(c.codigo)});
        ado::fault::Reset();
        EXPECT_EQ(operador.cajas.size(), 1u); // the data layer's report of the lost link
        EXPECT_EQ(s.resultado, c.resultado);
        EXPECT_EQ(s.codigo.trimmed(), QString::fromLatin1(c.codigo));
        data::LiberaInstancias();
        Abre(*gConexion);
    }
}

TEST_F(ResolucionArticulo, PrefijoDeCantidadLoteYCodigosCortos)
{
    gAsignacionLoteING = true;
    struct Caso {
        const char *codigo;
        bool resultado;
        double cantidad;
        const char *lote;
        const char *codigoFinal;
    } casos[] = {
        {"3*12345", true, 3, "sin tocar", "12345"},
        {"0*12345", false, 0, "sin tocar", "0*12345"},
        {"2*", false, -1, "sin tocar", "2*"},
        {"15A12345", true, -1, "15", "12345"},
        {"a12345", true, -1, "", "12345"},
        {"B12345", false, -1, "sin tocar", "B12345"},
        {"15A", false, -1, "sin tocar", "15A"},
        {"2*15A12345", true, 2, "15", "12345"},
        // With a quantity the minus sign of a scale label stays.
        {"2*-023456789012", false, 2, "sin tocar", "-023456789012"},
    };
    for (const Caso &c : casos) {
        const Salida s = Resolver({QString::fromLatin1(c.codigo)});
        EXPECT_EQ(s.resultado, c.resultado) << c.codigo;
        EXPECT_EQ(s.cantidad, c.cantidad) << c.codigo;
        EXPECT_EQ(s.lote, QString::fromLatin1(c.lote)) << c.codigo;
        EXPECT_EQ(s.codigo.trimmed(), QString::fromLatin1(c.codigoFinal)) << c.codigo;
    }
    // Without the batch setting the letter is part of the code.
    gAsignacionLoteING = false;
    EXPECT_FALSE(Resolver({QStringLiteral("15A12345")}).resultado);

    // The article program takes the asterisk and the letter literally.
    InstallationSettings::Current().setValue(startup::kGrupoPrograma, QStringLiteral("ProgramasArticulos"),
                                             QStringLiteral("Otro, MaestroArticulos"));
    gAsignacionLoteING = true;
    EXPECT_FALSE(Resolver({QStringLiteral("3*12345")}).resultado);
    EXPECT_FALSE(Resolver({QStringLiteral("15A12345")}).resultado);

    // Three characters or fewer never try the barcode first.
    const Salida corto = Resolver({QStringLiteral("99"), true});
    EXPECT_TRUE(corto.resultado);
    EXPECT_FALSE(corto.barraPrimero);
    EXPECT_TRUE(Resolver({QStringLiteral("7790001"), true}).barraPrimero);

    // A blank code changes nothing.
    const Salida blanco = Resolver({QStringLiteral("   ")});
    EXPECT_FALSE(blanco.resultado);
    EXPECT_TRUE(blanco.rs.IsNothing());
    EXPECT_EQ(blanco.unidad, QStringLiteral("sin tocar"));
}

TEST_F(ResolucionArticulo, UnidadDeNegocioEnLosProgramasDeVenta)
{
    gRazonSocialPorUneg = true;
    gUNegocio = QStringLiteral("   1");
    // Not a sales program: no check.
    EXPECT_TRUE(Resolver({QStringLiteral("12345")}).resultado);

    InstallationSettings::Current().setValue(startup::kGrupoPrograma, QStringLiteral("ProgramasVentas"),
                                             QStringLiteral("maestroarticulos"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("unidad de negocio distinta"), vb::vbOKOnly);
        const Salida s = Resolver({QStringLiteral("12345")});
        EXPECT_FALSE(s.resultado);
        // The refused article is still described.
        EXPECT_EQ(s.codigo, R(QStringLiteral("12345")));
        EXPECT_EQ(s.descripcion, QStringLiteral("Leche entera"));
    }
    const Salida avisa = Resolver({QStringLiteral("12345"), false, {}, {}, {}, 1});
    EXPECT_TRUE(avisa.resultado);
    EXPECT_EQ(avisa.modo, 2);
    EXPECT_TRUE(Resolver({QStringLiteral("12345"), false, {}, {}, QStringLiteral("np")}).resultado);
    EXPECT_TRUE(Resolver({QStringLiteral("12345"), false, {}, {}, {}, 5}).resultado);
    // Same unit: accepted.
    EXPECT_TRUE(Resolver({QStringLiteral("777")}).resultado);
}

TEST_F(ResolucionArticulo, LaFormaCortaDejaLaFilaEditable)
{
    QString codigo = QStringLiteral("7790001");
    ado::Recordset rs;
    ASSERT_TRUE(ExisteArticulo(codigo, rs, false));
    EXPECT_EQ(codigo, R(QStringLiteral("12345")));
    EXPECT_EQ(rs.Fields(QStringLiteral("UDBASE")).Value().toString(), QStringLiteral("   1"));
    EXPECT_NE(rs.LockType(), 1L);
}

TEST_F(ResolucionArticulo, UnaBarraAlternativaDaSuPropiaUnidadPorNombre)
{
    struct Caso {
        const char *codigo;
        const char *idUnidad; // IDUNIDAD read by name
    } casos[] = {
        {"17790001", "6"}, // the DUN barcode's own unit (UD_TTE)
        {"27790001", "1"}, // no unit of its own: the article's
        {"12345", "1"},
    };
    for (const Caso &c : casos) {
        const Salida s = Resolver({QString::fromLatin1(c.codigo)});
        ASSERT_TRUE(s.resultado) << c.codigo;
        EXPECT_EQ(s.rs.Fields(QStringLiteral("IDUNIDAD")).Value().toString().trimmed(), QString::fromLatin1(c.idUnidad))
            << c.codigo;
        // The base unit stays the article's.
        EXPECT_EQ(s.rs.Fields(QStringLiteral("UDBASE")).Value().toString().trimmed(), QStringLiteral("1")) << c.codigo;
        EXPECT_EQ(s.unidad.trimmed(), QStringLiteral("1")) << c.codigo;
    }
}

TEST_F(ResolucionArticulo, UnaCantidadFueraDeRangoSeRechazaConUnMensaje)
{
    ui::Script guion;
    guion.expectMsgBox(vb::vbOK, QStringLiteral("La cantidad 1e308 está fuera de rango."));
    const Salida s = Resolver({QStringLiteral("1e308*101")});
    guion.verify();
    EXPECT_FALSE(s.resultado);
    EXPECT_EQ(s.cantidad, -1);
    EXPECT_EQ(s.codigo, QStringLiteral("1e308*101"));
    // A quantity in range still works, and the article program has no prefixes.
    EXPECT_TRUE(lookup::PrefijoFueraDeRango(QStringLiteral("3*12345")).isEmpty());
    InstallationSettings::Current().setValue(startup::kGrupoPrograma, QStringLiteral("ProgramasArticulos"),
                                             QStringLiteral("MaestroArticulos"));
    EXPECT_TRUE(lookup::PrefijoFueraDeRango(QStringLiteral("1e308*101")).isEmpty());
}
