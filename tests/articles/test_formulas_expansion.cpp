// Formulas with assignments, variables and functions, and the members of
// the evaluator's interface around them.
#include "articles/cFormulas.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected results are compared as exact text, so a different notation of the same value fails:
// "2" and "2.0" do not match.
struct Case {
    const char *in;
    const char *out;
};

// Runs the call and turns its outcome into one number that can be compared: the number of the
// vb::ErrorVB it throws, or 0 when it returns normally. Another type of exception is not caught
// here and fails the test by itself.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// One evaluator serves the whole table, so a and b assigned in the first row are still defined in
// the later ones. That row works out as 2 + (2*3) = 8. A new row should not count on a or b being
// undefined.
TEST(FormulasExpansion, FormulaTable)
{
    // Taken from the class, so the expected text follows the constant instead of repeating it.
    const QString fnError = cFormulas::ErrorDeFuncion;
    // Rounding differs per function: Int goes down (-2.5 gives -3), Fix goes towards zero (-2),
    // Round takes halves to the even neighbour (2.5 gives 2, 3.5 gives 4). Hex(-1) shows the
    // 32-bit two's complement, eight F. Bin(5,40) asks for 40 places, the highest being 2^39, and
    // the failure comes back as text instead of being thrown.
    const Case cases[] = {
        {"a=2:b=a*3:a+b", "8"},
        {"Sum(1,2,3,4)", "10"},
        {"Subs(10,1,2)", "7"},
        {"Mult(2,3,4)", "24"},
        {"Sum(1,2)*Pi", "9.42477796076937"},  // the call keeps its group
        {"10-Sum(1,2)+1", "8"},
        {"Mult(Sum(1,2),3)", "9"},
        {"Max(3,7)", "7"},
        {"Max(7,3)", "7"},
        {"Min(3,7)", "3"},
        {"Max(Max(1,2),3)", "3"},
        {"Int(2.7)*2", "4"},
        {"Int(2.7)+1", "3"},
        {"Int(-2.5)", "-3"},
        {"Fix(-2.5)", "-2"},
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Abs(-3)+Sgn(-3)", "2"},
        {"Sqr(16)", "4"},
        {"Exp(1)", "2.71828182845905"},
        {"Log(Exp(2))", "2"},
        {"Log10(1000)", "3"},
        {"LogX(100,10)", "2"},
        {"Atn(1)*4", "3.14159265358979"},
        {"Sec(0)", "1"},
        {"Grados2Radianes(180)", "3.14159265358979"},
        {"Radianes2Grados(Pi)", "180"},
        {"2*Pi", "6.28318530717958"},
        {"Hex(255)", "FF"},
        {"Dec2Hex(4095)", "FFF"},
        {"Hex(-1)", "FFFFFFFF"},
        {"Oct(8)", "10"},
        {"Hex2Dec(FF)", "255"},
        {"Oct2Dec(17)", "15"},
        {"Bin2Dec(101)", "5"},
        {"Bin(5,4)", "0101"},
        {"Dec2Bin(5)", "0000000000000101"},
        {"Dec2Bin2(5,8)", "00000101"},
        {"Bin(5,40)", "Error: Overflow, al convertir 2^39"},
        {"\"Total\"5+3", "\"Total\"8"},
        {"10 + 5", "15"},
        {"Sum", ""},  // no argument list: an empty formula
        {"Rnd*0", "0"},
    };
    cFormulas f;
    for (const Case &c : cases)
        EXPECT_EQ(f.Formula(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Max with an argument missing, or with one that is no number, gives the error text as its
    // result and throws nothing.
    EXPECT_EQ(f.Formula(QStringLiteral("Max(2)")), fnError);
    EXPECT_EQ(f.Formula(QStringLiteral("Max(3,y)")), fnError);
    // A random result has no fixed text to compare, so its range is checked: 0 is allowed, 1 is
    // not.
    const double r = f.Formula(QStringLiteral("Rnd")).toDouble();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

// These functions throw a run-time error, unlike Max, which answers a bad argument with a text.
TEST(FormulasExpansion, ErrorsOfBuiltInFunctionsReachTheCaller)
{
    cFormulas f;
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Sqr(-1)")); }), vb::err::InvalidProcedureCall);
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Log(0)")); }), vb::err::InvalidProcedureCall);
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Int(abc)")); }), vb::err::TypeMismatch);
    // Nine hexadecimal digits need more than 32 bits.
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Hex2Dec(123456789)")); }), vb::err::Overflow);
    // 9 is no octal digit, so the text is refused as a whole instead of being read up to the 1.
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Oct2Dec(19)")); }), vb::err::TypeMismatch);
    // The notation switched off for Hex is put back after the error too.
    ASSERT_TRUE(f.NotacionCientifica());
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("Hex(abc)")); }), vb::err::TypeMismatch);
    EXPECT_TRUE(f.NotacionCientifica());
}

