#pragma once
// What the grid learns of its statement's columns and how it writes them
// back into statements: the alias table (source expression and alias of
// every " as " of the statement), the select lists with their date and
// decimal conversions, the date columns, the search fields, the sort clause
// and the search terms.
#include "data/BusquedaTrigramas.h"
#include "data/DialectoSql.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct ParAlias {
    QString CampoOrigen; // one bracketed name
    QString CampoAlias;  // bracketed
};

class TablaAlias {
public:
    // Rebuilds the table from the statement (Equias).
    void Equias(const QString &sql);
    // With equivalencia the alias of a source, else the source of an alias
    // (blanks ignored); the name unchanged when nothing matches.
    QString EquiCampo(const QString &campo, bool equivalencia) const;
    // Every item that is an alias written as "source as alias".
    QStringList ListaCamposAlias(const QStringList &items) const;
    QString ListaCamposAlias(const QString &lista) const;
    // True when the name is an alias of the statement.
    bool EsAlias(const QString &nombre) const;
    const std::vector<ParAlias> &Entradas() const { return entradas_; }

private:
    std::vector<ParAlias> entradas_;
};

// One field of the statement's result.
struct CampoConsulta {
    QString nombre;
    int tipo = 0;         // ADO type code
    long tamano = 0;      // defined size
};

struct ListasCampos {
    QStringList campos;         // full select list (Campos)
    QStringList listaCampos;    // bracketed names, key column last (ListaCampos)
    QStringList columnasFecha;  // names of the date columns
    QStringList camposBusqueda; // "Todos", then the searchable fields
    bool claveAgregada = false; // the key column was appended to the lists
};

// CargarCampos on a discovered field list. Long texts and binaries are left
// out; dates become text in the style formatDate; numeric and currency
// columns that are not aliases become decimal(14,2).
ListasCampos CargarCampos(const std::vector<CampoConsulta> &campos, const TablaAlias &alias,
                          const QString &primaryKey, int formatDate);

// ArmarOrderBy for a direction 1 (ascending) or 2 (descending) on the
// column headed encabezado: one column (modo 1, or no clause yet) gives a
// new clause; several columns (modo 2) moves the column to the end of the
// clause with the new direction. The clause reads " Order by k1 Asc, k2 Desc ".
QString ArmarOrderBy(const QString &orderByActual, const QString &encabezado, int ordenSent, int modo,
                     const TablaAlias &alias);
// The clause of the host's own order (direction 0): " Order by " and its
// items, or "".
QString OrdenNatural(const QString &ordenHost);

// The search term over all pages for one field (its header name) or, with
// campo "Todos", for every header; "" when no column can take the text.
// Text is compared as text with LIKE; date columns by equality with the
// date literal, only when the text is a date; the LIKE pattern is the
// text between % (DialectoSql::PatronContiene), its own wildcards live, as
// the lookup dialogs read a typed text. fechaLiteral turns a date
// text into the engine's literal ("" when the text is no date).
// tipos, when given, holds the ADO type of each header's column: "Todos"
// then tests first the columns likeliest to hold the text (free texts
// before codes and numbers for a text with letters, numbers and codes
// first for one without), so that most rows end at their first test; the
// rows found are the same in any order.
struct TerminoBusqueda {
    QString termino;
    bool fechaInvalida = false; // a date field was asked with a text that is no date
};
TerminoBusqueda ArmarBusqueda(const QString &texto, const QString &campo, const QStringList &encabezados,
                              const QStringList &columnasFecha, const TablaAlias &alias,
                              const std::function<QString(const QString &)> &fechaLiteral,
                              const data::DialectoSql &dialecto = data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer),
                              const std::vector<int> &tipos = {});

// The embedded engine's narrowing of a text search on the price sheets
// (the views of one price list, its host's WHERE naming the list, and of
// the articles, keyed by the article's ID): a condition on the key that
// holds for every row the search's LIKE finds, read from the trigram tables
// of article and price-list texts and from the category and brand tables
// instead of every row. "" when it cannot stand for the search: another
// source, key or WHERE, a list not coded as a number, a searched column the
// tables do not hold (a price other than the first), a text found in the
// list's own code, or no piece of 3 characters between the pattern's
// wildcards (data::trigramas::FrasesDePatron).
// The search's own term is still applied with it. With hasta > 0 it holds
// only the rows whose ID is at most hasta, read from the tables up to there.
// With articulos, the IDs the article texts' table finds for the text (as
// SondaPrefiltro read them), those are read by key instead of that table.
QString PrefiltroArticulos(const QString &texto, const QString &campo, const QStringList &encabezados,
                           const TablaAlias &alias, const QString &fuente, const QString &clave, const QString &donde,
                           long long hasta = 0, const std::optional<QList<qint64>> &articulos = std::nullopt);
// For the same search, one row: how many of the first `filas` articles in
// ID order the article texts' trigram table finds (QV_N), the ID of the
// last of them (QV_HASTA) and, when they are at most kSondaConClaves, their
// IDs joined by commas (QV_CLAVES, else NULL). "" when the narrowing does
// not read that table.
constexpr long kSondaConClaves = data::trigramas::kSondaConClaves;
QString SondaPrefiltro(const QString &texto, const QString &campo, const QStringList &encabezados,
                       const TablaAlias &alias, const QString &fuente, const QString &clave, const QString &donde,
                       long filas);

// The text between single quotes, every quote doubled.
QString LiteralSql(const QString &texto);
