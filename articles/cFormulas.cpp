/*
 * Evaluates arithmetic typed as text and keeps the name tables for variables and functions.
 * Calcular opens a Nivel, which counts nesting and steps, and CalcularTexto then hands each
 * unquoted piece to an Aritmetica object. That object is a recursive descent reader: it goes over
 * the piece once without computing and, if the piece is an expression, a second time to compute
 * it. LecturaRegional and ConvDecimal settle which separator is the decimal one before a number is
 * read. The tables are searched linearly, and their positions count from 1 so that 0 can mean
 * absent.
 */
#include "articles/cFormulas.h"

#include "articles/FormulasTexto.h"
#include "platform/vb/DecimalVB.h"
#include "platform/vb/ErrorVB.h"

#include <cmath>
#include <memory>

const QString cFormulas::Simbolos =
    QStringLiteral(":= < > = >= <= ( ) ^ * / \\ - + $ ! # @ { } [ ] ");
const QString cFormulas::Separadores = QStringLiteral("; ' // ");
const QString cFormulas::ErrorDeFuncion =
    QStringLiteral("Error: hay que usarla con @ o alguna variable no está definida");

namespace {

// Nesting of the evaluation members, and the calls one evaluation may make,
// before it is taken for an endless definition.
constexpr int kNivelMaximo = 200;
constexpr long kPasosMaximos = 200000;
// Nesting of parentheses and signs the arithmetic reads.
constexpr int kProfundidadMaxima = 256;

bool igual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// CalcularTexto uses this to tell a text that needs arithmetic from a function's finished result.
// The signs + and - count as well, so a result such as -5 goes through the arithmetic.
bool esOperador(QChar c)
{
    return QStringLiteral("%^*/\\+-").contains(c);
}

// The arithmetic of Calcular: numbers, + - * / \ % ^, unary signs and
// parentheses, with the usual precedence: signs, then ^ (right to left),
// then * / \ % and then + -, each left to right. A missing ")" at the end
// is supplied. The text is read twice: once to see that it is an
// expression, then to compute it, so a run-time error (Overflow) is only
// raised for a real expression.
class Aritmetica {
public:
    Aritmetica(const QString &texto, const cFormulas &f) : t_(texto), f_(f) {}

    // False when the text is no expression.
    bool Analizar()
    {
        // With evaluar_ false the readers only move pos_ and check the grammar. operar is not
        // reached, so 1/0 passes here and raises its error only in Resultado.
        evaluar_ = false;
        return leerTodo();
    }

    QString Resultado()
    {
        // Call this only after Analizar returned true: the result of leerTodo is not looked at
        // again here.
        evaluar_ = true;
        leerTodo();
        // Only a text whose last operation is a power ends as Doble. A lone number is still a
        // Literal and passes through DecimalVB, so one too large for it fails here and not while
        // it is being read.
        if (valor_.tipo == Valor::Doble)
            return formulas::TextoDoble(valor_.dbl);
        return aDecimal(valor_).ToText(formulas::SeparadorDecimal());
    }

private:
    // tipo says which field holds the value: dec for Decimal, dbl for Literal and Doble. Code that
    // changes a value must pick the field by tipo, as signo does.
    struct Valor {
        enum Tipo { Literal, Decimal, Doble } tipo = Decimal;
        DecimalVB dec;
        double dbl = 0; // Literal: the number read, 15 digits; Doble: a power
    };

    bool leerTodo()
    {
        // Both passes start from the beginning, so pos_ must be reset here. Text left over after
        // the sum, as in "2+3)", makes the whole reading fail.
        pos_ = 0;
        const bool ok = suma(0, valor_);
        saltarBlancos();
        return ok && pos_ == t_.size();
    }

    static DecimalVB aDecimal(const Valor &v)
    {
        return v.tipo == Valor::Decimal ? v.dec : DecimalVB::FromDouble(v.dbl);
    }
    static double aDoble(const Valor &v)
    {
        return v.tipo == Valor::Decimal ? v.dec.ToDouble() : v.dbl;
    }
    static Valor decimal(const DecimalVB &d)
    {
        Valor v;
        v.dec = d;
        return v;
    }

