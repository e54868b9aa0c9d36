// Expansion of assignments, variables and function calls into the plain
// arithmetic that Calcular computes.
#include "articles/cFormulas.h"

#include "articles/FormulasTexto.h"
#include "platform/vb/ErrorVB.h"

#include <QHash>
#include <QRandomGenerator>

#include <cmath>

namespace {

// The built-in functions computed by FunctionVal, in the order they are
// looked for.
const QStringList &nombresVB()
{
    // FunctionVal and IsFunVB both search this list, and FuncionIncorporada has a branch for each
    // entry. A name added here without a branch there would be computed as 0.
    static const QStringList nombres = {
        QStringLiteral("Int"),     QStringLiteral("Fix"),     QStringLiteral("Abs"),
        QStringLiteral("Sgn"),     QStringLiteral("Sqr"),     QStringLiteral("Cos"),
        QStringLiteral("Sin"),     QStringLiteral("Tan"),     QStringLiteral("Atn"),
        QStringLiteral("Exp"),     QStringLiteral("Log"),     QStringLiteral("Ln"),
        QStringLiteral("Log10"),   QStringLiteral("Round"),   QStringLiteral("Hex"),
        QStringLiteral("Dec2Hex"), QStringLiteral("Oct"),     QStringLiteral("Dec2Oct"),
        QStringLiteral("Bin2Dec"), QStringLiteral("Hex2Dec"), QStringLiteral("Oct2Dec")};
    return nombres;
}

// Texts longer than this are not expanded further: a definition that
// keeps growing its own text ends with "Out of string space".
constexpr qsizetype kLargoMaximo = 32767;

void controlarLargo(const QString &texto)
{
    if (texto.size() > kLargoMaximo)
        throw vb::ErrorVB(14, QStringLiteral("Out of string space"), QStringLiteral("cFormulas"));
}

[[noreturn]] void argumentoInvalido()
{
    throw vb::ErrorVB(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
}

bool esLetraDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Splits at the commas that are outside parentheses.
QStringList partirArgumentos(const QString &lista)
{
    QStringList partes;
    // Depth of open parentheses. A stray closing one is ignored instead of taking the depth below
    // 0, which would stop later commas from splitting. 1,(2,3) gives 1 and (2,3); an empty list
    // gives one empty piece.
    int nivel = 0;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const QChar c = lista[i];
        if (c == QLatin1Char('('))
            ++nivel;
        else if (c == QLatin1Char(')') && nivel > 0)
            --nivel;
        else if (c == QLatin1Char(',') && nivel == 0) {
            partes.append(lista.mid(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    partes.append(lista.mid(inicio));
    return partes;
}

// Puts every parameter's argument in place of its name, in one pass over
// the formula: an argument is never searched again, so an argument that
// holds a parameter's name does not grow the text for ever. Names match as
// whole words, so a parameter a does not touch the a of Max.
QString sustituir(const QString &formula, const QStringList &nombres, const QStringList &valores)
{
    QHash<QString, QString> palabras; // names made of letters and digits
    QList<qsizetype> otros;           // any other names, tried one by one
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        const QString n = nombres[i];
        if (n.isEmpty())
            continue;
        bool palabra = true;
        for (const QChar c : n)
            if (!esLetraDeNombre(c))
                palabra = false;
        if (palabra) {
            if (!palabras.contains(n.toLower()))
                palabras.insert(n.toLower(), valores[i]);
        } else {
            otros.append(i);
        }
    }
    QString r;
    qsizetype i = 0;
    while (i < formula.size()) {
        // A word starts only where the character before is not part of a name. After a match from
        // otros, i may stand inside a word, and the tail of that word must not pass for a
        // parameter.
        if (esLetraDeNombre(formula[i]) && (i == 0 || !esLetraDeNombre(formula[i - 1]))) {
            qsizetype j = i;
            while (j < formula.size() && esLetraDeNombre(formula[j]))
                ++j;
            const auto it = palabras.constFind(formula.mid(i, j - i).toLower());
            if (it != palabras.constEnd()) {
                r += it.value();
                i = j;
                controlarLargo(r);
                continue;
            }
        }
        bool hecho = false;
        for (const qsizetype k : otros) {
            if (formula.mid(i, nombres[k].size()).compare(nombres[k], Qt::CaseInsensitive) == 0) {
                r += valores[k];
                i += nombres[k].size();
                hecho = true;
                break;
            }
        }
        if (!hecho) {
            // Copies the word to its end in one step, otherwise its later letters would be tried
            // against otros. With a as (1), a+Max(a,2) becomes (1)+Max((1),2).
            if (esLetraDeNombre(formula[i])) { // the rest of a word that is no name
                qsizetype j = i;
                while (j < formula.size() && esLetraDeNombre(formula[j]))
                    ++j;
                r += formula.mid(i, j - i);
                i = j;
            } else {
                r += formula[i++];
            }
        }
        controlarLargo(r);
    }
    return r;
}

// Digits of a value for Hex2Dec, Oct2Dec and Bin2Dec: the value itself, or
// the digits of a text that did not compute to a number (FF).
QString digitosDe(const QString &valor)
{
    // An FF still in its group, (FF), comes out as FF. Decimal marks survive the filter, so
    // leerEnBase refuses such a value instead of reading 1.5 as 15.
    if (formulas::EsNumerico(valor))
        return valor.trimmed();
    QString r;
    for (const QChar c : valor)
        if (QStringLiteral("0123456789,.ABCDEFabcdef").contains(c))
            r += c;
    return r;
}

// The text read as an unsigned integer of the given base, taken as a
// 32-bit integer (FFFFFFFF is -1).
qint32 leerEnBase(const QString &texto, int base)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        throw vb::ErrorVB(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
    // The limit is tested after each digit, so v stays far below what 64 bits hold. In base 16, 1F
    // goes 1, then 1*16+15 = 31.
    quint64 v = 0;
    for (const QChar c : t) {
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))
                          ? c.toUpper().unicode() - 'A' + 10
                          : 99;
        if (d >= base)
            throw vb::ErrorVB(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
        v = v * quint64(base) + quint64(d);
        if (v > 0xffffffffull)
            throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    }
    return qint32(quint32(v));
}

} // namespace

// Drops spaces, tabs and null characters, but copies text between two NoEval marks unchanged; an
// unclosed mark protects the rest and gets its closing one. With a quote as the mark, a + "b c"
// becomes a+"b c".
QString cFormulas::MTrim(const QString &sVar, const QString &NoEval) const
{
    QString s = sVar;
    QString r;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!NoEval.isEmpty() && s.mid(i, NoEval.size()).compare(NoEval, Qt::CaseInsensitive) == 0) {
            qsizetype fin = s.indexOf(NoEval, i + NoEval.size(), Qt::CaseInsensitive);
            if (fin < 0) {
                s += NoEval;
                fin = s.size() - NoEval.size();
            }
            r += s.mid(i, fin + NoEval.size() - i);
            i = fin + NoEval.size();
            continue;
        }
        const QChar c = s[i++];
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QChar(0))
            r += c;
    }
    return r;
}

