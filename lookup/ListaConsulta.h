#pragma once
// The window-free rules of the lookup list dialog: the table a statement
// lists, the narrowing of a statement by typed text (F5), stock colours,
// quantities and the program that creates a new record of a table.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lookup {

// The name after the first "from" of the statement (letter case ignored),
// up to the next blank.
QString NombreTablaDe(const QString &sql);

// A condition to be joined to another with AND: in parentheses when it has
// an OR of its own at the top level (which would otherwise take the other
// condition's place), as written otherwise.
QString CondicionAgrupada(const QString &condicion);

// A statement narrowed by typed conditions. The base statement and the
// added conditions are kept apart; every narrowing rebuilds the statement
// from them, placing the conditions before the base's own GROUP BY / ORDER
// BY at the top level (words inside literals, brackets and subqueries do
// not count).
class Reconsulta {
public:
    explicit Reconsulta(const QString &base = QString()) { Reinicia(base); }
    // With estrecha (the embedded engine), a search of an article text in a
    // statement on one article view is narrowed by the trigram tables too
    // (PrefiltroBusquedaArticulos).
    void Reinicia(const QString &base, bool estrecha = false);
    // Adds one LIKE condition on the column for the typed text. With
    // contiene the text is searched anywhere and its blanks match anything;
    // otherwise it begins the value and "*" is a wildcard (texto receives
    // the text as the box shows it then). The text enters as a quoted literal.
    void Agrega(const QString &columna, QString &texto, bool contiene);
    QString Sentencia() const;
    const QStringList &Condiciones() const { return condiciones_; }

private:
    QString base_, cabeza_, cola_, prefijo_;
    QString vista_; // the one article view the statement reads, when narrowed
    bool tieneWhere_ = false;
    QStringList condiciones_;
};

// Colour of an article row by its reorder point and stock; nothing
// (invalid) when the level's colour is blank.
QVariant ColorStock(double puntoPedido, double stock, const QVariant &nivel1, const QVariant &nivel2,
                    const QVariant &nivel3, const QVariant &nivel4);

// Quantities of the list's "**Cantidad**" column: typed or shown numbers are
// read by one rule (either decimal separator) and written with the
// regional one.
double LeeCantidad(const QString &texto);
QString Cantidad2(double v); // "########0.00"
QString Cantidad1(double v); // "########0.0"

// The sibling program that creates a record of the table, and its
// additional parameter. The executable names are installation settings of
// the program group: EditorTablas, ProgramaCuentas, EditorTecnicos,
// EditorVendedores, ProgramaArticulos. Empty name: not configured.
struct ProgramaAlta {
    QString ejecutable;
    QString parametro;
};
ProgramaAlta ProgramaDeAlta(const QString &tabla);

} // namespace lookup
