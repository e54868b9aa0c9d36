#include "articles/ValidacionArticulo.h"

#include "articles/DescripcionesRelacionadas.h"
#include "articles/cFormulas.h"
#include "data/DB_Dll.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorVB.h"

using util::UtilTexto;

QString mensajes::ValorIncorrecto(const QString &campo)
{
    return QStringLiteral("El valor del campo ") + campo + QStringLiteral(" es Incorrecto");
}

QString mensajes::DivisionPorCero(const QString &campo)
{
    return QStringLiteral("La fórmula del campo ") + campo + QStringLiteral(" divide por cero");
}

QString mensajes::CodigoInexistente(const QString &codigo, const QString &nombreTabla)
{
    return QStringLiteral("El código ") + codigo + QStringLiteral(" no existe en ") + nombreTabla + QLatin1Char('.');
}

std::optional<TablaRelacionada> ValidacionArticulo::Relacion(const QString &dataField, const QString &tag)
{
    struct Conocida {
        const char *tag;
        const char *tabla;
        const char *nombre;
    };
    static const Conocida conocidas[] = {
        {"V_TA_RUBROS", "V_TA_RUBROS", "Rubros"},
        {"V_TA_UNIDAD", "V_TA_UNIDAD", "Unidades de Medida"},
        {"V_TA_TIPOARTICULO", "V_TA_TipoArticulo", "Marcas"},
        {"V_TA_FAMILIAS", "V_TA_FAMILIAS", "Familias"},
        {"TA_MONEDAS", "TA_MONEDAS", "Monedas"},
        {"VT_PROVEEDORES", "VT_PROVEEDORES", "Proveedores"},
    };
    const QString t = tag.trimmed();
    for (const Conocida &c : conocidas)
        if (t.compare(QLatin1String(c.tag), Qt::CaseInsensitive) == 0) {
            const QString clave = DescripcionesRelacionadas::ColumnaClave(dataField);
            // A currency box is read by its code column whatever it is bound to.
            return TablaRelacionada{QString::fromLatin1(c.tabla),
                                    t.compare(QLatin1String("TA_MONEDAS"), Qt::CaseInsensitive) == 0 ? QStringLiteral("CODIGO")
                                                                                                     : clave,
                                    QString::fromLatin1(c.nombre)};
        }
    return std::nullopt;
}

std::optional<bool> ValidacionArticulo::ExisteEnRelacion(const TablaRelacionada &t, const QString &codigo)
{
    const QVariant v = gConexion->DatosTabla(t.tabla, codigo.trimmed(), t.clave, t.clave, 8, QString(), true, false);
    if (!v.isValid())
        return std::nullopt;
    return !data::TextoCampo(v).trimmed().isEmpty();
}

QString ValidacionArticulo::ValidaRelacion(const QString &texto, const QString &dataField, const QString &tag,
                                           const ExisteCodigo &existe)
{
    const QString codigo = texto.trimmed();
    if (codigo.isEmpty())
        return QString();
    const std::optional<TablaRelacionada> t = Relacion(dataField, tag);
    if (!t)
        return QString();
    const std::optional<bool> hay = existe(*t, codigo);
    return hay && !*hay ? mensajes::CodigoInexistente(codigo, t->nombre) : QString();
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
    if (es("Impuestos") || es("Costo") || es("CantidadPropuesta"))
        return ReglaCampo::Numero;
    return ReglaCampo::Ninguna;
}

QString ValidacionArticulo::ValidaTasaIVA(const QString &texto, const std::function<bool(float)> &esTasaIVA)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QString();
    if (!UtilTexto::EsNumero(t))
        return mensajes::TasaFueraDeRango;
    const vb::Moneda v = UtilTexto::TextoAMoneda(t);
    if (v == vb::Moneda())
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

