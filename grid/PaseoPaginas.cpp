#include "grid/PaseoPaginas.h"

#include "grid/CamposGrilla.h"

#include <QElapsedTimer>

namespace {

// The longest walk, in pages, that keeps the starts of the pages it passes.
// Longer lists have every page's start gathered while the grid waits.
constexpr long long kPaseoMaximo = 100;

// A stretch of the gathering that takes longer than this (an order no index
// serves, sorted whole for every stretch) gives the gathering up: the
// pages are then found as before, at the cost of their depth.
constexpr qint64 kTramoLentoMs = 250;

// Reads the connection's transaction count, its changes, the file's data
// version and its schema version in one row.
const char *const kSentenciaVersion =
    "SELECT @@TRANCOUNT AS QV_TRAN, total_changes() AS QV_CAMBIOS, (SELECT data_version FROM pragma_data_version) AS "
    "QV_DATOS, (SELECT schema_version FROM pragma_schema_version) AS QV_ESQUEMA";

// A key value as a literal of the statement, "" when it cannot be written
// exactly (the page is then read by row number).
QString literalClave(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toString();
    case QMetaType::QString:
        return LiteralSql(v.toString());
    default:
        return QString();
    }
}

// A row read with the anchor columns (QV_K, QV_O1 ...): the key and, for
// the columns [1, fin), whether they are NULL.
FilaAncla filaAncla(const QVariantList &fila, qsizetype fin)
{
    FilaAncla a;
    if (fila.isEmpty())
        return a;
    a.clave = literalClave(fila.first());
    for (qsizetype i = 1; i < fin; ++i)
        a.nulos << fila[i].isNull();
    return a;
}

} // namespace

PaseoPaginas::PaseoPaginas(const ConsultaGrilla &consulta) : consulta_(consulta) {}

LectorVersion PaseoPaginas::VersionDe(const LectorFilas &lee)
{
    return [lee]() -> std::optional<VersionArchivo> {
        std::optional<VersionArchivo> v;
        if (!lee(QString::fromLatin1(kSentenciaVersion), [&](const QVariantList &fila) {
                if (fila.size() >= 4 && !fila[1].isNull() && !fila[2].isNull() && !fila[3].isNull())
                    v = VersionArchivo{fila[1].toLongLong(), fila[2].toLongLong(), fila[3].toLongLong(),
                                       fila[0].toLongLong() != 0};
                return false;
            }))
            return std::nullopt;
        return v;
    };
}

// Before a page is planned, or a stretch of starts gathered: what the walk
// knows holds only for the version it was found at. Found inside a
// transaction it is kept under no version (a rollback would undo what it
// was read from without a change to count), so the next look forgets it.
// The count holds only while the file is at the version it was counted
// at. True when something was kept and is now forgotten.
bool PaseoPaginas::compruebaVersion(const PedidoPagina &p, const LectorVersion &lee, bool siempre)
{
    planeada_.reset();
    if (!version_)
        return false;
    // The first page, nothing found yet: it is read from the start, placed
    // by no count, so no look is needed; a read from keys found on the way
    // is checked against the count's version (with none known, the count
    // is not trusted and no keys are read).
    if (!siempre && p.pagina <= 1 && indice_->inicios.empty() && !claves_->leidas && ancla_.pagina <= 0) {
        if (!cuentaVieja_)
            planeada_ = contada_;
        sinMirar_ = true;
        return false;
    }
    planeada_ = lee();
    if (!contada_ || contada_->transaccion || !planeada_ || !(*planeada_ == *contada_) ||
        planeada_->transaccion != contada_->transaccion)
        cuentaVieja_ = true;
    const std::optional<VersionArchivo> &guardada = indice_->version;
    if (planeada_ && guardada && *guardada == *planeada_)
        return false;
    const bool sabia = !indice_->inicios.empty() || claves_->leidas || ancla_.pagina > 0;
    IndicePaginas antes = std::move(*indice_);
    // The rows shown stay a seek point for the pages beside them: the next
    // page is still the rows after the last one shown.
    const AnclaPagina ancla = ancla_;
    olvida();
    ancla_ = ancla;
    anclaVieja_ = ancla_.pagina > 0;
    IndicePaginas &indice = *indice_;
    indice.orderBy = antes.orderBy;
    indice.filtro = antes.filtro;
    indice.tam = antes.tam;
    indice.total = antes.total;
    for (const auto &[pag, fila] : antes.inicios)
        indice.olvidadas.insert(pag);
    if (planeada_ && !planeada_->transaccion)
        indice.version = planeada_;
    return sabia;
}