    // Everything but the power is computed in decimals, so operands kept as double are converted
    // first. The reader that calls this has already settled precedence.
    static Valor operar(QChar op, const Valor &l, const Valor &r)
    {
        switch (op.unicode()) {
        case '+':
            return decimal(aDecimal(l) + aDecimal(r));
        case '-':
            return decimal(aDecimal(l) - aDecimal(r));
        case '*':
            return decimal(aDecimal(l) * aDecimal(r));
        case '/': {
            // A division by zero is refused: a price of 0 would be saved
            // without a word.
            const DecimalVB d = aDecimal(r);
            if (d.IsZero())
                throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
            return decimal(aDecimal(l) / d);
        }
        case '\\': {
            const qint32 a = aDecimal(l).ToLong();
            const qint32 b = aDecimal(r).ToLong();
            if (b == 0)
                throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
            return decimal(DecimalVB::FromInteger(qint64(a) / b));
        }
        case '%':
            // A percentage between two operands, not a remainder: 200 % 15 is 200 * (15 / 100) =
            // 30.
            return decimal(aDecimal(l) * (aDecimal(r) / DecimalVB::FromInteger(100)));
        default: { // '^'
            const double base = aDoble(l);
            const double exp = aDoble(r);
            const double p = std::pow(base, exp);
            // A negative base with a fractional exponent gives NaN. Zero to a negative exponent
            // gives infinity, so it has to be caught before the isinf test or it would be reported
            // as Overflow.
            if (std::isnan(p) || (base == 0 && exp < 0))
                throw vb::ErrorVB(vb::err::InvalidProcedureCall,
                                  QStringLiteral("Invalid procedure call or argument"));
            if (std::isinf(p))
                throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
            Valor v;
            // The power stays a double, so a chain of powers does not pass through decimals
            // between its steps. It is converted once another operator uses it.
            v.tipo = Valor::Doble;
            v.dbl = p;
            return v;
        }
        }
    }

    void saltarBlancos()
    {
        while (pos_ < t_.size() && t_[pos_] == QLatin1Char(' '))
            ++pos_;
    }
    // The null character stands for the end of the text. It matches no operator, which ends the
    // loops of the callers, and primario uses it to accept a missing parenthesis.
    QChar siguiente()
    {
        saltarBlancos();
        return pos_ < t_.size() ? t_[pos_] : QChar();
    }