TEST(FormulasExpansion, AssignmentsStayForLaterFormulas)
{
    cFormulas f;
    // A formula that is just an assignment leaves nothing to evaluate, so its result is empty.
    EXPECT_EQ(f.Formula(QStringLiteral("x=1")), QString());
    // Each round reads the old value and stores the new one: 2, 3, 4. The self-reference has to be
    // resolved at the assignment, because a stored text "x+1" under the name x would refer to
    // itself without end.
    for (int i = 0; i < 3; ++i)
        f.Formula(QStringLiteral("x=x+1"));
    EXPECT_EQ(f.VariableVal(QStringLiteral("x")), QStringLiteral("4"));
    // Names match without regard to case: X finds x, 4*2 = 8.
    EXPECT_EQ(f.Formula(QStringLiteral("X*2")), QStringLiteral("8"));

    // A value is kept as its text and computed where it is used.
    f.Formula(QStringLiteral("y=x+1"));
    EXPECT_EQ(f.VariableVal(QStringLiteral("y")), QStringLiteral("x+1"));
    f.Formula(QStringLiteral("x=10"));
    // y still holds "x+1", so it follows the new x: 10+1. Computed at its assignment it would have
    // stayed at 5.
    EXPECT_EQ(f.Formula(QStringLiteral("y")), QStringLiteral("11"));

    // x=x*2 doubles the whole old value.
    f.NewVariable(QStringLiteral("z"), QStringLiteral("1+1"));
    // The old text has to go in as a group: (1+1)*2 = 4. Put in bare it would read 1+1*2 and give
    // 3.
    f.Formula(QStringLiteral("z=z*2"));
    EXPECT_EQ(f.VariableVal(QStringLiteral("z")), QStringLiteral("4"));

    // Pi has no protection.
    f.Formula(QStringLiteral("pi=3"));
    EXPECT_EQ(f.Formula(QStringLiteral("2*Pi")), QStringLiteral("6"));
}

