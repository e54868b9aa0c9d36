#include "articles/ValidacionArticulo.h"

#include "articles/cFormulas.h"
#include "data/DB_Dll.h"
#include "platform/util/UtilTexto.h"

using util::UtilTexto;

QString mensajes::ValorIncorrecto(const QString &campo)
{
    return QStringLiteral("El valor del campo ") + campo + QStringLiteral(" es Incorrecto");
}

bool ValidacionArticulo::EsColumnaPrecio(const QString &dataField)
{
    const QString f = dataField.trimmed();
    if (f.size() != 7 || !f.startsWith(QStringLiteral("PRECIO"), Qt::CaseInsensitive))
        return false;
    const QChar n = f.at(6);
    return n >= QLatin1Char('1') && n <= QLatin1Char('8');
}

ReglaCampo ValidacionArticulo::Regla(const QString &dataField, const QStringList &nombresClases)
{
    const QString f = dataField.trimmed();
    auto es = [&](const char *clave) { return f.compare(QLatin1String(clave), Qt::CaseInsensitive) == 0; };
    if (es("idarticulo"))
        return ReglaCampo::Codigo;
    if (es("TasaIVA"))
        return ReglaCampo::TasaIVA;
    if (es("Descripcion"))
        return ReglaCampo::Descripcion;
    if (es("IdUnidad"))
        return ReglaCampo::Unidad;
    if (EsColumnaPrecio(f))
        return ReglaCampo::ClasePrecio;
    for (const QString &nombre : nombresClases)
        if (!f.isEmpty() && f.compare(nombre, Qt::CaseInsensitive) == 0)
            return ReglaCampo::ClasePrecio;
    return ReglaCampo::Ninguna;
}

QString ValidacionArticulo::ValidaTasaIVA(const QString &texto, const std::function<bool(float)> &esTasaIVA)
{
    const QString t = texto.trimmed();
    const vb::Moneda v = UtilTexto::TextoAMoneda(t);
    if (t.isEmpty() || v == vb::Moneda())
        return QString();
    if (v > vb::Moneda(100) || v < vb::Moneda())
        return mensajes::TasaFueraDeRango;
    if (!esTasaIVA(float(v.toDouble())))
        return mensajes::TasaNoHabilitada;
    return QString();
}

QString ValidacionArticulo::ValidaDescripcion(const QString &texto, bool grabando, const VarianteValidacion &v)
{
    if (texto.trimmed().isEmpty() && (grabando || v.descripcionSiempre))
        return mensajes::FaltaDescripcion;
    return QString();
}

QString ValidacionArticulo::ValidaUnidad(const QString &texto)
{
    return texto.trimmed().isEmpty() ? mensajes::FaltaUnidad : QString();
}

ValidacionArticulo::Precio ValidacionArticulo::EvaluaPrecio(cFormulas &evaluador, const QString &texto,
                                                           const QString &dataField)
{
    Precio p;
    const QString resultado = evaluador.Calcular(texto.trimmed());
    if (!resultado.trimmed().isEmpty() && !UtilTexto::EsNumero(resultado)) {
        p.ok = false;
        p.texto = texto;
        p.mensaje = mensajes::ValorIncorrecto(dataField.trimmed());
        return p;
    }
    p.texto = resultado;
    return p;
}

bool ValidacionArticulo::EstaSuspendido(const QVariant &suspendido, const VarianteValidacion &variante)
{
    if (variante.nuloEsActivo && (!suspendido.isValid() || suspendido.isNull()))
        return false;
    QVariant v = UtilTexto::ValorCampo(suspendido);
    // A bit column comes as a Boolean: its text is "true" / "false".
    QString texto = v.metaType().id() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                                          : v.toString();
    return data::EsVerdadero(texto, true);
}

namespace {
bool esNumeroSimple(const QString &t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(' '))
            continue;
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && t.left(i).trimmed().isEmpty())
            continue;
        return false;
    }
    return true;
}
} // namespace

int ValidacionArticulo::FiltraTeclaPrecio(const QString &textoCaja, int keyAscii, QChar separador)
{
    if (keyAscii == 8)
        return keyAscii;
    if (keyAscii == '.' || keyAscii == ',') {
        if (!esNumeroSimple(textoCaja))
            return keyAscii;
        return textoCaja.contains(separador) ? 0 : int(separador.unicode());
    }
    if (keyAscii < 32 || keyAscii > 0xFFFF)
        return 0;
    const QChar c(keyAscii);
    if (c.isDigit() || c.isLetter() || QStringLiteral(" +-*/\\^%()").contains(c))
        return keyAscii;
    return 0;
}
