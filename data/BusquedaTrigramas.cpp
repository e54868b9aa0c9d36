#include "data/BusquedaTrigramas.h"

#include "data/DialectoSql.h"

#include <QStringList>

namespace data::trigramas {

namespace {

bool Imprimible(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

// Each run becomes one phrase of trigrams; other characters fold otherwise
// in the trigrams than in the collation, so they only split the runs.
struct Frases {
    QStringList lista;
    QString tramo;
    bool recorta = false;
    void Cierra()
    {
        QString t = recorta ? tramo.trimmed() : tramo;
        if (t.size() >= 3)
            lista << QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        tramo.clear();
    }
    QString Texto() const { return lista.join(QLatin1Char(' ')); }
};

} // namespace

QString FrasesLiterales(const QString &texto)
{
    Frases f;
    for (QChar c : texto.trimmed()) {
        if (Imprimible(c))
            f.tramo += c;
        else
            f.Cierra();
    }
    f.Cierra();
    return f.Texto();
}

QString FrasesDePatron(const QString &patron)
{
    Frases f;
    f.recorta = true;
    bool enClase = false;
    for (QChar c : patron) {
        if (enClase) {
            enClase = c != QLatin1Char(']');
        } else if (c == QLatin1Char('[')) {
            f.Cierra();
            enClase = true;
        } else if (Imprimible(c) && c != QLatin1Char('%') && c != QLatin1Char('_') && c != QLatin1Char(']')) {
            f.tramo += c;
        } else {
            f.Cierra();
        }
    }
    f.Cierra();
    return f.Texto();
}

QString ParteArticulos(const QString &frases, long long hasta)
{
    return QStringLiteral("SELECT rowid FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH ") +
           DialectoSql::LiteralTexto(frases) +
           (hasta > 0 ? QStringLiteral(" AND rowid <= ") + QString::number(hasta) : QString());
}

QString PartePrecios(const QString &frases, long lista, long long hasta)
{
    return QStringLiteral("SELECT rowid / 10000 FROM MA_PRECIOS_BUSQUEDA WHERE MA_PRECIOS_BUSQUEDA MATCH ") +
           DialectoSql::LiteralTexto(frases) + QStringLiteral(" AND rowid % 10000 = ") + QString::number(lista) +
           (hasta > 0 ? QStringLiteral(" AND rowid <= ") + QString::number(hasta * 10000 + 9999) : QString());
}

QString PartePendientes(long long hasta)
{
    return QStringLiteral("SELECT ID FROM MA_BUSQUEDA_PENDIENTE") +
           (hasta > 0 ? QStringLiteral(" WHERE ID <= ") + QString::number(hasta) : QString());
}

} // namespace data::trigramas