    // v accumulates from the left, so 10-3-2 is (10-3)-2 = 5. Each operand is read by producto,
    // which has already consumed any operators that bind tighter.
    bool suma(int prof, Valor &v)
    {
        if (!producto(prof, v))
            return false;
        while (true) {
            const QChar c = siguiente();
            if (c != QLatin1Char('+') && c != QLatin1Char('-'))
                return true;
            ++pos_;
            Valor der;
            if (!producto(prof, der))
                return false;
            if (evaluar_)
                v = operar(c, v, der);
        }
    }
    // The four operators share one level and are applied as they come: 100/10*2 is 20, not 5.
    bool producto(int prof, Valor &v)
    {
        if (!potencia(prof, v))
            return false;
        while (true) {
            const QChar c = siguiente();
            if (c != QLatin1Char('*') && c != QLatin1Char('/') && c != QLatin1Char('\\')
                && c != QLatin1Char('%'))
                return true;
            ++pos_;
            Valor der;
            if (!potencia(prof, der))
                return false;
            if (evaluar_)
                v = operar(c, v, der);
        }
    }
    // a ^ b ^ c is a ^ (b ^ c); the chain is read in a loop.
    bool potencia(int prof, Valor &v)
    {
        // The operands are collected first because the chain is computed from its end. For 2^3^2
        // the list is 2, 3, 2: v starts as 2, becomes 3^2 = 9 and then 2^9 = 512.
        std::vector<Valor> bases;
        while (true) {
            Valor b;
            // Each operand is read with its signs, so a sign binds tighter than the power: -2^2 is
            // (-2)^2 = 4. It also lets an exponent be negative, as in 2^-1.
            if (!signo(prof, b))
                return false;
            bases.push_back(b);
            if (siguiente() != QLatin1Char('^'))
                break;
            ++pos_;
        }
        v = bases.back();
        if (evaluar_)
            for (int i = int(bases.size()) - 2; i >= 0; --i)
                v = operar(QLatin1Char('^'), bases[size_t(i)], v);
        return true;
    }
    // Any run of signs is accepted and each minus flips the result, so --5 is 5 and -+5 is -5.
    bool signo(int prof, Valor &v)
    {
        bool negativo = false;
        while (true) {
            const QChar c = siguiente();
            if (c == QLatin1Char('-'))
                negativo = !negativo;
            else if (c != QLatin1Char('+'))
                break;
            ++pos_;
        }
        if (!primario(prof, v))
            return false;
        if (negativo && evaluar_) {
            if (v.tipo == Valor::Decimal)
                v.dec = -v.dec;
            else
                v.dbl = -v.dbl;
        }
        return true;
    }
    bool primario(int prof, Valor &v)
    {
        if (siguiente() != QLatin1Char('('))
            return numero(v);
        // prof grows by one for each open parenthesis and is the only brake on the recursion suma,
        // producto, potencia, signo, primario. Past the limit the text counts as no expression and
        // no error is raised.
        if (prof >= kProfundidadMaxima)
            return false;
        ++pos_;
        if (!suma(prof + 1, v))
            return false;
        const QChar cierre = siguiente();
        // The end of the text closes whatever is still open, so "(2+3" is 5. Any other character
        // here is a failure.
        if (cierre == QLatin1Char(')'))
            ++pos_;
        else if (!cierre.isNull())
            return false;
        return true;
    }

    // A number as LeerNumero reads it: a run of digits, separators and
    // blanks, normalised with ConvDecimal, through a double, and an
    // exponent E+dd or E-dd.
    bool numero(Valor &v)
    {
        static const QString kRun = QStringLiteral("0123456789., ");
        const qsizetype inicio = pos_;
        // Blanks belong to the run and are removed later, so "1 234" is the single number 1234 and
        // not two numbers.
        while (pos_ < t_.size() && kRun.contains(t_[pos_]))
            ++pos_;
        if (pos_ == inicio)
            return false;
        QString run;
        if (!LecturaRegional(t_.mid(inicio, pos_ - inicio), run))
            return false;
        double x = 0;
        if (!formulas::LeerDoble(run, x))
            return false;
        saltarBlancos();
        if (pos_ < t_.size() && (t_[pos_] == QLatin1Char('E') || t_[pos_] == QLatin1Char('e'))) {
            const qsizetype e = pos_;
            // The sign after E is required; without it the text is refused, as with 1E2.
            if (e + 1 >= t_.size() || (t_[e + 1] != QLatin1Char('+') && t_[e + 1] != QLatin1Char('-')))
                return false;
            auto digito = [this](qsizetype i) {
                return i < t_.size() && t_[i] >= QLatin1Char('0') && t_[i] <= QLatin1Char('9');
            };
            qsizetype p = e + 2;
            while (digito(p))
                ++p;
            if (p == e + 2)
                return false;
            if (p < t_.size() && t_[p] == QLatin1Char('.')) { // a fractional exponent is rounded
                ++p;
                while (digito(p))
                    ++p;
            }
            // The exponent is scaled only in the computing pass; the checking pass just needs pos_
            // moved past it.
            if (evaluar_) {
                const QByteArray k = t_.mid(e + 2, p - e - 2).toLatin1();
                const double escala = std::pow(10.0, std::nearbyint(std::strtod(k.constData(), nullptr)));
                // The exponent is read without its sign, which chooses between dividing and
                // multiplying: 5E-3 is 5 / 1000 = 0.005.
                x = t_[e + 1] == QLatin1Char('-') ? x / escala : x * escala;
            }
            pos_ = p;
        }
        if (evaluar_) {
            v.tipo = Valor::Literal;
            if (std::isfinite(x)) {
                // What CStr keeps of a double: 15 significant digits.
                char buf[40];
                // One digit before the point and 14 after it make 15, so 1.23456789012345678 is
                // kept as 1.23456789012346.
                std::snprintf(buf, sizeof buf, "%.14e", x);
                x = std::strtod(buf, nullptr);
            }
            v.dbl = x; // an infinite one raises Overflow where it is used
        }
        return true;
    }

