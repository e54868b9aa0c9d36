#pragma once
// The embedded engine's trigram tables of article texts (MA_ARTICULOS_BUSQUEDA:
// the article's ID, code, description, unit, default size and first price;
// MA_PRECIOS_BUSQUEDA: each numbered sale list's first price) and the
// articles written since they were last brought up to date
// (MA_BUSQUEDA_PENDIENTE). A search narrows the articles by key with the
// parts below; its own LIKE still decides, so they only need to hold every
// row it finds. The article texts are held as the LIKE compares them, their
// control characters as blanks (QV_SEARCH_TEXT), and the pieces are looked
// up folded the same way and cut at control characters.
#include <QList>
#include <QString>
#include <QStringList>

namespace ado {
class Connection;
}

namespace data::trigramas {

// Whether the embedded database has the tables, holding the texts as this
// version holds them: one made before the tables has none, and one made by
// an earlier version and not brought up to date when opened (read only)
// holds them otherwise. One look at its catalog; false on any error.
bool TablasAlDia(ado::Connection &cn);

// The pieces every text a LIKE pattern matches holds, as the LIKE compares
// them (NFC, case folded, as the tables hold the texts): the runs between
// its %, _ and [...] sets (a [ that no ] closes ends a run too), without
// their outer blanks, which a padded code holds and the tables do not, and
// cut at control characters.
QStringList PiezasDePatron(const QString &patron);
// The MATCH text of a pattern: one quoted phrase per piece of 3 or more
// characters; "" when there is none (the plain scan then).
QString FrasesDePatron(const QString &patron);

// The keys of the articles whose texts hold the phrases (frases as above,
// not yet quoted as SQL), with hasta > 0 only those up to that ID.
QString ParteArticulos(const QString &frases, long long hasta = 0);
// The keys of the articles whose first price in the list holds the phrases.
QString PartePrecios(const QString &frases, long lista, long long hasta = 0);
// The keys of the articles written since the tables were last brought up
// to date: they count as found.
QString PartePendientes(long long hasta = 0);
// The keys of the articles of a list of IDs found before (the article
// texts' matches as SondaArticulos read them), with hasta > 0 only those up
// to that ID; "" when none is left.
QString ParteClaves(const QList<qint64> &ids, long long hasta = 0);
// The keys of the articles whose category's (rubro's) or brand's (marca's)
// description matches a LIKE (as DialectoSql::PatronContiene writes it),
// with hasta > 0 only those up to that ID.
QString ParteRubros(const QString &like, long long hasta = 0);
QString ParteMarcas(const QString &like, long long hasta = 0);
// The condition on the key made from parts as above: the articles written
// since the tables were last brought up to date count as found too.
QString FiltroDePartes(const QStringList &partes, long long hasta = 0);

// Of the first `filas` articles in ID order, one row: how many the article
// texts' table finds for the phrases (QV_N), the ID of the last of them
// (QV_HASTA) and, when they are at most kSondaConClaves, their IDs joined by
// commas (QV_CLAVES, else NULL).
constexpr long kSondaConClaves = 500;
QString SondaArticulos(const QString &frases, long filas);

// Whether articles were written since the tables were last brought up to
// date; false on any error (a database made before the tables).
bool HayPendientes(ado::Connection &cn);
// Brings the tables up to date with those articles (the view's DELETE does
// it). Where it cannot (a file opened read only, or the statement was
// cancelled) the articles stay noted, and noted they are still found: the
// error is cleared and false returned.
bool PliegaPendientes(ado::Connection &cn);

} // namespace data::trigramas