bool PaseoPaginas::Vigente()
{
    // Read from the start, by row number, or with no version to compare
    // with: that read is the page.
    if (!version_ || !planeada_ || !(deFila_ || deCuenta_))
        return true;
    const std::optional<VersionArchivo> v = version_();
    if (v && *v == *planeada_)
        return true;
    cuentaVieja_ = true;
    return false;
}

void PaseoPaginas::Recuenta()
{
    olvida();
    contada_.reset();
    cuentaVieja_ = bool(version_);
}

std::optional<VersionArchivo> PaseoPaginas::VersionCuenta(const LectorVersion &lee)
{
    FijaVersionCuenta(!version_ ? std::nullopt : lee ? lee() : version_());
    return contada_;
}

void PaseoPaginas::FijaVersionCuenta(const std::optional<VersionArchivo> &version)
{
    if (!version_)
        return;
    contada_ = version;
    // Counted inside a transaction, a rollback may undo the count with no
    // number moved: it holds for no look.
    cuentaVieja_ = !contada_ || contada_->transaccion;
    // What the first page teaches holds while the file stays there.
    if (!cuentaVieja_ && indice_->inicios.empty() && !claves_->leidas && ancla_.pagina <= 0)
        indice_->version = contada_;
}

void PaseoPaginas::olvida()
{
    ancla_ = AnclaPagina();
    anclaVieja_ = false;
    *indice_ = IndicePaginas();
    *claves_ = ClavesLeidas();
    consulta_.OlvidaCota();
}

// More pages than a walk keeps: their starts are gathered, and what is
// found for them is kept under the file's version. A shorter list keeps its
// walk's starts until it is counted again, as ever (a start gone since is
// caught where its page comes short), and never reads the version.
bool PaseoPaginas::largo(const PedidoPagina &p) const
{
    const long tam = qMax(1L, p.tam);
    return (p.total + tam - 1) / tam > kPaseoMaximo;
}

// More than one page of a list bounded by the host's TOP or by a search,
// small enough to hold its keys.
bool PaseoPaginas::porClaves(const PedidoPagina &p) const
{
    return p.total > qMax(1L, p.tam) && p.total <= topeClaves_ &&
           (consulta_.CotaTop() > 0 || !p.filtro.trimmed().isEmpty());
}

// The keys of the list from the first row of page `base` (`desde`, when
// known: its values bound the read) to its end, in one statement. False
// when the read was stopped.
bool PaseoPaginas::leeClaves(const PedidoPagina &p, long base, const FilaAncla &desde, const LectorFilas &lee)
{
    const long tam = qMax(1L, p.tam);
    const long long filas = p.total - (base - 1LL) * tam;
    ClavesLeidas c{p.orderBy, p.filtro, tam, p.total, true, true, base, {}};
    c.claves.reserve(qsizetype(filas));
    if (!lee(consulta_.SentenciaOrdenClaves(desde, p.filtro, p.orderBy, filas),
             [&](const QVariantList &fila) {
                 const QString k = fila.isEmpty() ? QString() : literalClave(fila.first());
                 c.usables = !k.isEmpty();
                 if (c.usables)
                     c.claves << k;
                 return c.usables;
             }))
        return false;
    // Rows added or gone since the count, or the start gone: the pages are
    // read as before.
    c.usables = c.usables && c.claves.size() == filas && (!desde.Valida() || c.claves.first() == desde.clave);
    if (!c.usables)
        c.claves.clear();
    *claves_ = std::move(c);
    return true;
}