    // The run in the settings' number rule. A separator used once is read as
    // ConvDecimal reads it (1,5 is 1.5); thousands grouped in threes are
    // thousands (1,234,567); a run the settings cannot read (1.234,5 where
    // the point is the decimal separator, two decimal separators, groups
    // not of three) is no number, rather than a silently different one.
    bool LecturaRegional(const QString &texto, QString &run) const
    {
        QString sDec, sDecNo;
        // This call also reports which separator is which, and its result stands unless thousands
        // are found below. With the point as decimal separator, a lone "1,234" therefore reads as
        // 1.234.
        run = f_.ConvDecimal(texto, sDec, sDecNo);
        QString t = texto.trimmed();
        t.remove(QLatin1Char(' '));
        const QChar dec = sDec.at(0), miles = sDecNo.at(0);
        const qsizetype nDec = t.count(dec), nMiles = t.count(miles);
        if (nDec > 1)
            return false;
        const qsizetype posDec = t.indexOf(dec);
        // A thousands separator may not follow the decimal one.
        if (posDec >= 0 && t.indexOf(miles, posDec) >= 0)
            return false;
        // One thousands separator counts as grouping only beside a decimal separator; two or more
        // always do. With the point as decimal separator, "1,234.5" splits into 1 and 234, and run
        // becomes 1234.5.
        if (nMiles >= 2 || (nMiles == 1 && nDec == 1)) {
            // Thousands: a first group of one to three digits, then groups of three.
            const QString entera = posDec >= 0 ? t.left(posDec) : t;
            const QStringList grupos = entera.split(miles);
            if (grupos.first().isEmpty() || grupos.first().size() > 3)
                return false;
            for (qsizetype i = 1; i < grupos.size(); ++i)
                if (grupos.at(i).size() != 3)
                    return false;
            run = grupos.join(QString()) + (posDec >= 0 ? t.mid(posDec) : QString());
        }
        return true;
    }

    // Only a reference is held, so the text passed in must outlive this object. Both places that
    // create one keep it in a named local.
    const QString &t_;
    const cFormulas &f_;
    qsizetype pos_ = 0;
    bool evaluar_ = false;
    Valor valor_;
};

} // namespace

// The outermost level resets the flag and the step count, so both last for one whole evaluation
// and are shared by the calls nested in it.
cFormulas::Nivel::Nivel(cFormulas &f) : f_(f)
{
    if (f_.nivel_ == 0) {
        f_.resultadoDeFuncion_ = false;
        f_.pasos_ = 0;
    }
    // The check comes before nivel_ is raised. A constructor that throws runs no destructor, so
    // raising it first would leave the count one too high for good.
    if (f_.nivel_ >= kNivelMaximo || ++f_.pasos_ > kPasosMaximos)
        throw vb::ErrorVB(28, QStringLiteral("Out of stack space"), QStringLiteral("cFormulas"));
    ++f_.nivel_;
}

// Runs during exception unwinding too, which brings nivel_ back to 0 after a failed evaluation and
// lets the next one reset its state.
cFormulas::Nivel::~Nivel()
{
    --f_.nivel_;
}