// Without quotes, takes the next token off the front of sF and puts the symbol that ended it in
// sSimb; from 2+x come 2 with +, then x. sSimb is not written when the text is blank or holds no
// symbol, so callers hand in an empty one.
QString cFormulas::LeerToken(QString &sF, QString &sSimb) const
{
    if (sF.trimmed().isEmpty()) {
        sF.clear();
        return QString();
    }
    static const QStringList items = (Simbolos + Separadores + QStringLiteral(" \" "))
                                         .trimmed()
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The earliest position where an item begins (the item listed first at
    // equal positions), as MultInStr finds it, without searching the whole
    // text once per item.
    qsizetype pos = -1;
    QString simbolo;
    for (qsizetype i = 0; i < sF.size() && pos < 0; ++i) {
        for (const QString &item : items) {
            if (sF.mid(i, item.size()).compare(item, Qt::CaseInsensitive) == 0) {
                pos = i;
                simbolo = item;
                break;
            }
        }
    }
    if (pos < 0) {
        const QString token = sF;
        sF.clear();
        return token;
    }
    // The quote is one of the items, so a text with quotes gets past the test above. A quoted
    // stretch leaves as one token, marks included and without a symbol; a missing closing quote is
    // added first.
    const qsizetype comilla = sF.indexOf(QLatin1Char('"'));
    if (comilla >= 0) {
        qsizetype cierre = sF.indexOf(QLatin1Char('"'), comilla + 1);
        if (cierre < 0) {
            sF += QLatin1Char('"');
            cierre = sF.size() - 1;
        }
        const QString token = sF.mid(comilla, cierre - comilla + 1);
        sF.remove(comilla, cierre - comilla + 1);
        sSimb.clear();
        return token;
    }
    QString token = sF.left(pos);
    sSimb = simbolo;
    sF = sF.mid(pos + simbolo.size());
    // 12E followed by + and 05 is the number 12E+05.
    if (token.endsWith(QLatin1Char('E'), Qt::CaseInsensitive)) {
        bool digitos = true;
        for (qsizetype i = 0; i + 1 < token.size(); ++i)
            if (token[i] < QLatin1Char('0') || token[i] > QLatin1Char('9'))
                digitos = false;
        if (digitos) {
            // Takes the sign and two exponent digits: from 12E+05+1 the token is 12E, the symbol +
            // and the rest 05+1, giving 12E+05 with +1 left. The symbol is cleared because the
            // token now holds it.
            token += sSimb + sF.left(2);
            sF = sF.mid(2);
            sSimb.clear();
        }
    }
    return token;
}

// Stores the assignments found in an expression and returns what is left to compute: x=2:y=3:x+y
// stores x and y and returns x+y. An expression that ends with an assignment returns just its
// prefix, if it has one.
QString cFormulas::AsignarVariables(const QString &sVar, const QString &NoEval)
{
    Nivel nivel(*this);
    QString t = MTrim(sVar, NoEval);
    QString prefijo;
    if (!NoEval.isEmpty()) {
        // Quoted stretches move to the prefix before the search for = and :, so those signs inside
        // quotes start no assignment. They therefore come first in the result.
        qsizetype desde = 0;
        while (true) {
            const qsizetype abre = t.indexOf(NoEval, desde, Qt::CaseInsensitive);
            if (abre < 0)
                break;
            const qsizetype cierra = t.indexOf(NoEval, abre + NoEval.size(), Qt::CaseInsensitive);
            const qsizetype largo = cierra < 0 ? t.size() - abre : cierra + NoEval.size() - abre;
            prefijo += t.mid(abre, largo);
            t.remove(abre, largo);
            desde = abre;
        }
    }
    // Each pass removes one name=value up to the next colon, which is what ends the loop. Text
    // before a colon on the name's side is no assignment and goes to the prefix: 5:x=2 leaves 5
    // there.
    while (t.contains(QLatin1Char('='))) {
        const qsizetype igual = t.indexOf(QLatin1Char('='));
        QString nombre = t.left(igual);
        const qsizetype dosPuntos = nombre.indexOf(QLatin1Char(':'));
        if (dosPuntos >= 0) {
            prefijo += nombre.left(dosPuntos);
            nombre = nombre.mid(dosPuntos + 1);
        }
        const QString resto = t.mid(igual + 1);
        const qsizetype fin = resto.indexOf(QLatin1Char(':'));
        const QString valor = fin < 0 ? resto : resto.left(fin);
        t = fin < 0 ? QString() : resto.mid(fin + 1);

        const long n = IsVariable(nombre);
        if (n == 0) {
            NewVariable(nombre, valor);
            continue;
        }
        QString sF = valor;
        QString simb;
        const QString token = LeerToken(sF, simb);
        // Values are kept as text and expanded when the variable is used, so a stored x+1 for x
        // would refer to itself again and again. With x at 4, (4)+1 is computed here and 5 is
        // stored.
        if (token.trimmed().compare(nombre.trimmed(), Qt::CaseInsensitive) == 0) {
            // x=x+1: the old value is computed into the new one; it keeps its
            // own group, so x=x*2 doubles an x of 1+1.
            const QString viejo = variables_[size_t(n - 1)].valor;
            const QString nuevo = Calcular(ParseFormula(QLatin1Char('(') + viejo + QLatin1Char(')') + simb + sF));
            variables_[size_t(n - 1)].valor = nuevo.trimmed();
        } else {
            NewVariable(nombre, valor);
        }
    }
    return prefijo + t;
}

// Replaces names token by token until the input is used up. Tokens that name no function or
// variable are copied with their symbol, and the result is arithmetic text for Calcular. It calls
// itself for variable values, arguments and function bodies.
QString cFormulas::ParseFormula(const QString &sF)
{
    Nivel nivel(*this);
    controlarLargo(sF);
    QString entrada = sF;
    QString salida;
    while (!entrada.isEmpty()) {
        QString simb;
        QString token = LeerToken(entrada, simb);
        if (token.isEmpty() || !IsFuncOrVar(token)) {
            salida += token + simb;
            continue;
        }
        const long v = IsVariable(token);
        // The value is expanded and computed before it goes in, so a variable holding 1+1 enters
        // as 2. A variable without a value keeps its name in the text.
        if (v && !variables_[size_t(v - 1)].valor.isEmpty()) {
            const QString valor = variables_[size_t(v - 1)].valor;
            token = Calcular(ParseFormula(valor));
        }
        const long f = IsFunction(token);
        if (f == 0) {
            salida += token + simb;
            continue;
        }
        const QString parametros = funciones_[size_t(f - 1)].parametros;
        QString formula = funciones_[size_t(f - 1)].formula;
        // A function written as a formula (Sum, LogX, a user's) keeps its
        // own group, so Sum(1,2)*Pi multiplies the sum; a built-in one
        // comes back as its value.
        const bool textual = !formula.startsWith(QLatin1Char('@'));
        if (!parametros.isEmpty()) {
            // LeerToken took the ( as the symbol. It goes back because ExtraerArgumentos expects
            // the text to begin with it, and simb is emptied so the output does not get a stray
            // one.
            if (simb == QLatin1String("(")) {
                entrada.prepend(QLatin1Char('('));
                simb.clear();
            }
            formula = ConvertirParametros(formula, parametros, entrada);
        }
        const QString valorFuncion = FunctionVal(formula);
        if (!valorFuncion.isEmpty()) {
            // The result is parsed again because a function's formula can name other functions or
            // variables.
            formula = ParseFormula(valorFuncion);
            if (textual)
                formula = QLatin1Char('(') + formula + QLatin1Char(')');
        }
        // The rest of the text is expanded after the call; its arithmetic
        // is left to Calcular, so 10-Sum(1,2)+1 is 8.
        salida += formula + simb;
        controlarLargo(salida);
    }
    return salida;
}

// Cuts the first parenthesized group off the front of texto, returns its inside and leaves the
// rest: (1,(2))+3 returns 1,(2) and leaves +3. Text that does not begin with ( is only trimmed. An
// empty return thus covers no group, an empty group and one that is not closed.
QString cFormulas::ExtraerArgumentos(QString &texto) const
{
    const QString t = texto.trimmed();
    if (!t.startsWith(QLatin1Char('('))) {
        texto = t;
        return QString();
    }
    int nivel = 0;
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('(')) {
            ++nivel;
        } else if (t[i] == QLatin1Char(')')) {
            if (nivel == 0) {
                texto = t.mid(i + 1);
                return t.mid(1, i - 1);
            }
            --nivel;
        }
    }
    texto = t.mid(1);
    return QString();
}

