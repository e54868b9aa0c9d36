/*
 * Checks how UtilTexto reads numbers typed by a user, shapes codes and texts, normalises folders,
 * unwraps field values and enciphers stored passwords. Most number tests go through a table,
 * reading each text as a double and as money, whose raw value counts ten-thousandths. The regional
 * settings and the cipher key are state that the functions consult: a ScopedRegional changes the
 * settings until its block ends, and the key is set before anything is enciphered.
 */
#include "platform/util/Cipher.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using util::UtilTexto;
using vb::Moneda;

namespace {

// Stands in for a recordset field: anything with Value().
struct FakeField {
    // An invalid QVariant here plays a database Null.
    QVariant v;
    QVariant Value() const { return v; }
};

} // namespace

// When both separators appear, the last one is the decimal: "1.234,5" and "1,234.5" are both
// 1234.5, raw 12345000. A separator that repeats groups thousands, as in "1.234.567". The marker
// -1 is free to mean "not a number" because no case has that raw value.
TEST(UtilTexto, TypedNumbersReadWithEitherSeparator)
{
    struct Case {
        const char *text;
        qint64 raw; // ten-thousandths; -1: not a number
    } cases[] = {
        {"1.5", 15000},        {"1,5", 15000},          {"1.234,5", 12345000},  {"1,234.5", 12345000},
        {"1.234.567", 12345670000LL}, {"1,234,567", 12345670000LL}, {" -2,25 ", -22500},
        {"$ 10", 100000},      {"157.30", 1573000},
        {"", -1},              {"   ", -1},             {"abc", -1},            {"12a", -1},
        {"1,2.3,4", -1},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(UtilTexto::EsNumero(text), c.raw != -1) << c.text;
        // Text that is not a number reads as zero without throwing, so a caller that must tell
        // "abc" from "0" has to ask EsNumero first.
        EXPECT_EQ(UtilTexto::TextoAMoneda(text).raw(), c.raw == -1 ? 0 : c.raw) << c.text;
        EXPECT_DOUBLE_EQ(UtilTexto::TextoANumero(text), c.raw == -1 ? 0.0 : c.raw / 10000.0) << c.text;
    }
    // Money rounds at the fourth decimal, half to even.
    EXPECT_EQ(UtilTexto::TextoAMoneda("0,00005").raw(), 0);
    // 0.00015 is 1.5 ten-thousandths, a tie that goes to the even 2, while the 0.5 of the case
    // before goes to 0.
    EXPECT_EQ(UtilTexto::TextoAMoneda("0.00015").raw(), 2);
    // The double is not rounded to four decimals as money is.
    EXPECT_DOUBLE_EQ(UtilTexto::TextoANumero("0,00015"), 0.00015);
    // The regional settings do not change the reading.
    vb::Regional es;
    es.decimal = QLatin1Char(',');
    es.thousands = QLatin1Char('.');
    // From here to the end of the test the point is the thousands separator, yet "12.5" stays 12.5
    // because a single digit after the point is no group.
    vb::ScopedRegional scope(es);
    EXPECT_DOUBLE_EQ(UtilTexto::TextoANumero("12.5"), 12.5);
    EXPECT_EQ(UtilTexto::SeparadorDecimal(), ",");
}