// Whether the page is one of the keys read.
bool PaseoPaginas::conClaves(const PedidoPagina &p) const
{
    const long tam = qMax(1L, p.tam);
    const ClavesLeidas &c = *claves_;
    return c.Vale(p.orderBy, p.filtro, tam, p.total) && c.usables &&
           qBound(1L, p.pagina, (p.total + tam - 1) / tam) >= c.base;
}

QString PaseoPaginas::deClaves(const PedidoPagina &p)
{
    const long tam = qMax(1L, p.tam);
    const long paginas = (p.total + tam - 1) / tam;
    const long desde = (qBound(1L, p.pagina, paginas) - claves_->base) * tam;
    const QStringList pagina = claves_->claves.mid(desde, tam);
    esperadas_ = long(pagina.size());
    deFila_ = true;
    return consulta_.SentenciaDeClaves(p.lista, p.filtro, p.orderBy, pagina);
}

bool PaseoPaginas::Incompleta(const PedidoPagina &p, long filas) const
{
    if (!vecinos_ || p.total <= 0)
        return false;
    return esperadas_ >= 0 ? filas < esperadas_ : filas == 0;
}

std::optional<QString> PaseoPaginas::Sentencia(const PedidoPagina &p, const LectorFilas &lee)
{
    const long tam = qMax(1L, p.tam);
    esperadas_ = -1;
    planeada_.reset();
    deFila_ = false;
    deCuenta_ = false;
    sinMirar_ = false;
    deAnclaVieja_ = false;
    vecinos_ = p.dialecto->PaginaPorVecinos() && consulta_.PorVecinos() && p.total > 0;
    if (!vecinos_)
        return consulta_.SentenciaPagina(p.lista, p.filtro, p.orderBy, tam, p.pagina, *p.dialecto);
    compruebaVersion(p, version_);
    // Found before the file changed, the rows shown anchor only the pages
    // beside them (and the page itself): a far page is never counted from
    // them.
    const bool vecina = ancla_.pagina > 0 && qAbs(p.pagina - ancla_.pagina) <= 1 && ancla_.orderBy == p.orderBy &&
                        ancla_.filtro == p.filtro;
    if (anclaVieja_ && !vecina)
        ancla_ = AnclaPagina();
    deAnclaVieja_ = anclaVieja_ && vecina;
    if (!vecina && indice_->olvidadas.count(p.pagina) && p.pagina - 1 <= kPaseoMaximo &&
        indice_->Vale(p.orderBy, p.filtro, tam, p.total)) {
        // The page's start was found before the file changed: near the
        // start it is read by row number (what a start gone since comes
        // to); a far one is found again at its depth.
        indice_->olvidadas.erase(p.pagina);
        vecinos_ = false;
        return consulta_.SentenciaPagina(p.lista, p.filtro, p.orderBy, tam, p.pagina, *p.dialecto);
    }
    // Once the rows changed since the count, a list of keys read to the
    // count's end could miss the rows added: the pages are walked.
    const bool claves = porClaves(p) && !cuentaVieja_;
    if (claves && !claves_->Vale(p.orderBy, p.filtro, tam, p.total) && !p.filtro.trimmed().isEmpty() &&
        consulta_.ClavesOrden(p.orderBy) > 1) {
        // A search sorted: its rows are sorted once here, where the first
        // key's range would sort them twice (for the bound, then the page)
        // and every walk again. In key order the first page stops at its
        // last row instead.
        if (!leeClaves(p, 1, FilaAncla(), lee))
            return std::nullopt;
    }
    if (claves && conClaves(p))
        return deClaves(p);
    const QList<ClaveOrden> orden = PartirOrden(consulta_.OrdenPagina(p.orderBy));
    if (p.dialecto->AcotaTopPorRango() && !orden.isEmpty() && columnasRango_.contains(NombreLlano(orden.first().expresion)) &&
        consulta_.PideCota(p.filtro, p.orderBy)) {
        // Once per sort on numbers or dates (prices: a text column is
        // either read over its index already or has none the range could
        // use): whether its pages may be read from the first key's range
        // (see ConsultaGrilla::SentenciaCotaUsable).
        long long noNulos = 0, nulos = 1;
        if (!lee(consulta_.SentenciaCotaUsable(p.filtro, p.orderBy), [&](const QVariantList &fila) {
                if (fila.size() >= 2) {
                    noNulos = fila[0].toLongLong();
                    nulos = fila[1].toLongLong();
                }
                return false;
            }))
            return std::nullopt;
        consulta_.FijaCota(p.filtro, p.orderBy, noNulos, nulos);
    }
    consulta_.FijaComparaFilas(p.dialecto->motor() == data::DialectoSql::Motor::Embebido);
    // Planned with no look at the file, or the file changed since the
    // count: no page is placed by the count (from the end, or cut at it).
    const bool incierto = cuentaVieja_ || sinMirar_;
    consulta_.FijaFinIncierto(incierto);
    PasoPagina paso = consulta_.PlanPagina(p.pagina, tam, p.total, p.orderBy, p.filtro, ancla_);
    IndicePaginas &indice = *indice_;
    if (!indice.Vale(p.orderBy, p.filtro, tam, p.total))
        indice = IndicePaginas{p.orderBy, p.filtro, tam, p.total, {}, indice.version, {}};
    const long paginas = (p.total + tam - 1) / tam;
    const auto despues = indice.inicios.upper_bound(p.pagina);
    // The first page's start is the start of the list: a read from there
    // needs no row to compare with and goes straight down the order's index.
    const bool conInicio = despues != indice.inicios.begin() && std::prev(despues)->first > 1;
    const bool salta = paso.salto > 0 && !indice.inicios.count(p.pagina) && !claves_->Vale(p.orderBy, p.filtro, tam, p.total);
    // The last page of a list the host's TOP cut, with no start known on
    // the way: its first row is the one at its depth from the start, found
    // in one read down the order that hands over that row alone (reading
    // every key to the end, or numbering the rows, costs a row per row).
    const bool alFinalCortado = salta && !conInicio && p.pagina >= paginas && !consulta_.FinLeible(p.total);
    if (alFinalCortado) {
        const long cota = consulta_.CotaTop();
        paso = PasoPagina();
        paso.cuantos = !incierto ? long(p.total - (paginas - 1LL) * tam)
                       : cota > 0    ? long(qBound(0LL, cota - (paginas - 1LL) * tam, (long long)tam))
                                     : tam;
        paso.salto = (paginas - 1LL) * tam;
    } else if (salta && claves) {
        // A jump in a bounded list: its keys from the nearest start known
        // before the page (the values there bound the read, as an index
        // range where the order has one) to its end, in one read over the
        // order columns, then the page by its keys, instead of numbering
        // the rows on the way.
        if ((conInicio && !sabeNulos(p, false, lee)) ||
            !leeClaves(p, conInicio ? std::prev(despues)->first : 1, conInicio ? std::prev(despues)->second : FilaAncla(), lee))
            return std::nullopt;
        if (conClaves(p))
            return deClaves(p);
    }
    if (paso.salto > 0 && !alFinalCortado) {
        // A walk is done once: it keeps the first row of every page it
        // passes, so any of those pages is read later from its own first row.
        // A long walk numbers and sorts every row it passes: past a
        // hundred pages the one row at the page's depth is found faster.
        if (!indice.inicios.count(p.pagina) && !ampliaIndice(p, qMin(paso.salto / tam + 1, kPaseoMaximo), lee))
            return std::nullopt;
        const auto it = indice.inicios.find(p.pagina);
        if (it != indice.inicios.end()) {
            paso.desde = it->second;
            paso.incluida = true;
            paso.reverso = false;
            paso.salto = 0;
        }
    }
    if (paso.salto > 0) {
        // The page's first row, found over the keys and order values only.
        FilaAncla fila;
        if (paso.desde.Valida() && !sabeNulos(p, paso.reverso, lee))
            return std::nullopt;
        if (!lee(consulta_.SentenciaLimite(paso, p.filtro, p.orderBy, *p.dialecto), [&](const QVariantList &valores) {
                fila = filaAncla(valores, valores.size());
                return false;
            }))
            return std::nullopt;
        if (!fila.Valida()) {
            vecinos_ = false; // rows changed since the count: by row number
            return consulta_.SentenciaPagina(p.lista, p.filtro, p.orderBy, tam, p.pagina, *p.dialecto);
        }
        paso.desde = fila;
        paso.incluida = true;
        paso.salto = 0;
    }
    if (paso.desde.Valida() && !sabeNulos(p, paso.reverso, lee))
        return std::nullopt;
    deFila_ = paso.desde.Valida();
    // Read back from the end, or cut where the count ends the list: a
    // write before the read moves the page.
    deCuenta_ = !incierto && ((paso.reverso && !paso.desde.Valida()) || paso.cuantos < tam || alFinalCortado);
    return consulta_.SentenciaPaso(p.lista, p.filtro, p.orderBy, paso);
}

