#pragma once
// The embedded engine's trigram tables of article texts (MA_ARTICULOS_BUSQUEDA:
// the article's ID, code, description, unit, default size and first price;
// MA_PRECIOS_BUSQUEDA: each numbered sale list's first price) and the
// articles written since they were last brought up to date
// (MA_BUSQUEDA_PENDIENTE). A search narrows the articles by key with the
// parts below; its own LIKE still decides, so they only need to hold every
// row it finds.
#include <QString>

namespace data::trigramas {

// The MATCH text for a text searched as written (its wildcards taken as
// characters): one quoted phrase per run of 3 or more printable ASCII
// characters, the text's outer blanks left out. "" when there is no such run.
QString FrasesLiterales(const QString &texto);
// The same for a LIKE pattern whose %, _ and [...] are wildcards: they
// split the runs (a class is left out whole), and so do the blanks at the
// ends of each run, which a padded code holds and the tables do not.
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
