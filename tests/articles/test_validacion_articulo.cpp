// Field rules of the article edit forms, without a window.
#include "articles/ValidacionArticulo.h"
#include "articles/cFormulas.h"
#include "platform/util/UtilTexto.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the configured price class names that Regla receives beside the column name. The
// second entry is a custom name, so "lista mayorista" can be a price box only by matching this
// list, with case ignored.
const QStringList kClases{QStringLiteral("Clase 1"), QStringLiteral("Lista Mayorista"), QStringLiteral("Clase 3")};

// Regla trims the name and ignores case before choosing a rule. PRECIO counts as a price column
// only with a digit from 1 to 8: PRECIO9 and bare PRECIO fall to Ninguna. IdRubro also gets
// Ninguna here, because its code is checked against its table by ValidaRelacion.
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
        {"Costo", ReglaCampo::Numero},            {"IdRubro", ReglaCampo::Ninguna},
        {"impuestos", ReglaCampo::Numero},        {"CantidadPropuesta", ReglaCampo::Numero},
        {"", ReglaCampo::Ninguna},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::Regla(QString::fromUtf8(c.campo), kClases), c.regla) << c.campo;
}

// The checks run in order: empty or 0 passes, then text that is no number or lies outside the
// range is refused, and only then is the callback asked whether the rate is enabled.
TEST(ValidacionArticulo, TaxRateMustBeInRangeAndEnabled)
{
    // Counts the calls to the callback, so the test can prove that the cheaper checks come first.
    int consultas = 0;
    // Comparing floats with == works here because 21 and 10.5 have exact binary forms. A rate such
    // as 0.1 would depend on how it was rounded.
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
        {"abc", mensajes::TasaFueraDeRango}, // not a number: it would be stored as 0
        {"21x", mensajes::TasaFueraDeRango},
        {"21", QString()},
        {"10,5", QString()},
        {"150", mensajes::TasaFueraDeRango},
        {"-1", mensajes::TasaFueraDeRango},
        {"100.01", mensajes::TasaFueraDeRango},
        {"27", mensajes::TasaNoHabilitada},
    };
    // Three rows reach the callback: 21, 10,5 and 27. A new row with a rate inside the range and
    // not 0 raises the count expected below.
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::ValidaTasaIVA(QString::fromUtf8(c.texto), habilitadas), c.mensaje) << c.texto;
    // Empty, 0 and the out-of-range rates never look at the settings.
    EXPECT_EQ(consultas, 3);
}

TEST(ValidacionArticulo, DescriptionAndUnitRequired)
{
    // Blanks alone count as an empty description, and the second argument says whether that is
    // refused.
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("  "), true), mensajes::FaltaDescripcion);
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("  "), false), QString());
    // The variant set to true makes the description mandatory even though the second argument is
    // false.
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral(""), false, VarianteValidacion{true}),
              mensajes::FaltaDescripcion);
    EXPECT_EQ(ValidacionArticulo::ValidaDescripcion(QStringLiteral("Agua"), true), QString());
    EXPECT_EQ(ValidacionArticulo::ValidaUnidad(QStringLiteral("   ")), mensajes::FaltaUnidad);
    EXPECT_EQ(ValidacionArticulo::ValidaUnidad(QStringLiteral("UD")), QString());
}

// Unlike the price box, these boxes hold a plain number and do no arithmetic, so "1+1" is refused.
// An empty box passes, and the field name is trimmed before it goes into the message.
TEST(ValidacionArticulo, NumberBoxesRefuseWhatIsNoNumber)
{
    struct Caso {
        const char *texto;
        bool pasa;
    } casos[] = {{"", true}, {"  ", true}, {"12", true}, {"-3,5", true}, {" 1.5 ", true},
                 {"abc", false}, {"2l", false}, {"1+1", false}, {"5%", false}};
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::ValidaNumero(QString::fromLatin1(c.texto), QStringLiteral(" Impuestos ")),
                  c.pasa ? QString() : QStringLiteral("El valor del campo Impuestos es Incorrecto"))
            << c.texto;
    // A number its column cannot hold would stop the save (Overflow).
    struct Rango {
        // The limit depends on the column. 922337203685477 is the largest whole number a Currency
        // value holds, while CantidadPropuesta stops at 14 digits: 99999999999999 passes and one
        // more does not.
        const char *campo, *texto;
        bool pasa;
    } rangos[] = {{"Costo", "9999999999999999", false}, {"Impuestos", "-9999999999999999", false},
                  {"Costo", "922337203685477", true}, {"CantidadPropuesta", "99999999999999", true},
                  {"CantidadPropuesta", "100000000000000", false}};
    // Checks only whether there is a message, so its wording for an overflow stays free.
    for (const Rango &r : rangos)
        EXPECT_EQ(ValidacionArticulo::ValidaNumero(QString::fromLatin1(r.texto), QString::fromLatin1(r.campo)).isEmpty(),
                  r.pasa)
            << r.campo << " " << r.texto;
}