TEST(FormulasExpansion, UserFunctions)
{
    cFormulas f;
    f.NewFunction(QStringLiteral("sq"), QStringLiteral("x"), QStringLiteral("x*x"));
    // The argument is put in as a group: (1+2)*(1+2) = 9. As bare text, 1+2*1+2 would give 5.
    EXPECT_EQ(f.Formula(QStringLiteral("sq(1+2)")), QStringLiteral("9"));
    EXPECT_EQ(f.Formula(QStringLiteral("2*sq(3)+1")), QStringLiteral("19"));

    // Redefining a user function takes the new formula; a built-in one stays.
    f.NewFunction(QStringLiteral("SQ"), QStringLiteral("x"), QStringLiteral("x*x*x"));
    // 2*2*2 = 8; the earlier formula would give 4. SQ and sq are the same function.
    EXPECT_EQ(f.Formula(QStringLiteral("sq(2)")), QStringLiteral("8"));
    f.NewFunction(QStringLiteral("Sum"), QStringLiteral("a"), QStringLiteral("a*100"));
    EXPECT_EQ(f.FunctionFormula(QStringLiteral("sum")), QStringLiteral("Num1+Num2+..."));
    // The refused definition a*100 would have given 100 here.
    EXPECT_EQ(f.Formula(QStringLiteral("Sum(1,2)")), QStringLiteral("3"));

    // Parameters match whole names only: the a of Max is no parameter.
    f.NewFunction(QStringLiteral("g"), QStringLiteral("a"), QStringLiteral("a*Max(a,2)"));
    // 5*Max(5,2) = 25. Replacing the letter a inside Max would destroy the function's name.
    EXPECT_EQ(f.Formula(QStringLiteral("g(5)")), QStringLiteral("25"));

    // All parameters are put in place at once: an argument naming another
    // parameter is not replaced again.
    f.NewFunction(QStringLiteral("resta"), QStringLiteral("a,b"), QStringLiteral("a-b"));
    EXPECT_EQ(f.Formula(QStringLiteral("resta(7,2)")), QStringLiteral("5"));
    // b is no variable here, so the expanded text comes back uncomputed and shows the replacement.
    // Replacing one parameter after the other would turn the b that came in for a into 1 and give
    // 0.
    EXPECT_EQ(f.Formula(QStringLiteral("resta(b,1)")), QStringLiteral("((b)-(1))"));

    // An argument holding its own parameter's name does not grow for ever.
    f.NewFunction(QStringLiteral("dbl"), QStringLiteral("x"), QStringLiteral("x*2"));
    EXPECT_EQ(f.Formula(QStringLiteral("dbl(x+1)")), QStringLiteral("((x+1)*2)"));

    // Variadic, with a single named parameter and with many arguments.
    f.NewFunction(QStringLiteral("tot"), QStringLiteral("Num,..."), QStringLiteral("Num+..."));
    // The "..." takes the arguments beyond the named ones and repeats the operator before it:
    // 1+2+3.
    EXPECT_EQ(f.Formula(QStringLiteral("tot(1,2,3)")), QStringLiteral("6"));
    QStringList ones;
    for (int i = 0; i < 150; ++i)
        ones << QStringLiteral("1");
    EXPECT_EQ(f.Formula(QStringLiteral("Sum(") + ones.join(QLatin1Char(',')) + QLatin1Char(')')),
              QStringLiteral("150"));
}

// Definitions that never end raise run-time error 28 instead of hanging.
TEST(FormulasExpansion, EndlessDefinitionsEnd)
{
    cFormulas f;
    // Set through NewVariable, the self-reference stays in the stored text, so each expansion of a
    // brings in another a.
    f.NewVariable(QStringLiteral("a"), QStringLiteral("a+1"));
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("a")); }), 28);
    f.NewFunction(QStringLiteral("loop"), QStringLiteral("x"), QStringLiteral("loop(x)"));
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("loop(1)")); }), 28);
    // Each variable uses the one before it twice: 2^40 uses.
    f.NewVariable(QStringLiteral("v0"), QStringLiteral("1"));
    // v1 is v0+v0, v2 is v1+v1, and so on, so vn uses v0 2^n times. v10 needs 1024 uses and is
    // computed; v40 is just 40 levels deep but would need about 10^12 uses, so it has to be
    // stopped as well.
    for (int i = 1; i <= 40; ++i)
        f.NewVariable(QStringLiteral("v%1").arg(i), QStringLiteral("v%1+v%1").arg(i - 1));
    EXPECT_EQ(f.Formula(QStringLiteral("v10")), QStringLiteral("1024"));
    EXPECT_EQ(errorOf([&] { f.Formula(QStringLiteral("v40")); }), 28);
    // The object works normally afterwards.
    EXPECT_EQ(f.Formula(QStringLiteral("1+1")), QStringLiteral("2"));
    // Many calls in one text are no nesting.
    QStringList calls;
    // 500 calls side by side, each worth 2, give 1000. The guard against endless definitions must
    // not stop a text for being long.
    for (int i = 0; i < 500; ++i)
        calls << QStringLiteral("Sum(1,1)");
    EXPECT_EQ(f.Formula(calls.join(QLatin1Char('+'))), QStringLiteral("1000"));
}