// Fills the tables. A formula starting with @ names an operation to be carried out by code, while
// the others are plain text built from parameters, Pi and other functions.
cFormulas::cFormulas()
{
    auto nueva = [this](const char *nombre, const char *params, const char *formula) {
        funciones_.push_back({QString::fromLatin1(nombre), QString::fromLatin1(params),
                              QString::fromLatin1(formula)});
    };
    nueva("Sum", "Num1,Num2,...", "Num1+Num2+...");
    nueva("Subs", "Num1,Num2,...", "Num1-Num2-...");
    nueva("Mult", "Num1,Num2,...", "Num1*Num2*...");
    nueva("Max", "Num1,Num2", "@Max(Num1,Num2)");
    nueva("Min", "Num1,Num2", "@Min(Num1,Num2)");
    nueva("Rnd", "", "@Rnd");
    nueva("Bin", "Num,Precision", "@Bin(Num,Precision)");
    nueva("Dec2Bin", "Num", "Bin(Num)");
    nueva("Dec2Bin2", "Num,Precision", "Bin(Num,Precision)");
    nueva("LogX", "Num,Base", "Log(Num)/Log(Base)");
    // Pi is an ordinary entry of the variable table, so NewVariable can replace its value.
    variables_.push_back({QStringLiteral("Pi"), QStringLiteral("3.1415926535897932384626433832795")});
    nueva("Grados2Radianes", "Num", "Num*(Pi/180)");
    nueva("Radianes2Grados", "Num", "Num*(180/Pi)");
    const QString lista = QStringLiteral(
        "Int( Fix( Abs( Sgn( Sqr( Cos( Sin( Tan( Atn( Exp( Log( Ln( Log10( Round( Hex( Dec2Hex( "
        "Oct( Dec2Oct( Bin2Dec( Hex2Dec( Oct2Dec( ");
    // Each piece between the "( " marks becomes a function of one parameter: "Int" is stored with
    // the formula "@Int(Num)".
    for (const QString &trozo : lista.split(QStringLiteral("( "), Qt::SkipEmptyParts))
        funciones_.push_back({trozo, QStringLiteral("Num"), QLatin1Char('@') + trozo + QStringLiteral("(Num)")});
    nueva("Sec", "Num", "1/Cos(Num)");
    nueva("CoSec", "Num", "1/Sin(Num)");
    nueva("CoTan", "Num", "1/Tan(Num)");
    // Must stay after the last built-in entry: NewFunction compares positions with this count to
    // decide what may be redefined.
    cantidadIncorporadas_ = long(funciones_.size());
}

cFormulas::~cFormulas()
{
    variables_.clear();
    funciones_.clear();
}

// For "a:=1" and the list ":= =", the first item is found at position 2 and the second at 3, so 2
// is returned with ":=". When nothing is found, sSimb keeps what the caller had in it.
long cFormulas::MultInStr(const QString &String1, const QString &String2, QString &sSimb, long Start) const
{
    if (Start > String1.size())
        return 0;
    const qsizetype desde = Start < 1 ? 0 : Start - 1;
    long mejor = 0;
    QString simbolo;
    for (const QString &item : String2.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype p = String1.indexOf(item, desde, Qt::CaseInsensitive);
        if (p >= 0 && (mejor == 0 || p + 1 < mejor)) {
            mejor = long(p + 1);
            simbolo = item;
            // No later item can start before the search position, and a tie would go to this one
            // anyway.
            if (p == desde)
                break;
        }
    }
    if (mejor > 0)
        sSimb = simbolo;
    return mejor;
}

// Returns the position counted from 1, so callers subtract 1 before indexing the vector. A blank
// name gives 0.
long cFormulas::IsVariable(const QString &sName) const
{
    const QString n = sName.trimmed();
    if (n.isEmpty())
        return 0;
    for (size_t i = 0; i < variables_.size(); ++i)
        if (igual(variables_[i].nombre, n))
            return long(i + 1);
    return 0;
}

long cFormulas::IsFunction(const QString &sName) const
{
    const QString n = sName.trimmed();
    if (n.isEmpty())
        return 0;
    for (size_t i = 0; i < funciones_.size(); ++i)
        if (igual(funciones_[i].nombre, n))
            return long(i + 1);
    return 0;
}