// Returns the function's formula with the call's arguments in place of its parameters, and takes
// the argument list off the front of sF. Without arguments the result is empty.
QString cFormulas::ConvertirParametros(const QString &sFunFormula, const QString &sVar, QString &sF)
{
    Nivel nivel(*this);
    const QString lista = ExtraerArgumentos(sF);
    if (lista.isEmpty())
        return QString();
    // Each argument is expanded on its own, so a call inside an argument
    // (Max(Max(1,2),3)) ends at its own closing parenthesis.
    QStringList argumentos = partirArgumentos(lista);
    for (QString &a : argumentos)
        a = ParseFormula(a);

    QString formula = sFunFormula.trimmed();
    QString parametros = sVar.trimmed();
    QStringList nombres;
    if (formula.endsWith(QLatin1String("...")) && formula.size() >= 4) {
        // Variadic: Num1+Num2+... takes as many arguments as it is given.
        const QChar op = formula[formula.size() - 4];
        formula.chop(4);
        if (parametros.endsWith(QLatin1String(",...")))
            parametros.chop(4);
        else if (parametros.endsWith(QLatin1String("...")))
            parametros.chop(3);
        for (const QString &n : parametros.split(QLatin1Char(',')))
            nombres.append(n.trimmed());
        // Adds one parameter and one operator for each extra argument: with Num1+Num2+... and
        // 1,2,3 the formula becomes Num1+Num2+NumX00, and later (1)+(2)+(3). Fewer arguments than
        // names add nothing.
        for (int contador = 0; argumentos.size() > nombres.size(); ++contador) {
            const QString nombre = QStringLiteral("NumX%1").arg(contador, 2, 10, QLatin1Char('0'));
            nombres.append(nombre);
            parametros += QLatin1Char(',') + nombre;
            formula += op + nombre;
            controlarLargo(formula);
        }
    } else {
        for (const QString &n : parametros.split(QLatin1Char(',')))
            nombres.append(n.trimmed());
    }

    // Each argument goes in with its own parentheses, so x*2 called with 1+3 becomes (1+3)*2 and
    // not 1+3*2. A missing argument goes in as (), and surplus ones are dropped.
    QStringList valores;
    if (nombres.size() == 1) {
        QString a = argumentos.first().trimmed();
        if (a.startsWith(QLatin1Char('(')) && !a.endsWith(QLatin1Char(')')))
            a += QLatin1Char(')');
        valores.append(QLatin1Char('(') + a + QLatin1Char(')'));
    } else {
        for (qsizetype i = 0; i < nombres.size(); ++i)
            valores.append(i < argumentos.size()
                               ? QLatin1Char('(') + argumentos[i].trimmed() + QLatin1Char(')')
                               : QStringLiteral("()"));
    }
    return sustituir(formula, nombres, valores);
}