// The thousands separator of the settings in force, standing between groups
// of three digits, groups thousands; the other separator (and any other
// use) keeps the lenient reading.
TEST(UtilTexto, ThousandsSeparatorOfTheSettingsGroupsThreeDigits)
{
    // With the default settings "1,234" is 1234, and under the decimal comma it is 1.234. Grouping
    // needs one to three digits in front and not a lone zero: "1234,567" and "0,500" stay decimals
    // under both settings. In "1,234." the final point is the decimal separator, so both readings
    // give 1234.
    struct Case {
        const char *text;
        double punto;  // "." decimal, "," thousands (the default settings)
        double coma;   // "," decimal, "." thousands
    } cases[] = {
        {"1,234", 1234, 1.234},           {"1.234", 1.234, 1234},
        {"1,234,567.5", 1234567.5, 1234567.5}, {"1.234.567,5", 1234567.5, 1234567.5},
        {"12,345,678", 12345678, 12345678}, {"-1,234", -1234, -1.234},
        {"$ 999,000", 999000, 999},       {"1,5", 1.5, 1.5},
        {"1,2345", 1.2345, 1.2345},       {"1234,567", 1234.567, 1234.567},
        {"0,500", 0.5, 0.5},              {"1,23", 1.23, 1.23},
        {"1,234.", 1234, 1234},
    };
    vb::Regional coma;
    coma.decimal = QLatin1Char(',');
    coma.thousands = QLatin1Char('.');
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_DOUBLE_EQ(UtilTexto::TextoANumero(text), c.punto) << c.text;
        // Scaling a double such as 1.2345 by 10000 may leave a binary residue, so the expected raw
        // value is rounded and not truncated.
        EXPECT_EQ(UtilTexto::TextoAMoneda(text).raw(), qint64(std::llround(c.punto * 10000))) << c.text;
        // The scope is opened inside the loop so that it ends with each case and the next one
        // starts again under the default settings.
        vb::ScopedRegional scope(coma);
        EXPECT_DOUBLE_EQ(UtilTexto::TextoANumero(text), c.coma) << c.text << " (decimal comma)";
    }
}

// Ties go to the even number, so "2,5" gives 2 and "3.5" gives 4. Text that is no number gives 0,
// but a number out of range throws, so a huge amount is never silently taken as zero.
TEST(UtilTexto, WholeNumbersAndOverflow)
{
    EXPECT_EQ(UtilTexto::TextoAEntero("42"), 42);
    EXPECT_EQ(UtilTexto::TextoAEntero("2,5"), 2);
    EXPECT_EQ(UtilTexto::TextoAEntero("3.5"), 4);
    EXPECT_EQ(UtilTexto::TextoAEntero("x"), 0);
    EXPECT_EQ(UtilTexto::TextoAEntero("-2147483648"), INT32_MIN);
    EXPECT_THROW(UtilTexto::TextoAEntero("2147483648"), vb::ErrorVB);
    EXPECT_THROW(UtilTexto::TextoAMoneda("1e20"), vb::ErrorVB);
    // money's lowest amount, typed with either decimal separator
    EXPECT_EQ(UtilTexto::TextoAMoneda("-922337203685477,5808").raw(), INT64_MIN);
    // Repeated points can only be groups, so this is the same lowest amount.
    EXPECT_EQ(UtilTexto::TextoAMoneda("-922.337.203.685.477,5808").raw(), INT64_MIN);
    // One ten-thousandth below the lowest amount must throw and not wrap round to a positive one.
    EXPECT_THROW(UtilTexto::TextoAMoneda("-922337203685477.5809"), vb::ErrorVB);
}