// An unknown name and a variable with an empty value both give an empty text; IsVariable tells
// them apart.
QString cFormulas::VariableVal(const QString &sName) const
{
    const long i = IsVariable(sName);
    return i ? variables_[size_t(i - 1)].valor : QString();
}

QString cFormulas::FunctionParams(const QString &sName) const
{
    const long i = IsFunction(sName);
    return i ? funciones_[size_t(i - 1)].parametros : QString();
}

QString cFormulas::FunctionFormula(const QString &sName) const
{
    const long i = IsFunction(sName);
    return i ? funciones_[size_t(i - 1)].formula : QString();
}

void cFormulas::NewVariable(const QString &sName, const QString &sValue)
{
    const long i = IsVariable(sName);
    if (i)
        variables_[size_t(i - 1)].valor = sValue.trimmed();
    else
        variables_.push_back({sName.trimmed(), sValue.trimmed()});
}

void cFormulas::NewFunction(const QString &sName, const QString &sParams, const QString &sFormula)
{
    const long i = IsFunction(sName);
    // Positions up to cantidadIncorporadas_ are built in, and redefining one of those is ignored
    // without an error. Later ones are replaced in place, so a position does not change.
    if (i > cantidadIncorporadas_) {
        funciones_[size_t(i - 1)].parametros = sParams.trimmed();
        funciones_[size_t(i - 1)].formula = sFormula.trimmed();
    } else if (i == 0) {
        funciones_.push_back({sName.trimmed(), sParams.trimmed(), sFormula.trimmed()});
    }
}

long cFormulas::RInStr(const QString &String1, const QString &String2) const
{
    return RInStr(long(String1.size()), String1, String2);
}

long cFormulas::RInStr(long Start, const QString &String1, const QString &String2) const
{
    if (String2.isEmpty() || Start < 1 || String1.isEmpty())
        return 0;
    // Start counts from 1 and is cut to the length of the text. In "abab", looking for "ab" from 3
    // gives 3 and from 2 gives 1; no match turns -1 into 0.
    const qsizetype desde = std::min<qsizetype>(Start, String1.size()) - 1;
    return long(String1.lastIndexOf(String2, desde, Qt::CaseInsensitive) + 1);
}

// Tells whether at least two characters of Str2 occur in Str1. Str2 is walked character by
// character, so one that is repeated there counts each time.
bool cFormulas::MultipleStr2InStr1(const QString &Str1, const QString &Str2) const
{
    int n = 0;
    for (const QChar c : Str2)
        if (Str1.contains(c, Qt::CaseInsensitive) && ++n >= 2)
            return true;
    return false;
}

QChar cFormulas::SeparadorDecimal() const
{
    return formulas::SeparadorDecimal();
}

// Leaves at most one separator of the other kind, turned into the decimal one. With the point as
// decimal separator, ",5" gives .5, "1,5" gives 1.5 and "1,234.5" gives 1234.5. The two output
// texts are set on every call, and LecturaRegional depends on that.
QString cFormulas::ConvDecimal(const QString &strNum, QString &sDecimal, QString &sDecimalNo) const
{
    const bool punto = SeparadorDecimal() == QLatin1Char('.');
    sDecimal = punto ? QStringLiteral(".") : QStringLiteral(",");
    sDecimalNo = punto ? QStringLiteral(",") : QStringLiteral(".");
    QString t = strNum.trimmed();
    if (t.startsWith(sDecimalNo))
        t.replace(0, 1, sDecimal);
    const qsizetype n = t.count(sDecimalNo);
    if (n == 1) {
        t.replace(sDecimalNo, t.contains(sDecimal) ? QStringLiteral(" ") : sDecimal);
    } else if (n >= 2) {
        // Only the last one becomes the decimal separator; the earlier ones turn into blanks that
        // are removed below, so "1,2,3" gives 12.3.
        const qsizetype ultimo = t.lastIndexOf(sDecimalNo);
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == sDecimalNo[0])
                t[i] = i == ultimo ? sDecimal[0] : QLatin1Char(' ');
    }
    t.remove(QLatin1Char(' '));
    return t;
}