// Computes a formula marked with @ as built in; one without the mark comes back trimmed and
// otherwise unchanged. ConvertirParametros has already expanded the arguments, so Calcular is
// enough for them here: @Int((7/2)) computes 3.5 and returns (3).
QString cFormulas::FunctionVal(const QString &sName)
{
    Nivel nivel(*this);
    QString t = sName.trimmed();
    resultadoDeFuncion_ = false;
    const qsizetype arroba = t.indexOf(QLatin1Char('@'));
    if (arroba < 0)
        return t;
    t.remove(arroba, 1);
    if (t.contains(QLatin1String("Rnd"), Qt::CaseInsensitive)) {
        // One draw serves the whole text, so a formula with Rnd twice uses the same number in both
        // places.
        const float azar = float(QRandomGenerator::global()->generateDouble());
        t.replace(QLatin1String("Rnd"), QLatin1Char('(') + formulas::TextoSimple(azar) + QLatin1Char(')'),
                  Qt::CaseInsensitive);
    }

    qsizetype pos = -1;
    QString nombre;
    // The name that starts earliest wins: in Dec2Hex( the Hex( at position 4 loses to Dec2Hex( at
    // 0. The added ( keeps Log from matching Log10.
    for (const QString &n : nombresVB()) {
        const qsizetype p = t.indexOf(n + QLatin1Char('('), 0, Qt::CaseInsensitive);
        if (p >= 0 && (pos < 0 || p < pos)) {
            pos = p;
            nombre = n;
        }
    }
    if (pos >= 0) {
        QString resto = t.mid(pos + nombre.size());
        const QString valor = Calcular(ExtraerArgumentos(resto));
        resultadoDeFuncion_ = true;
        return QLatin1Char('(') + FuncionIncorporada(nombre, valor) + QLatin1Char(')') + resto;
    }

    for (const QString &n : {QStringLiteral("Max"), QStringLiteral("Min"), QStringLiteral("Bin")}) {
        const qsizetype p = t.indexOf(n + QLatin1Char('('), 0, Qt::CaseInsensitive);
        if (p >= 0 && (pos < 0 || p < pos)) {
            pos = p;
            nombre = n;
        }
    }
    if (pos >= 0)
        return MaxMinBin(nombre, t.mid(pos + nombre.size()));
    return t;
}