TEST(UtilTexto, CodesAndTexts)
{
    // Four characters in a width of 25 get 21 blanks in front.
    EXPECT_EQ(UtilTexto::AlinearDerecha("1234", 25), QString(21, ' ') + "1234");
    // The text is trimmed before it is padded, so blanks already there do not count towards the
    // width.
    EXPECT_EQ(UtilTexto::AlinearDerecha(" 12 ", 4), "  12");
    // Without a width the function pads to 25.
    EXPECT_EQ(UtilTexto::AlinearDerecha("12"), QString(23, ' ') + "12");
    EXPECT_EQ(UtilTexto::AlinearDerecha("ABC123", 4), "ABC123"); // never cut into another code
    EXPECT_EQ(UtilTexto::AlinearDerecha("", 4), "    ");

    // A name followed by marker characters and padding, as a fixed-width field would hold it.
    const QString field = QStringLiteral("V_MA_ARTICULOS") + QChar(0) + QChar(0xFF) + "   ";
    EXPECT_EQ(UtilTexto::ParteTexto(field, QString(QChar(0)), QString(QChar(0xFF))).trimmed(), "V_MA_ARTICULOS");
    // Text without any of the marks comes back untouched, trailing blanks included.
    EXPECT_EQ(UtilTexto::ParteTexto("V_TA_RUBROS  ", QString(QChar(0)), QString(QChar(0xFF))), "V_TA_RUBROS  ");
    EXPECT_EQ(UtilTexto::ParteTexto("Vino \"O'Higgins\", tinto", "'", "\"", ","), "Vino OHiggins tinto");

    EXPECT_EQ(UtilTexto::CuentaPalabras("LEN"), 1);
    // Runs of blanks and line ends separate words but a comma does not: "select", "a,b", "from"
    // and "t" make four.
    EXPECT_EQ(UtilTexto::CuentaPalabras("  select  a,b\r\nfrom t "), 4);
    EXPECT_EQ(UtilTexto::CuentaPalabras(""), 0);
    EXPECT_EQ(UtilTexto::CortaTexto("abcdef", 3), "abc");
    EXPECT_EQ(UtilTexto::CortaTexto("ab", 3), "ab");
    EXPECT_EQ(UtilTexto::CortaTexto("ab", -1), "");

    EXPECT_EQ(UtilTexto::ReemplazaTexto("a|b|c", "|", ","), "a,b,c");
    // The search ignores case, and the replacement goes in exactly as given.
    EXPECT_EQ(UtilTexto::SustituyeTexto("select * from v_ma_articulos", "V_MA_ARTICULOS", "VT_MA_ARTICULOS"),
              "select * from VT_MA_ARTICULOS");
    // An empty search text matches nothing, so the text is returned as it was.
    EXPECT_EQ(UtilTexto::ReemplazaTexto("abc", "", "x"), "abc");
    // Blanks are cut at the end only.
    EXPECT_EQ(UtilTexto::LimpiaTexto("  ab  "), "  ab");

    EXPECT_TRUE(UtilTexto::EstaEnLista("codigo", "Codigo", "Cuenta"));
    EXPECT_TRUE(UtilTexto::EstaEnLista("Id", QStringList{"ID"}));
    EXPECT_FALSE(UtilTexto::EstaEnLista("Codigos", "Codigo", "Cuenta"));
}

TEST(UtilTexto, FoldersFieldsAndControlArrays)
{
    // Backslashes become slashes and any run at the end shrinks to one. The empty path stays
    // empty, since adding a slash would turn it into the root folder.
    struct Case {
        const char *in, *out;
    } folders[] = {{"/opt/qv", "/opt/qv/"}, {"/opt/qv/", "/opt/qv/"}, {"/opt/qv///", "/opt/qv/"},
                   {"C:\\QV\\", "C:/QV/"},   {"Imagenes\\Fotos", "Imagenes/Fotos/"}, {"/", "/"}, {"", ""}};
    for (const auto &c : folders)
        EXPECT_EQ(UtilTexto::BarraFinal(c.in), c.out) << c.in;

    // Null becomes a real empty string, not an invalid value, so callers can use the result as
    // text without testing it.
    EXPECT_EQ(UtilTexto::ValorCampo(QVariant()).metaType().id(), QMetaType::QString);
    EXPECT_EQ(UtilTexto::ValorCampo(QVariant()).toString(), "");
    EXPECT_EQ(UtilTexto::ValorCampo(FakeField{QVariant()}).toString(), "");
    EXPECT_EQ(UtilTexto::ValorCampo(FakeField{qlonglong(7)}).toLongLong(), 7);
    auto field = std::make_shared<FakeField>(FakeField{QStringLiteral("x")});
    EXPECT_EQ(UtilTexto::ValorCampo(field).toString(), "x");
    // A null pointer to a field reads like a Null field.
    EXPECT_EQ(UtilTexto::ValorCampo(std::shared_ptr<FakeField>()).toString(), "");

    std::vector<int *> controls;
    int single = 0;
    // The type decides and not the content: an empty vector is still an array of controls.
    EXPECT_TRUE(UtilTexto::EsMatrizDeControles(controls));
    EXPECT_FALSE(UtilTexto::EsMatrizDeControles(&single));
}

TEST(UtilTexto, StoredPasswordsRoundTrip)
{
    // The key has to be in place before the first call that enciphers or deciphers.
    util::SetCipherKey("test key for the text object");
    const QString stored = UtilTexto::CifrarTexto(QStringLiteral("s3cr3t,\"x\""));
    EXPECT_NE(stored, "s3cr3t,\"x\"");
    EXPECT_EQ(UtilTexto::DescifrarTexto(stored), "s3cr3t,\"x\"");
    // Text that was not produced by the cipher gives an empty result instead of an exception.
    EXPECT_EQ(UtilTexto::DescifrarTexto(QStringLiteral("not enciphered")), "");
}