TEST(FormulasExpansion, NotacionCientifica)
{
    cFormulas f;
    EXPECT_TRUE(f.NotacionCientifica());
    // 18 digits are cut to 15 significant ones. With the notation on they are written with an
    // exponent; with it off the same value is filled up with zeros.
    EXPECT_EQ(f.Formula(QStringLiteral("123456789012345678")), QStringLiteral("1.23456789012346E+17"));
    f.NotacionCientifica(false);
    EXPECT_EQ(f.Formula(QStringLiteral("123456789012345678")), QStringLiteral("123456789012346000"));
    f.NotacionCientifica(true);
    // Hex needs the notation off while it works. Here the call succeeds, and the setting must be
    // back on afterwards.
    EXPECT_EQ(f.Formula(QStringLiteral("Hex(255)")), QStringLiteral("FF"));
    EXPECT_TRUE(f.NotacionCientifica());
}

TEST(FormulasExpansion, TablesAndLookups)
{
    cFormulas f;
    EXPECT_EQ(f.CantidadIncorporadas(), 36);
    // IsFunction gives the position in the table counted from 1, so that 0 can mean "no such
    // function". Blanks around the name and its case do not count.
    EXPECT_EQ(f.IsFunction(QStringLiteral(" sum ")), 1);
    EXPECT_EQ(f.IsFunction(QStringLiteral("LogX")), 10);
    EXPECT_EQ(f.IsFunction(QStringLiteral("Int")), 13);
    EXPECT_EQ(f.IsFunction(QStringLiteral("Oct2Dec")), 33);
    EXPECT_EQ(f.IsFunction(QStringLiteral("CoTan")), 36);
    EXPECT_EQ(f.IsFunction(QStringLiteral("  ")), 0);
    EXPECT_EQ(f.IsVariable(QStringLiteral("PI")), 1);
    EXPECT_EQ(f.VariableVal(QStringLiteral("nada")), QString());
    EXPECT_EQ(f.FunctionParams(QStringLiteral("Dec2Bin2")), QStringLiteral("Num,Precision"));
    EXPECT_EQ(f.FunctionFormula(QStringLiteral("round")), QStringLiteral("@Round(Num)"));
    EXPECT_EQ(f.FunctionFormula(QStringLiteral("Rnd")), QStringLiteral("@Rnd"));
    // Name and value are trimmed, and the second call replaces the value of the same variable. It
    // keeps position 2, after Pi.
    f.NewVariable(QStringLiteral(" k "), QStringLiteral(" 5 "));
    f.NewVariable(QStringLiteral("K"), QStringLiteral("6"));
    EXPECT_EQ(f.IsVariable(QStringLiteral("k")), 2);
    EXPECT_EQ(f.VariableVal(QStringLiteral("k")), QStringLiteral("6"));

    EXPECT_TRUE(f.IsFuncOrVar(QStringLiteral("pi")));
    EXPECT_TRUE(f.IsFuncOrVar(QStringLiteral("Sum")));
    EXPECT_FALSE(f.IsFuncOrVar(QStringLiteral("12")));
    EXPECT_FALSE(f.IsFuncOrVar(QStringLiteral("zz")));
    // The leading @ is optional and case does not count. Sum is refused: its formula is plain
    // arithmetic that the evaluator expands.
    EXPECT_TRUE(f.IsFunVB(QStringLiteral("@Int(2)")));
    EXPECT_TRUE(f.IsFunVB(QStringLiteral("hex2dec(1)")));
    EXPECT_FALSE(f.IsFunVB(QStringLiteral("Sum(1)")));

    QStringList lines;
    f.ShowFunctions(lines);
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[0], QStringLiteral("Sum = Num1+Num2+... | Num1,Num2,..."));
    EXPECT_EQ(lines[12], QStringLiteral("Int = @Int(Num) | Num"));
    EXPECT_EQ(lines[35], QStringLiteral("CoTan = 1/Tan(Num) | Num"));
    QStringList vars;
    // The callback gets one line per variable, with Pi first and the newest definition last.
    f.ShowVariables([&vars](const QString &l) { vars << l; });
    EXPECT_EQ(vars.first(), QStringLiteral("Pi = 3.1415926535897932384626433832795"));
    EXPECT_EQ(vars.last(), QStringLiteral("k = 6"));
}