// Before a read from a row that walks the order descending: whether a NULL
// lies in it (once per order). False when the read was stopped.
bool PaseoPaginas::sabeNulos(const PedidoPagina &p, bool reverso, const LectorFilas &lee)
{
    if (!consulta_.PideNulos(p.orderBy, reverso))
        return true;
    bool hay = true; // no answer: as if there were
    if (!lee(consulta_.SentenciaNulos(p.orderBy), [&](const QVariantList &fila) {
            hay = fila.isEmpty() || fila.first().isNull() || fila.first().toLongLong() != 0;
            return false;
        }))
        return false;
    consulta_.FijaNulos(p.orderBy, hay);
    return true;
}

QString PaseoPaginas::PorNumero(const PedidoPagina &p)
{
    *indice_ = IndicePaginas();
    *claves_ = ClavesLeidas();
    ancla_ = AnclaPagina();
    vecinos_ = false;
    esperadas_ = -1;
    return consulta_.SentenciaPagina(p.lista, p.filtro, p.orderBy, qMax(1L, p.tam), p.pagina, *p.dialecto);
}

// Walks to page `p.pagina` from the nearest page whose first row is known
// (or from the start, or the end), keeping the first row of every page on
// the way; nothing when that walk is longer than `limite` pages. False when
// the walk was stopped.
bool PaseoPaginas::ampliaIndice(const PedidoPagina &p, long long limite, const LectorFilas &lee)
{
    IndicePaginas &indice = *indice_;
    const long pagina = p.pagina;
    const long long tam = qMax(1L, indice.tam);
    const long long total = indice.total;
    const std::map<long, FilaAncla> &inicios = indice.inicios;
    // Forwards from the start of the nearest page before (page 1: the start).
    const auto despues = inicios.upper_bound(pagina);
    const long antes = despues == inicios.begin() ? 0 : std::prev(despues)->first;
    long long mejor = pagina - qMax(1L, antes);
    FilaAncla desde = antes > 0 ? std::prev(despues)->second : FilaAncla();
    long base = qMax(1L, antes);
    bool reverso = false, delFinal = false;
    // Backwards from the start of the nearest page after.
    if (despues != inicios.end() && despues->first - pagina < mejor) {
        mejor = despues->first - pagina;
        desde = despues->second;
        base = despues->first;
        reverso = true;
    }
    // Backwards from the last row.
    const long long ultima = (total + tam - 1) / tam;
    if (consulta_.FinLeible(long(total)) && ultima - pagina < mejor) {
        mejor = ultima - pagina;
        desde = FilaAncla();
        reverso = delFinal = true;
    }
    if (mejor > limite)
        return true;
    if (desde.Valida() && !sabeNulos(p, reverso, lee))
        return false;
    long long filas, resto;
    if (!reverso) {
        filas = (pagina - base) * tam + 1;
        resto = -1; // a start every tam rows from the first
    } else if (!delFinal) {
        filas = (base - pagina) * tam;
        resto = 0; // the row before a start is the last of the page before
    } else {
        filas = total - (pagina - 1LL) * tam;
        resto = -total;
    }
    std::map<long, FilaAncla> nuevas;
    bool completa = true;
    const bool leida = lee(consulta_.SentenciaInicios(desde, reverso, filas, resto, long(tam), p.filtro, p.orderBy),
                           [&](const QVariantList &valores) {
                               const qsizetype n = valores.size();
                               const FilaAncla fila = filaAncla(valores, n - 1);
                               const long long numero = n > 0 ? valores.last().toLongLong() : 0;
                               const long long pag = !reverso   ? base + (numero - 1) / tam
                                                     : !delFinal ? base - numero / tam
                                                                 : (total - numero) / tam + 1;
                               completa = n > 1 && fila.Valida() && pag >= 1;
                               nuevas[long(pag)] = fila;
                               return completa;
                           });
    if (!leida)
        return false;
    // A walk forward from a start finds that start first.
    if (!completa || (desde.Valida() && !reverso && (nuevas.empty() || nuevas.begin()->second.clave != desde.clave)))
        return true; // rows changed or a key that cannot be written: nothing kept
    for (auto &[pag, fila] : nuevas)
        indice.inicios[pag] = fila;
    return true;
}