TEST(ValidacionArticulo, PriceBoxIsComputedAsFormula)
{
    cFormulas f;
    // On success texto holds the computed result instead of the formula. It is turned back into a
    // number before comparing, so the test does not depend on how the result is formatted.
    const auto treinta = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral(" 10*3 "), QStringLiteral("PRECIO1"));
    EXPECT_TRUE(treinta.ok);
    EXPECT_DOUBLE_EQ(util::UtilTexto::TextoANumero(treinta.texto), 30.0);

    // 1+2 is 3, times 3 is 9, plus 5 is 14. Working strictly from left to right after the
    // parentheses would give 24.
    const auto precedencia = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral("5+(1+2)*3"), QStringLiteral("PRECIO1"));
    EXPECT_DOUBLE_EQ(util::UtilTexto::TextoANumero(precedencia.texto), 14.0);

    // An empty price is valid and stays empty; it must not turn into 0.
    const auto vacio = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral(""), QStringLiteral("PRECIO1"));
    EXPECT_TRUE(vacio.ok);
    EXPECT_TRUE(vacio.texto.trimmed().isEmpty());

    // Garbage never becomes a price of 0: the box keeps what was typed.
    const auto basura = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral("doce pesos"), QStringLiteral(" PRECIO1 "));
    EXPECT_FALSE(basura.ok);
    EXPECT_EQ(basura.texto, QStringLiteral("doce pesos"));
    EXPECT_EQ(basura.mensaje, QStringLiteral("El valor del campo PRECIO1 es Incorrecto"));

    // What the arithmetic does not read is refused even where the number
    // check would take it: "5-" would be stored as -5.
    struct Caso {
        // An exponent needs its sign: 1E+02 is read and 1E2 is not. The range applies to the
        // result as well as to the operands: 99999999999 fits, but its square, about 1E+22, does
        // not.
        const char *texto;
        bool ok;
    } casos[] = {{"5-", false}, {"1E2", false}, {"+5", true}, {"-5", true}, {"1E+02", true}, {"12,5", true},
                 {"1.234,5", false}, {"10/0", false},
                 // Outside money's range: the save would stop on it.
                 {"9999999999999999", false}, {"-9999999999999999", false}, {"922337203685477", true},
                 {"99999999999*99999999999", false}, {"9E+300*9E+300", false},
                 // A power the arithmetic cannot take would be stored as 0.
                 {"(0-8)^0,5", false}};
    for (const Caso &c : casos) {
        const auto r = ValidacionArticulo::EvaluaPrecio(f, QString::fromLatin1(c.texto), QStringLiteral("PRECIO1"));
        EXPECT_EQ(r.ok, c.ok) << c.texto;
        // A refused formula comes back exactly as typed, so the user can correct it.
        if (!c.ok) {
            EXPECT_EQ(r.texto, QString::fromLatin1(c.texto));
        }
    }
    // The divisor becomes zero only once 2-2 is computed, so the check has to happen during
    // evaluation. This case has its own message, unlike other refused text.
    const auto cero = ValidacionArticulo::EvaluaPrecio(f, QStringLiteral("1250/(2-2)"), QStringLiteral("PRECIO1"));
    EXPECT_EQ(cero.mensaje, QStringLiteral("La fórmula del campo PRECIO1 divide por cero"));
    EXPECT_EQ(cero.texto, QStringLiteral("1250/(2-2)"));
}

