#pragma once
// The embedded engine's trigram tables of article texts (MA_ARTICULOS_BUSQUEDA:
// the article's ID, code, description, unit, default size and first price;
// MA_PRECIOS_BUSQUEDA: each numbered sale list's first price) and the
// articles written since they were last brought up to date
// (MA_BUSQUEDA_PENDIENTE). A search narrows the articles by key with the
// parts below; its own LIKE still decides, so they only need to hold every
// row it finds. The article texts are held as the LIKE compares them
// (QV_LIKE_TEXT), and the pieces are looked up folded the same way.
#include <QString>
#include <QStringList>

namespace ado {
class Connection;
}

namespace data::trigramas {

// Whether the embedded database has the tables, holding the texts as the
// LIKE compares them: one made before the tables has none, and one made
// before the folded texts and not brought up to date when opened (read
// only) holds them otherwise. One look at its catalog; false on any error.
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

} // namespace data::trigramas