// The page's first and last rows, so the pages beside it are read from them.
void PaseoPaginas::Mostrada(const PedidoPagina &p, const QVariant &primeraClave, const QVariant &ultimaClave,
                            const LectorFilas &lee)
{
    ancla_ = AnclaPagina();
    // Read from rows shown before the file changed, the page stands where
    // they put it, not where its row number does: it anchors its own
    // neighbours only, and is no start for any other page.
    anclaVieja_ = deAnclaVieja_;
    if (!vecinos_ || esperadas_ >= 0)
        return; // read by its keys: the pages after it are too
    if (p.total <= qMax(1L, p.tam))
        return; // the only page: no page beside it to read from its rows
    const QString primera = literalClave(primeraClave);
    const QString ultima = literalClave(ultimaClave);
    if (primera.isEmpty() || ultima.isEmpty())
        return;
    AnclaPagina a;
    a.pagina = p.pagina;
    a.orderBy = p.orderBy;
    a.filtro = p.filtro;
    // The rows were just read under the filter: on the embedded engine they
    // are read again by their keys alone (its search would build its trigram
    // match list once more); a row changed since is caught where the next
    // page compares with its values under the filter.
    const bool embebido = p.dialecto->motor() == data::DialectoSql::Motor::Embebido;
    if (consulta_.OrdenSoloClave(p.orderBy)) {
        // In key order the next page is the keys after the last one: no
        // value of the row to read (and none to miss if it is gone).
        const qsizetype n = PartirOrden(consulta_.OrdenPagina(p.orderBy)).size();
        for (FilaAncla *f : {&a.primera, &a.ultima})
            for (qsizetype i = 0; i < n; ++i)
                f->nulos << false;
        a.primera.clave = primera;
        a.ultima.clave = ultima;
    } else if (!lee(consulta_.SentenciaFilas(embebido ? QString() : p.filtro, p.orderBy, {primera, ultima}),
             [&](const QVariantList &valores) {
            const FilaAncla fila = filaAncla(valores, valores.size());
            if (fila.clave == primera)
                a.primera = fila;
            if (fila.clave == ultima)
                a.ultima = fila;
            return true;
        }))
        return;
    if (a.primera.Valida() && a.ultima.Valida()) {
        ancla_ = a;
        if (!anclaVieja_ && indice_->Vale(p.orderBy, p.filtro, qMax(1L, p.tam), p.total))
            indice_->inicios[p.pagina] = a.primera;
    }
}

