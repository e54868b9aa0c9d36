#include "grid/PaseoPaginas.h"

#include "grid/CamposGrilla.h"

namespace {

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

void PaseoPaginas::Recuenta()
{
    ancla_ = AnclaPagina();
    *indice_ = IndicePaginas();
    consulta_.OlvidaCota();
}

std::optional<QString> PaseoPaginas::Sentencia(const PedidoPagina &p, const LectorFilas &lee)
{
    const long tam = qMax(1L, p.tam);
    vecinos_ = p.dialecto->PaginaPorVecinos() && consulta_.PorVecinos() && p.total > 0;
    if (!vecinos_)
        return consulta_.SentenciaPagina(p.lista, p.filtro, p.orderBy, tam, p.pagina, *p.dialecto);
    const QList<ClaveOrden> claves = PartirOrden(consulta_.OrdenPagina(p.orderBy));
    if (p.dialecto->AcotaTopPorRango() && !claves.isEmpty() && columnasRango_.contains(NombreLlano(claves.first().expresion)) &&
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
    PasoPagina paso = consulta_.PlanPagina(p.pagina, tam, p.total, p.orderBy, p.filtro, ancla_);
    IndicePaginas &indice = *indice_;
    if (!indice.Vale(p.orderBy, p.filtro, tam, p.total))
        indice = IndicePaginas{p.orderBy, p.filtro, tam, p.total, {}};
    if (paso.salto > 0) {
        // A walk is done once: it keeps the first row of every page it
        // passes, so any of those pages is read later from its own first row.
        if (!indice.inicios.count(p.pagina) && !ampliaIndice(p, paso.salto / tam + 1, lee))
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
        if (!lee(consulta_.SentenciaLimite(paso, p.filtro, p.orderBy), [&](const QVariantList &valores) {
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
    return consulta_.SentenciaPaso(p.lista, p.filtro, p.orderBy, paso);
}

QString PaseoPaginas::PorNumero(const PedidoPagina &p)
{
    *indice_ = IndicePaginas();
    ancla_ = AnclaPagina();
    vecinos_ = false;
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
    if (!vecinos_)
        return;
    const QString primera = literalClave(primeraClave);
    const QString ultima = literalClave(ultimaClave);
    if (primera.isEmpty() || ultima.isEmpty())
        return;
    AnclaPagina a;
    a.pagina = p.pagina;
    a.orderBy = p.orderBy;
    a.filtro = p.filtro;
    if (!lee(consulta_.SentenciaFilas(p.filtro, p.orderBy, {primera, ultima}), [&](const QVariantList &valores) {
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
        if (indice_->Vale(p.orderBy, p.filtro, qMax(1L, p.tam), p.total))
            indice_->inicios[p.pagina] = a.primera;
    }
}