// valor is the computed argument as text. The three conversions to decimal come first because they
// accept digits such as FF, which ADoble would reject with a type mismatch.
QString cFormulas::FuncionIncorporada(const QString &nombre, const QString &valor)
{
    const QString n = nombre.toLower();
    if (n == QLatin1String("bin2dec"))
        return formulas::TextoDoble(Bin2Dec(digitosDe(valor)));
    if (n == QLatin1String("hex2dec"))
        return formulas::TextoDoble(leerEnBase(digitosDe(valor), 16));
    if (n == QLatin1String("oct2dec"))
        return formulas::TextoDoble(leerEnBase(digitosDe(valor), 8));

    const double x = formulas::ADoble(valor);
    // The rounded value goes through quint32, so a negative number is written in its 32-bit form:
    // Hex of -1 is FFFFFFFF. Halves go to even, so 2.5 becomes 2.
    if (n == QLatin1String("hex") || n == QLatin1String("dec2hex"))
        return QString::number(quint32(formulas::RedondearLong(x)), 16).toUpper();
    if (n == QLatin1String("oct") || n == QLatin1String("dec2oct"))
        return QString::number(quint32(formulas::RedondearLong(x)), 8);

    double r = 0;
    // Int goes down and Fix goes toward zero: -2.5 gives -3 and -2.
    if (n == QLatin1String("int"))
        r = std::floor(x);
    else if (n == QLatin1String("fix"))
        r = std::trunc(x);
    else if (n == QLatin1String("abs"))
        r = std::fabs(x);
    else if (n == QLatin1String("sgn"))
        r = x > 0 ? 1 : x < 0 ? -1 : 0;
    else if (n == QLatin1String("sqr")) {
        if (x < 0)
            argumentoInvalido();
        r = std::sqrt(x);
    } else if (n == QLatin1String("cos"))
        r = std::cos(x);
    else if (n == QLatin1String("sin"))
        r = std::sin(x);
    else if (n == QLatin1String("tan"))
        r = std::tan(x);
    else if (n == QLatin1String("atn"))
        r = std::atan(x);
    else if (n == QLatin1String("exp")) {
        r = std::exp(x);
        if (std::isinf(r))
            throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    } else if (n == QLatin1String("log") || n == QLatin1String("ln") || n == QLatin1String("log10")) {
        // std::log would give minus infinity for 0 and NaN below it; both are turned into an
        // error.
        if (x <= 0)
            argumentoInvalido();
        r = std::log(x);
        if (n == QLatin1String("log10"))
            r /= std::log(10.0);
    } else if (n == QLatin1String("round"))
        r = std::nearbyint(x); // halves to even
    return formulas::TextoDoble(r);
}

