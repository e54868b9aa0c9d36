#pragma once
// VB's Decimal values (the formula evaluator computes with them, the JSON
// reader keeps its numbers in them): an unsigned 96-bit integer, a sign and a power-of-ten scale of 0 to 28, as VB's Decimal.
// Results that need more digits are rounded to the nearest, halves to even;
// a result whose integer part does not fit 96 bits raises Overflow (6).
#include <QChar>
#include <QString>
#include <QtGlobal>

class DecimalVB {
public:
    DecimalVB() = default;

    static DecimalVB FromInteger(qint64 v);
    // CDec of a double: the 15 significant digits CStr shows of it.
    static DecimalVB FromDouble(double x);
    // Reads "[-]digits[.digits]" ("." as the point) exactly, rounding what
    // does not fit; false when the text is not of that form.
    static bool FromText(const QString &text, DecimalVB &out);

    double ToDouble() const;
    // Without exponent and without trailing zeros of the fraction.
    QString ToText(QChar decimalSeparator = QLatin1Char('.')) const;
    // CLng: rounded to an integer, halves to even; Overflow outside 32 bits.
    qint32 ToLong() const;

    bool IsZero() const { return m_[0] == 0 && m_[1] == 0 && m_[2] == 0; }
    bool IsNegative() const { return neg_ && !IsZero(); }
    int Scale() const { return scale_; }
    // -1, 0 or 1.
    int Compare(const DecimalVB &other) const;

    DecimalVB operator-() const;
    friend DecimalVB operator+(const DecimalVB &a, const DecimalVB &b);
    friend DecimalVB operator-(const DecimalVB &a, const DecimalVB &b);
    friend DecimalVB operator*(const DecimalVB &a, const DecimalVB &b);
    // Raises Division by zero (11) for a zero divisor.
    friend DecimalVB operator/(const DecimalVB &a, const DecimalVB &b);
    friend bool operator==(const DecimalVB &a, const DecimalVB &b) { return a.Compare(b) == 0; }

private:
    friend struct DecimalAccess;
    quint32 m_[3] = {0, 0, 0}; // low word first
    int scale_ = 0;
    bool neg_ = false;
};