void cFormulas::ShowFunctions(QStringList &aList) const
{
    ShowFunctions([&aList](const QString &linea) { aList.append(linea); });
}

void cFormulas::ShowFunctions(const std::function<void(const QString &)> &AddItem) const
{
    for (const Funcion &f : funciones_)
        AddItem(f.nombre + QStringLiteral(" = ") + f.formula + QStringLiteral(" | ") + f.parametros);
}

void cFormulas::ShowVariables(QStringList &aList) const
{
    ShowVariables([&aList](const QString &linea) { aList.append(linea); });
}

void cFormulas::ShowVariables(const std::function<void(const QString &)> &AddItem) const
{
    for (const Variable &v : variables_)
        AddItem(v.nombre + QStringLiteral(" = ") + v.valor);
}

QString cFormulas::Calcular(const QString &sFormula)
{
    // Must live until the computation ends. As the outermost call it clears resultadoDeFuncion_,
    // so the shortcut for finished results applies only inside a larger evaluation.
    Nivel nivel(*this);
    return CalcularTexto(sFormula);
}

// Runs only the checking pass, so it raises no arithmetic error: "1/0" is an expression.
bool cFormulas::EsExpresion(const QString &texto) const
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    Aritmetica a(t, *this);
    return a.Analizar();
}

// Needs a Nivel already open in the caller, since it opens none and relies on the flag that Nivel
// resets.
QString cFormulas::CalcularTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    bool operadores = false;
    for (const QChar c : t)
        if (esOperador(c)) {
            operadores = true;
            break;
        }
    // An operator means there is still something to compute, so the text is no longer a finished
    // result. The flag stays cleared for the rest of the evaluation.
    if (operadores)
        resultadoDeFuncion_ = false;
    if (resultadoDeFuncion_) {
        // A built-in function's finished result (FF, 0101): no arithmetic.
        QString r = t;
        if (r.startsWith(QLatin1Char('@')))
            r = r.mid(1).trimmed();
        // Takes off one pair of parentheses per turn, "((FF))" to "(FF)" to "FF", and copes with a
        // missing closing one.
        while (r.startsWith(QLatin1Char('('))) {
            r.remove(0, 1);
            if (r.endsWith(QLatin1Char(')')))
                r.chop(1);
            r = r.trimmed();
        }
        return r;
    }

    // Quoted labels stay as they are; the arithmetic between them is computed.
    auto calcular = [this](const QString &trozo) -> QString {
        const QString s = trozo.trimmed();
        bool soloParentesis = true;
        for (const QChar c : s)
            if (c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char(' ')) {
                soloParentesis = false;
                break;
            }
        if (soloParentesis)
            return QString(); // empty groups compute to nothing
        Aritmetica a(s, *this);
        // Analizar has to come first. A piece that is no expression comes back trimmed and does
        // not raise an error.
        return a.Analizar() ? a.Resultado() : s;
    };
    const QChar comilla = QLatin1Char('"');
    QString r;
    qsizetype desde = 0;
    // Alternates between unquoted pieces, which are computed, and quoted ones, which are copied
    // with their quotes. The text "Total " 2+3 gives "Total "5.
    while (true) {
        const qsizetype abre = t.indexOf(comilla, desde);
        if (abre < 0) {
            r += calcular(t.mid(desde));
            break;
        }
        r += calcular(t.mid(desde, abre - desde));
        const qsizetype cierra = t.indexOf(comilla, abre + 1);
        // A quote that is never closed keeps the rest of the text as typed.
        if (cierra < 0) {
            r += t.mid(abre);
            break;
        }
        r += t.mid(abre, cierra - abre + 1);
        desde = cierra + 1;
    }
    return r;
}