QString cFormulas::MaxMinBin(const QString &nombre, const QString &trasNombre)
{
    QString resto = trasNombre;
    const QString lista = ExtraerArgumentos(resto);
    const QStringList partes = partirArgumentos(lista);
    if (partes.size() < 2)
        return lista;
    // This step traps its run-time errors: arguments that do not compute
    // give the function's error text.
    try {
        const QString a = Calcular(ParseFormula(partes.first()));
        const QString b = Calcular(ParseFormula(QStringList(partes.mid(1)).join(QLatin1Char(','))));
        const QString n = nombre.toLower();
        if (n == QLatin1String("bin")) {
            resultadoDeFuncion_ = true;
            const long cifras = b.isEmpty() ? 16 : formulas::RedondearLong(formulas::ADoble(b));
            return Dec2Bin(formulas::RedondearLong(formulas::ADoble(a)), cifras);
        }
        const double da = formulas::ADoble(a);
        const double db = formulas::ADoble(b);
        // Values are compared as numbers but the computed text is returned; on a tie both branches
        // give b.
        if (n == QLatin1String("max"))
            return db >= da ? b : a;
        return db > da ? a : b;
    } catch (const vb::ErrorVB &) {
        return ErrorDeFuncion;
    }
}

// Runs the whole evaluation: AsignarVariables stores the assignments, ParseFormula expands names
// and Calcular does the arithmetic. For x=2:x+1 the text left is x+1, which expands to 2+1 and
// gives 3.
QString cFormulas::Formula(const QString &sExpresion)
{
    Nivel nivel(*this);
    // The notation is put back however the evaluation ends.
    struct Restaurar {
        bool &valor;
        bool guardado;
        ~Restaurar() { valor = guardado; }
    } restaurar{notacionCientifica_, notacionCientifica_};

    const QString t = AsignarVariables(sExpresion, QStringLiteral("\""));
    // These results are digit strings that must keep their form: rewriting the 0101 of Bin(5,4) as
    // a number would give 101.
    for (const char *marca : {"Bin(", "Bin2Dec", "Dec2Bin", "Hex(", "Oct("})
        if (t.contains(QLatin1String(marca), Qt::CaseInsensitive))
            notacionCientifica_ = false;
    QString r = Calcular(ParseFormula(t));
    if (notacionCientifica_) {
        double d = 0;
        try {
            if (formulas::LeerDoble(r, d))
                r = formulas::TextoDoble(d);
        } catch (const vb::ErrorVB &) {
            // A result beyond a double stays as it is.
        }
    }
    return r;
}