bool PaseoPaginas::PideInicios(const PedidoPagina &p) const
{
    const long tam = qMax(1L, p.tam);
    const long paginas = (p.total + tam - 1) / tam;
    // A bounded list is read by its keys; a short one is walked whole.
    if (!version_ || !p.dialecto->PaginaPorVecinos() || !consulta_.PorVecinos() || !largo(p) || porClaves(p))
        return false;
    const IndicePaginas &indice = *indice_;
    return !indice.Vale(p.orderBy, p.filtro, tam, p.total) || (!indice.sinReunir && indice.reunidas < paginas);
}

// Forwards from the last start gathered (from the first row at first), one
// walk numbering the rows: the first row of every page on the way.
bool PaseoPaginas::ReuneInicios(const PedidoPagina &p, const LectorFilas &lee, long filas)
{
    if (!PideInicios(p))
        return false;
    const long tam = qMax(1L, p.tam);
    const long paginas = (p.total + tam - 1) / tam;
    const bool empezada = indice_->Vale(p.orderBy, p.filtro, tam, p.total) && indice_->reunidas > 0;
    const std::optional<VersionArchivo> antes = indice_->version;
    // The version read as the stretch is, with no report of its own.
    const LectorVersion version = VersionDe(lee);
    compruebaVersion(p, version, true);
    IndicePaginas &indice = *indice_;
    if (!indice.version)
        return false; // inside a transaction (or no version read): nothing can be kept now
    if (empezada && !(antes && *antes == *indice.version))
        return false; // the file changed under the gathering: it starts again after the next page shown
    if (!indice.Vale(p.orderBy, p.filtro, tam, p.total))
        indice = IndicePaginas{p.orderBy, p.filtro, tam, p.total, {}, indice.version, {}};
    long base = 1;
    FilaAncla desde;
    if (indice.reunidas > 0) {
        const auto it = indice.inicios.find(indice.reunidas);
        if (it != indice.inicios.end()) {
            base = indice.reunidas;
            desde = it->second;
        } else {
            indice.reunidas = 0;
        }
    }
    const long hasta = long(qMin<long long>(paginas, base + qMax(1L, filas / tam)));
    if (desde.Valida() && !sabeNulos(p, false, lee))
        return false;
    QElapsedTimer reloj;
    reloj.start();
    std::map<long, FilaAncla> nuevas;
    bool completa = true;
    const bool leida = lee(consulta_.SentenciaInicios(desde, false, (hasta - base) * (long long)tam + 1, -1, tam, p.filtro,
                                                      p.orderBy),
                           [&](const QVariantList &valores) {
                               const qsizetype n = valores.size();
                               const FilaAncla fila = filaAncla(valores, n - 1);
                               const long long numero = n > 0 ? valores.last().toLongLong() : 0;
                               completa = n > 1 && fila.Valida() && numero >= 1;
                               if (completa)
                                   nuevas[long(base + (numero - 1) / tam)] = fila;
                               return completa;
                           });
    if (!leida)
        return false;
    // Kept only when the file stayed at the version the stretch began at.
    const std::optional<VersionArchivo> ahora = version();
    if (!ahora || !indice_->version || !(*ahora == *indice_->version)) {
        olvida();
        cuentaVieja_ = true;
        return false;
    }
    // A key that cannot be written, the start gone, or fewer pages than
    // counted (rows gone since the count): the pages not gathered are found
    // as before.
    const bool desdeBien = !desde.Valida() || (!nuevas.empty() && nuevas.begin()->second.clave == desde.clave);
    if (!completa || !desdeBien || nuevas.empty() || nuevas.rbegin()->first < hasta ||
        reloj.elapsed() > kTramoLentoMs) {
        indice.sinReunir = true;
        if (completa && desdeBien && !nuevas.empty()) {
            for (auto &[pag, fila] : nuevas)
                indice.inicios[pag] = fila;
            indice.reunidas = nuevas.rbegin()->first;
        }
        return false;
    }
    for (auto &[pag, fila] : nuevas)
        indice.inicios[pag] = fila;
    indice.reunidas = hasta;
    return hasta < paginas;
}
