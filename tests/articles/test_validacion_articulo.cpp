// Field rules of the article edit forms, without a window.
#include "articles/ValidacionArticulo.h"
#include "articles/cFormulas.h"
#include "platform/util/UtilTexto.h"

#include <gtest/gtest.h>

namespace {

const QStringList kClases{QStringLiteral("Clase 1"), QStringLiteral("Lista Mayorista"), QStringLiteral("Clase 3")};

TEST(ValidacionArticulo, EachBoxMeetsTheRuleOfItsColumn)
{
    struct Caso {
        const char *campo;
        ReglaCampo regla;
    } casos[] = {
        {"IdArticulo", ReglaCampo::Codigo},       {" idarticulo ", ReglaCampo::Codigo},
        {"TASAIVA", ReglaCampo::TasaIVA},         {"descripcion", ReglaCampo::Descripcion},
        {"IdUnidad", ReglaCampo::Unidad},         {"PRECIO1", ReglaCampo::ClasePrecio},
        {"precio8", ReglaCampo::ClasePrecio},     {"PRECIO9", ReglaCampo::Ninguna},
        {"PRECIO", ReglaCampo::Ninguna},          {"lista mayorista", ReglaCampo::ClasePrecio},
        {"Costo", ReglaCampo::Ninguna},           {"IdRubro", ReglaCampo::Ninguna},
        {"", ReglaCampo::Ninguna},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::Regla(QString::fromUtf8(c.campo), kClases), c.regla) << c.campo;
}

TEST(ValidacionArticulo, TaxRateMustBeInRangeAndEnabled)
{
    int consultas = 0;
    auto habilitadas = [&](float t) {
        ++consultas;
        return t == 21.0f || t == 10.5f;
    };
    struct Caso {
        const char *texto;
        QString mensaje;
    } casos[] = {
        {"", QString()},
        {"0", QString()},
        {"abc", QString()}, // reads as 0
        {"21", QString()},
        {"10,5", QString()},
        {"150", mensajes::TasaFueraDeRango},
        {"-1", mensajes::TasaFueraDeRango},
        {"100.01", mensajes::TasaFueraDeRango},
        {"27", mensajes::TasaNoHabilitada},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::ValidaTasaIVA(QString::fromUtf8(c.texto), habilitadas), c.mensaje) << c.texto;
    // Empty, 0 and the out-of-range rates never look at the settings.
    EXPECT_EQ(consultas, 3);
}

TEST(ValidacionArticulo, DescriptionAndUnitRequired)
{
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("  "), true), mensajes::FaltaDescripcion);
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("  "), false), QString());
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral(""), false, VarianteValidacion{true}),
              mensajes::FaltaDescripcion);
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("Agua"), true), QString());
    EXPECT_EQ(ValidacionArticulo::ValidaUnidad(QStringLiteral("   ")), mensajes::FaltaUnidad);
    EXPECT_EQ(ValidacionArticulo::ValidaUnidad(QStringLiteral("UD")), QString());
}

TEST(ValidacionArticulo, PriceBoxIsComputedAsFormula)
{
    cFormulas f;
    const auto treinta = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral(" 10*3 "), QStringLiteral("PRECIO1"));
    EXPECT_TRUE(treinta.ok);
    EXPECT_DOUBLE_EQ(util::UtilTexto::TextoANumero(treinta.texto), 30.0);

    const auto precedencia = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral("5+(1+2)*3"), QStringLiteral("PRECIO1"));
    EXPECT_DOUBLE_EQ(util::UtilTexto::TextoANumero(precedencia.texto), 14.0);

    const auto vacio = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral(""), QStringLiteral("PRECIO1"));
    EXPECT_TRUE(vacio.ok);
    EXPECT_TRUE(vacio.texto.trimmed().isEmpty());

    // Garbage never becomes a price of 0: the box keeps what was typed.
    const auto basura = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral("doce pesos"), QStringLiteral(" PRECIO1 "));
    EXPECT_FALSE(basura.ok);
    EXPECT_EQ(basura.texto, QStringLiteral("doce pesos"));
    EXPECT_EQ(basura.mensaje, QStringLiteral("El valor del campo PRECIO1 es Incorrecto"));
}

TEST(ValidacionArticulo, SuspendedMarkReadAsText)
{
    struct Caso {
        QVariant valor;
        bool suspendido;
    } casos[] = {
        {QVariant(false), false}, {QVariant(true), true},          {QVariant(0), false},
        {QVariant(1), true},      {QVariant(QStringLiteral("No")), false}, {QVariant(QStringLiteral("falso")), false},
        {QVariant(QStringLiteral("N")), false}, {QVariant(QStringLiteral("SI")), true}, {QVariant(), true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::EstaSuspendido(c.valor), c.suspendido) << c.valor.toString().toStdString();
}

TEST(ValidacionArticulo, PriceKeyFilterLetsFormulasThrough)
{
    const QChar coma(',');
    struct Caso {
        const char *texto;
        char tecla;
        int resultado;
    } casos[] = {
        {"12", '.', ','},  // a separator becomes the regional one
        {"12,5", '.', 0},  // a plain number takes one separator
        {"12,5", ',', 0},
        {"12,5*2", ',', ','}, // inside a formula separators pass as typed
        {"12,5*2", '.', '.'},
        {"", '-', '-'},    {"10", '%', '%'}, {"10", '*', '*'}, {"10", '(', '('},
        {"", 'P', 'P'},    // function and variable names
        {"10", '#', 0},    {"10", '@', 0},   {"10", 8, 8},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::FiltraTeclaPrecio(QString::fromUtf8(c.texto), c.tecla, coma), c.resultado)
            << c.texto << " + " << c.tecla;
}

} // namespace
