#pragma once
// The article editor's calculator for texts typed into price fields: a
// table of named variables, a table of named functions (36 built-in) and
// the arithmetic of `Calcular`. `Formula` adds assignments, variables and
// function calls, expanded as text before the arithmetic.
//
// All comparisons of names and texts ignore letter case. Every evaluation
// ends: nesting is bounded and an endless definition (a=a, a function that
// calls itself) raises run-time error 28 instead of recursing for ever; a
// text that grows past 32767 characters while it is expanded raises 14.
// Arithmetic errors (Overflow 6, an invalid power 5) reach the caller.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class cFormulas {
public:
    cFormulas();
    ~cFormulas();
    cFormulas(const cFormulas &) = delete;
    cFormulas &operator=(const cFormulas &) = delete;

    // The delimiter lists of the token reader: items separated by blanks.
    static const QString Simbolos;
    static const QString Separadores;
    // Returned by Max, Min and Bin when their arguments cannot be computed.
    static const QString ErrorDeFuncion;

    QString MTrim(const QString &sVar, const QString &NoEval) const;
    QString AsignarVariables(const QString &sVar, const QString &NoEval);
    // Earliest 1-based position at or after Start where an item of the
    // blank-separated list String2 occurs in String1 (0 when none); sSimb
    // receives that item. At equal positions the item listed first wins.
    long MultInStr(const QString &String1, const QString &String2, QString &sSimb, long Start = 1) const;
    long IsVariable(const QString &sName) const;
    long IsFunction(const QString &sName) const;
    QString FunctionVal(const QString &sName);
    QString VariableVal(const QString &sName) const;
    void NewFunction(const QString &sName, const QString &sParams, const QString &sFormula);
    void NewVariable(const QString &sName, const QString &sValue);
    QString ParseFormula(const QString &sF);
    // The value of the arithmetic in sFormula, as text with the regional
    // decimal separator; a text that is no expression comes back as typed
    // (trimmed), so it never reads as a number.
    QString Calcular(const QString &sFormula);
    // Whether the arithmetic of Calcular reads the whole text as an
    // expression (a number is one; "5-" or "1E2" is not).
    bool EsExpresion(const QString &texto) const;
    // Last 1-based position at or before Start where String2 begins in String1.
    long RInStr(const QString &String1, const QString &String2) const;
    long RInStr(long Start, const QString &String1, const QString &String2) const;
    QString ConvDecimal(const QString &strNum, QString &sDecimal, QString &sDecimalNo) const;
    // One line per function ("Sum = Num1+Num2+... | Num1,Num2,...") or per
    // variable ("Pi = 3.14..."): into a collection, or through a list
    // control's add-item operation.
    void ShowFunctions(QStringList &aList) const;
    void ShowFunctions(const std::function<void(const QString &)> &AddItem) const;
    void ShowVariables(QStringList &aList) const;
    void ShowVariables(const std::function<void(const QString &)> &AddItem) const;
    QString Formula(const QString &sExpresion);
    bool IsFuncOrVar(const QString &sName) const;
    QString FunctionParams(const QString &sName) const;
    QString FunctionFormula(const QString &sName) const;
    QString ConvertirParametros(const QString &sFunFormula, const QString &sVar, QString &sF);
    bool MultipleStr2InStr1(const QString &Str1, const QString &Str2) const;
    bool NotacionCientifica() const { return notacionCientifica_; }
    void NotacionCientifica(bool NewValue) { notacionCientifica_ = NewValue; }
    bool IsFunVB(const QString &sName) const;
    QString Dec2Bin(long n, long nCifras) const;
    long Bin2Dec(const QString &sDec) const;

    // Entries of the function table that are built in (36).
    long CantidadIncorporadas() const { return cantidadIncorporadas_; }
    // Set by a built-in function's evaluation: the text now being computed
    // is that function's finished result.
    bool ResultadoDeFuncion() const { return resultadoDeFuncion_; }

private:
    struct Variable {
        QString nombre;
        QString valor;
    };
    struct Funcion {
        QString nombre;
        QString parametros;
        QString formula;
    };

    // Counts the nesting of the evaluation members; the outermost call
    // starts a new evaluation (clears ResultadoDeFuncion and the budget).
    class Nivel {
    public:
        explicit Nivel(cFormulas &f);
        ~Nivel();
        Nivel(const Nivel &) = delete;
        Nivel &operator=(const Nivel &) = delete;

    private:
        cFormulas &f_;
    };

    QString CalcularTexto(const QString &texto);
    QString LeerToken(QString &sF, QString &sSimb) const;
    QString ExtraerArgumentos(QString &texto) const;
    QString FuncionIncorporada(const QString &nombre, const QString &valor);
    QString MaxMinBin(const QString &nombre, const QString &args);
    QChar SeparadorDecimal() const;

    std::vector<Variable> variables_;
    std::vector<Funcion> funciones_;
    long cantidadIncorporadas_ = 0;
    bool notacionCientifica_ = true;
    bool resultadoDeFuncion_ = false;
    int nivel_ = 0;
    long pasos_ = 0;
};