TEST(FormulasExpansion, TextHelpers)
{
    cFormulas f;
    // Blanks and tabs go, except between the quote characters given as second argument.
    EXPECT_EQ(f.MTrim(QStringLiteral("1 + \"a b\"\t+ 2"), QStringLiteral("\"")), QStringLiteral("1+\"a b\"+2"));
    // A quote left open protects the rest of the text and is closed at the end.
    EXPECT_EQ(f.MTrim(QStringLiteral("1 \"a b"), QStringLiteral("\"")), QStringLiteral("1\"a b\""));
    // With no quote character nothing is protected, and the null character is dropped like a
    // blank.
    EXPECT_EQ(f.MTrim(QStringLiteral("a b") + QChar(0) + QStringLiteral("c"), QString()), QStringLiteral("abc"));

    QString simb = QStringLiteral("sin cambio");
    // Positions count from 1. Where two symbols begin at the same place, the one listed first is
    // reported.
    EXPECT_EQ(f.MultInStr(QStringLiteral("a>=b"), cFormulas::Simbolos, simb), 2);
    EXPECT_EQ(simb, QStringLiteral(">"));  // listed before >=
    EXPECT_EQ(f.MultInStr(QStringLiteral("x//y"), cFormulas::Simbolos + cFormulas::Separadores, simb), 2);
    EXPECT_EQ(simb, QStringLiteral("/"));
    // The search begins at position 3, so the + at position 2 is passed over.
    EXPECT_EQ(f.MultInStr(QStringLiteral("2+3*4"), QStringLiteral("* +"), simb, 3), 4);
    EXPECT_EQ(simb, QStringLiteral("*"));
    simb = QStringLiteral("sin cambio");
    // With nothing found the result is 0 and simb keeps its old text, so a caller has to test the
    // result before using simb.
    EXPECT_EQ(f.MultInStr(QStringLiteral("abc"), QStringLiteral("x y"), simb), 0);
    EXPECT_EQ(f.MultInStr(QStringLiteral("abc"), QStringLiteral("a"), simb, 4), 0);
    EXPECT_EQ(simb, QStringLiteral("sin cambio"));

    EXPECT_EQ(f.RInStr(QStringLiteral("abcabc"), QStringLiteral("BC")), 5);
    // The match has to end at or before the start position. The bc at 5 reaches 6, so the one at 2
    // is found.
    EXPECT_EQ(f.RInStr(4, QStringLiteral("abcabc"), QStringLiteral("bc")), 2);
    EXPECT_EQ(f.RInStr(1, QStringLiteral("abcabc"), QStringLiteral("bc")), 0);
    EXPECT_EQ(f.RInStr(QStringLiteral("abc"), QStringLiteral("x")), 0);

    EXPECT_TRUE(f.MultipleStr2InStr1(QStringLiteral("a+b*c"), QStringLiteral("*+")));
    // Each character is looked for on its own: a single + is enough for "++", and the order does
    // not matter.
    EXPECT_TRUE(f.MultipleStr2InStr1(QStringLiteral("a+b"), QStringLiteral("++")));
    EXPECT_FALSE(f.MultipleStr2InStr1(QStringLiteral("a+b"), QStringLiteral("+*")));

    // With commas alone, the last one becomes the decimal point and the earlier ones are dropped:
    // "1,234,567" gives 1234.567. With a point present, the commas are dropped.
    const Case conv[] = {{"1,5", "1.5"}, {",5", ".5"}, {" 1,234.5 ", "1234.5"},
                         {"1,234,567", "1234.567"}, {"1 000", "1000"}};
    for (const Case &c : conv) {
        // Both are output parameters; the letters in them show that the call really writes the two
        // separators.
        QString dec = QStringLiteral("x"), no = QStringLiteral("y");
        EXPECT_EQ(f.ConvDecimal(QString::fromLatin1(c.in), dec, no), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(dec, QStringLiteral("."));
        EXPECT_EQ(no, QStringLiteral(","));
    }

    EXPECT_EQ(f.Dec2Bin(5, 4), QStringLiteral("0101"));
    // Negative numbers show their lowest bits, so -1 fills the width with ones.
    EXPECT_EQ(f.Dec2Bin(-1, 4), QStringLiteral("1111"));
    EXPECT_EQ(f.Dec2Bin(5, 0), QString());
    EXPECT_EQ(f.Dec2Bin(1, 32), QStringLiteral("Error: Overflow, al convertir 2^31"));
    // Blanks are removed before the places are counted. If they counted, the value would be 17.
    EXPECT_EQ(f.Bin2Dec(QStringLiteral("1 0 1")), 5);
    EXPECT_EQ(f.Bin2Dec(QStringLiteral("1x1")), 5);  // other characters only take a place
    // 1 followed by 31 zeros is 2^31, one more than a signed 32-bit number holds.
    EXPECT_EQ(errorOf([&] { f.Bin2Dec(QStringLiteral("1") + QString(31, QLatin1Char('0'))); }),
              vb::err::Overflow);
}

TEST(FormulasExpansion, ExpansionSteps)
{
    cFormulas f;
    // 12E followed by + and two characters reads as one number.
    f.NewVariable(QStringLiteral("x"), QStringLiteral("7"));
    EXPECT_EQ(f.ParseFormula(QStringLiteral("2E+x")), QStringLiteral("2E+x"));
    EXPECT_EQ(f.ParseFormula(QStringLiteral("3.5E+x")), QStringLiteral("3.5E+7"));
    // The expanded call keeps an outer group, so the *7 applies to the whole sum.
    EXPECT_EQ(f.ParseFormula(QStringLiteral("Sum(1,2)*x")), QStringLiteral("((1)+(2))*7"));

    QString rest = QStringLiteral("(1,2,3,4) rest");
    // The last parameter is passed by reference: the call takes the argument list off its front
    // and leaves the text after the closing bracket.
    EXPECT_EQ(f.ConvertirParametros(QStringLiteral("Num1+Num2+..."), QStringLiteral("Num1,Num2,..."), rest),
              QStringLiteral("(1)+(2)+(3)+(4)"));
    EXPECT_EQ(rest, QStringLiteral(" rest"));
    rest = QStringLiteral("(5,6)");
    // A parameter without an argument becomes an empty group.
    EXPECT_EQ(f.ConvertirParametros(QStringLiteral("a*b+c"), QStringLiteral("a,b,c"), rest),
              QStringLiteral("(5)*(6)+()"));
    rest = QStringLiteral("+1");
    // Without an opening bracket there is no argument list, and the result is empty.
    EXPECT_EQ(f.ConvertirParametros(QStringLiteral("Num*2"), QStringLiteral("Num"), rest), QString());

    // Just the call at the front is computed; "*5" is left for the arithmetic. The group stays,
    // and the marker tells that a function result is in the text.
    EXPECT_EQ(f.FunctionVal(QStringLiteral("@Int((2.7))*5")), QStringLiteral("(2)*5"));
    EXPECT_TRUE(f.ResultadoDeFuncion());
    EXPECT_EQ(f.FunctionVal(QStringLiteral("@Dec2Hex((255))")), QStringLiteral("(FF)"));
    EXPECT_EQ(f.FunctionVal(QStringLiteral("@Max((3),(7))")), QStringLiteral("7"));
    EXPECT_FALSE(f.ResultadoDeFuncion());
    // Called directly, Max accepts a single argument, while the same call through Formula gives
    // the error text.
    EXPECT_EQ(f.FunctionVal(QStringLiteral("@Max(5)")), QStringLiteral("5"));
    EXPECT_EQ(f.FunctionVal(QStringLiteral(" Sum ")), QStringLiteral("Sum"));

    // The assignment is carried out and cut from the text. The labels on both sides of it stay,
    // and a*2 is not computed yet.
    EXPECT_EQ(f.AsignarVariables(QStringLiteral("\"t\" a = 1 : \"u\" a*2"), QStringLiteral("\"")),
              QStringLiteral("\"t\"\"u\"a*2"));
    EXPECT_EQ(f.VariableVal(QStringLiteral("a")), QStringLiteral("1"));
}

} // namespace