bool ValidacionArticulo::CabeEnMoneda(const QString &texto)
{
    try {
        UtilTexto::TextoAMoneda(texto);
        return true;
    } catch (const vb::ErrorVB &e) {
        if (e.Number() != vb::err::Overflow)
            throw;
        return false;
    }
}

QString ValidacionArticulo::ValidaNumero(const QString &texto, const QString &dataField)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QString();
    if (!UtilTexto::EsNumero(t))
        return mensajes::ValorIncorrecto(dataField.trimmed());
    // The cost and the taxes are money columns; the quantity has 14 whole
    // digits (numeric(18,4)).
    const bool cantidad = dataField.trimmed().compare(QLatin1String("CantidadPropuesta"), Qt::CaseInsensitive) == 0;
    const bool cabe = cantidad ? qAbs(UtilTexto::TextoANumero(t)) < 1e14 : CabeEnMoneda(t);
    return cabe ? QString() : mensajes::ValorIncorrecto(dataField.trimmed());
}

QString ValidacionArticulo::ValidaCodigoNuevo(const QString &codigo)
{
    // The stored code's width: a longer one is refused whole, never cut to
    // what could be another article's code.
    if (codigo.trimmed().size() > 25)
        return mensajes::CodigoLargo;
    for (const QChar c : codigo)
        if (c.category() == QChar::Other_Control)
            return mensajes::CodigoConControl;
    return QString();
}

ValidacionArticulo::Precio ValidacionArticulo::EvaluaPrecio(cFormulas &evaluador, const QString &texto,
                                                           const QString &dataField, const QString &nombre)
{
    Precio p;
    QString resultado;
    try {
        resultado = evaluador.Calcular(texto.trimmed());
    } catch (const vb::ErrorVB &e) {
        // A result too large for the arithmetic, or a power it cannot take,
        // is no price: the box keeps what was typed.
        if (e.Number() != vb::err::DivisionByZero && e.Number() != vb::err::Overflow &&
            e.Number() != vb::err::InvalidProcedureCall)
            throw;
        p.ok = false;
        p.texto = texto;
        p.mensaje = e.Number() == vb::err::DivisionByZero
                        ? mensajes::DivisionPorCero(nombre.trimmed().isEmpty() ? dataField.trimmed() : nombre.trimmed())
                        : mensajes::ValorIncorrecto(dataField.trimmed());
        return p;
    }
    // What the arithmetic did not read comes back as typed: it is refused
    // even when the number check would take it ("5-" would be -5). A
    // number the price column cannot hold is refused too: the save would
    // stop on it.
    if (!resultado.trimmed().isEmpty() &&
        (!UtilTexto::EsNumero(resultado) || !evaluador.EsExpresion(resultado) || !CabeEnMoneda(resultado))) {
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

int ValidacionArticulo::FiltraTeclaPrecio(const QString &textoCaja, int keyAscii, QChar separador)
{
    Q_UNUSED(textoCaja);
    Q_UNUSED(separador);
    if (keyAscii == 8)
        return keyAscii;
    // Separators stay as typed: on leaving, the box's number is read by the
    // settings' rule (a lone one is the decimal separator, 1,234.5 groups
    // thousands) or refused (1.234,5 where the point is the decimal one),
    // never turned into another number by a changed or dropped key.
    if (keyAscii == '.' || keyAscii == ',')
        return keyAscii;
    // The box's own editing keys (Ctrl+A, C, V, X, Y, Z) reach it as their
    // control characters: refusing them would drop the select-all, copy,
    // paste and undo of the box. What a paste brings is checked on leaving.
    switch (keyAscii) {
    case 1: case 3: case 22: case 24: case 25: case 26:
        return keyAscii;
    default:
        break;
    }
    if (keyAscii < 32 || keyAscii > 0xFFFF)
        return 0;
    const QChar c(keyAscii);
    if (c.isDigit() || c.isLetter() || QStringLiteral(" +-*/\\^%()").contains(c))
        return keyAscii;
    return 0;
}