bool cFormulas::IsFuncOrVar(const QString &sName) const
{
    // Numbers are refused before the lookups, so a variable cannot take the place of a numeric
    // token.
    if (formulas::EsNumerico(sName))
        return false;
    return IsFunction(sName) != 0 || IsVariable(sName) != 0;
}

bool cFormulas::IsFunVB(const QString &sName) const
{
    QString t = sName;
    const qsizetype arroba = t.indexOf(QLatin1Char('@'));
    if (arroba >= 0)
        t.remove(arroba, 1);
    // Finds the name anywhere in the text, not just at its start. Max, Min, Bin and Rnd are
    // outside this list, although FunctionVal handles them.
    for (const QString &n : nombresVB())
        if (t.contains(n + QLatin1Char('('), Qt::CaseInsensitive))
            return true;
    return false;
}

// Writes the lowest nCifras bits, highest first: 5 in 4 digits gives 0101, and in 2 digits 01. A
// count of 0 or less gives an empty text.
QString cFormulas::Dec2Bin(long n, long nCifras) const
{
    QString r;
    for (long k = nCifras - 1; k >= 0; --k) {
        // As k starts at nCifras - 1, asking for more than 31 digits returns this text at once;
        // the shift below runs for 0 to 30.
        if (k >= 31) // 2^31 is no 32-bit integer
            return QStringLiteral("Error: Overflow, al convertir 2^") + QString::number(k);
        r += (qint32(n) & (qint32(1) << k)) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return r;
}

// Reads from the right, the weight doubling with each position; spaces take no position, so 1 01
// is 4 + 1 = 5.
long cFormulas::Bin2Dec(const QString &sDec) const
{
    qint64 suma = 0;
    int peso = 0;
    for (qsizetype i = sDec.size() - 1; i >= 0; --i) {
        const QChar c = sDec[i];
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('1')) {
            // A 1 from position 31 on is refused, while zeros there add nothing. The test on peso
            // comes first, so the shift is not reached with a large count.
            if (peso >= 31 || (suma += qint64(1) << peso) > 0x7fffffff)
                throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
        }
        ++peso;
    }
    return long(suma);
}