TEST(ValidacionArticulo, CodesOfRelatedTablesMustExist)
{
    // Only the box's own table is asked, with the trimmed code.
    QStringList preguntas;
    // The answer has three states: true when the code exists, false when it does not, and nullopt
    // when the table could not be read. Only false may produce the "no existe" message.
    auto existe = [&](const TablaRelacionada &t, const QString &codigo) -> std::optional<bool> {
        preguntas << t.tabla + QLatin1Char('.') + t.clave + QLatin1Char('=') + codigo;
        if (codigo == QLatin1String("ROTA"))
            return std::nullopt;
        return codigo == QLatin1String("7");
    };
    // The expected question is written as table.key=code and compared with case. UD_TTE shows that
    // the key is not simply the name of the box: it is looked up by IDUNIDAD in the units table. A
    // null pregunta means nothing may be asked.
    struct Caso {
        const char *campo, *tag, *texto, *mensaje, *pregunta;
    } casos[] = {
        {"IdRubro", "v_ta_rubros", " 9999 ", "El código 9999 no existe en Rubros.", "V_TA_RUBROS.IdRubro=9999"},
        {"IdRubro", "v_ta_rubros", "7", "", "V_TA_RUBROS.IdRubro=7"},
        {"IdUnidad", "V_ta_unidad", "ZZ", "El código ZZ no existe en Unidades de Medida.", "V_TA_UNIDAD.IdUnidad=ZZ"},
        {"UD_TTE", "V_ta_unidad", "ZZ", "El código ZZ no existe en Unidades de Medida.", "V_TA_UNIDAD.IDUNIDAD=ZZ"},
        {"CuentaProveedor", "vt_proveedores", "P9", "El código P9 no existe en Proveedores.", "VT_PROVEEDORES.CODIGO=P9"},
        {"IdTipo", "V_TA_TipoArticulo", "B9", "El código B9 no existe en Marcas.", "V_TA_TipoArticulo.IdTipo=B9"},
        {"IdFamilia", "V_TA_FAMILIAS", "0199", "El código 0199 no existe en Familias.", "V_TA_FAMILIAS.IdFamilia=0199"},
        {"Moneda", "TA_MONEDAS", "9", "El código 9 no existe en Monedas.", "TA_MONEDAS.CODIGO=9"},
        // A failed read has been reported already: no second message.
        {"IdRubro", "v_ta_rubros", "ROTA", "", "V_TA_RUBROS.IdRubro=ROTA"},
        // Empty boxes, the code box and date boxes ask nothing.
        {"IdRubro", "v_ta_rubros", "  ", "", nullptr},
        {"IdArticulo", "V_ma_articulos", "101", "", nullptr},
        {"FhAlta", "FECHA", "01/01/2024", "", nullptr},
    };
    for (const Caso &c : casos) {
        preguntas.clear();
        EXPECT_EQ(ValidacionArticulo::ValidaRelacion(QString::fromLatin1(c.texto), QString::fromLatin1(c.campo),
                                                     QString::fromLatin1(c.tag), existe),
                  QString::fromUtf8(c.mensaje))
            << c.campo << " " << c.texto;
        // Comparing the whole list also catches a second, needless question for the same box.
        EXPECT_EQ(preguntas, c.pregunta ? QStringList{QString::fromLatin1(c.pregunta)} : QStringList()) << c.campo;
    }
}

TEST(ValidacionArticulo, NewCodesWithControlCharactersOrPastTheStoredWidthAreRefused)
{
    // The literals are split after \x1b because a hex escape takes every hex digit that follows:
    // "\x1bC" would be read as one larger value instead of ESC and then C.
    for (const char *c : {"AB\tC", "AB\rC", "AB\nC", "AB\x1b" "C", "\x1b" "123"})
        EXPECT_EQ(ValidacionArticulo::ValidaCodigoNuevo(QString::fromLatin1(c)), mensajes::CodigoConControl) << c;
    // The last code has 25 digits between blanks and passes, so outer blanks do not count towards
    // the width. The accented ones are read as UTF-8, where Ñ takes two bytes and € three, to show
    // that characters are counted and not bytes.
    for (const char *c : {"123", "AB C", "A.B-C/1", "Ñandú", "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ€", "  1234567890123456789012345  "})
        EXPECT_TRUE(ValidacionArticulo::ValidaCodigoNuevo(QString::fromUtf8(c)).isEmpty()) << c;
    // Past the stored 25 characters ("ñ" and "€" one each, as the column counts them).
    for (const char *c : {"12345678901234567890123456", "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ€€"})
        EXPECT_EQ(ValidacionArticulo::ValidaCodigoNuevo(QString::fromUtf8(c)), mensajes::CodigoLargo) << c;
}

// Only recognised negatives (false, 0, "No", "N", "falso") mean not suspended. A null value counts
// as suspended, so an unset mark blocks the article instead of letting it through.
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

// The filter returns the key to let it through, or 0 to swallow it. It does not judge the whole
// text: a comma after "1.234" passes, and EvaluaPrecio later refuses "1.234,5".
TEST(ValidacionArticulo, PriceKeyFilterLetsFormulasThrough)
{
    const QChar coma(',');
    // Codes below 32 are control keys: 8 is backspace, and Ctrl with a letter gives its place in
    // the alphabet, so 22 is Ctrl+V. Ctrl+B (2) and Escape (27) are swallowed.
    struct Caso {
        const char *texto;
        char tecla;
        int resultado;
    } casos[] = {
        // Separators stay as typed: the number is read by the settings' rule
        // when the box is left, or refused, never silently another.
        {"12", '.', '.'},
        {"12,5", '.', '.'},
        {"1.234", ',', ','},
        {"12,5*2", ',', ','}, // inside a formula separators pass as typed
        {"12,5*2", '.', '.'},
        {"", '-', '-'},    {"10", '%', '%'}, {"10", '*', '*'}, {"10", '(', '('},
        {"", 'P', 'P'},    // function and variable names
        {"10", '#', 0},    {"10", '@', 0},   {"10", 8, 8},
        // Select all, copy, paste, cut, redo and undo of the box itself.
        {"10", 1, 1},      {"10", 3, 3},     {"10", 22, 22}, {"10", 24, 24}, {"10", 25, 25}, {"10", 26, 26},
        {"10", 2, 0},      {"10", 27, 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidacionArticulo::FiltraTeclaPrecio(QString::fromUtf8(c.texto), c.tecla, coma), c.resultado)
            << c.texto << " + " << c.tecla;
}

} // namespace
