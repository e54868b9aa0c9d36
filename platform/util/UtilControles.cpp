#include "platform/util/UtilControles.h"

#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"

#include <QMetaObject>
#include <QMetaProperty>

namespace util {

namespace {

const char *const kDataField = "DataField";
const char *const kTag = "Tag";
const char *const kIndex = "Index";

bool EsTextoPlano(const QObject *c)
{
    return c->inherits("QPlainTextEdit");
}

bool EsTextoRico(const QObject *c)
{
    return c->inherits("QTextEdit");
}

} // namespace

void SetDataField(QObject *control, const QString &dataField)
{
    if (control)
        control->setProperty(kDataField, dataField);
}

QString DataField(const QObject *control)
{
    return control ? control->property(kDataField).toString() : QString();
}

void SetTag(QObject *control, const QString &tag)
{
    if (control)
        control->setProperty(kTag, tag);
}

QString Tag(const QObject *control)
{
    return control ? control->property(kTag).toString() : QString();
}

void SetIndex(QObject *control, int index)
{
    if (control)
        control->setProperty(kIndex, index);
}

int Index(const QObject *control)
{
    if (!control)
        return -1;
    const QVariant v = control->property(kIndex);
    bool ok = false;
    const int i = v.toInt(&ok);
    return v.isValid() && ok ? i : -1;
}

bool EsCajaTexto(const QObject *control)
{
    return control && (control->inherits("QLineEdit") || EsTextoRico(control) || EsTextoPlano(control));
}

bool EsCasilla(const QObject *control)
{
    return control && control->inherits("QAbstractButton") && control->property("checkable").toBool();
}

void MostrarValor(QObject *control, const QVariant &value)
{
    if (!control)
        return;
    if (EsCasilla(control)) {
        bool on = false;
        if (value.isValid()) {
            bool ok = false;
            const double d = value.toDouble(&ok);
            on = ok ? d != 0 : value.toBool();
        }
        control->setProperty("checked", on);
        return;
    }
    // A double reaches the box as CStr writes it (400000, not the shortest
    // form 4e+05, which the price boxes would show and read back).
    SetTextoControl(control, UtilTexto::TextoValor(value));
}

QString TextoControl(const QObject *control)
{
    if (!control)
        return QString();
    if (EsCasilla(control))
        return control->property("checked").toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (EsTextoPlano(control) || EsTextoRico(control))
        return control->property("plainText").toString();
    return control->property("text").toString();
}

void SetTextoControl(QObject *control, const QString &text)
{
    if (!control)
        return;
    if (EsTextoPlano(control) || EsTextoRico(control))
        control->setProperty("plainText", text);
    else if (control->metaObject()->indexOfProperty("text") >= 0)
        control->setProperty("text", text);
}

void UtilControles::LimpiarControles(QObject *formulario, int modo)
{
    if (!formulario)
        return;
    const auto hijos = formulario->findChildren<QObject *>();
    for (QObject *c : hijos) {
        if (DataField(c).isEmpty())
            continue;
        if (EsCajaTexto(c))
            SetTextoControl(c, QString());
        else if (modo != 1 && EsCasilla(c))
            c->setProperty("checked", false);
    }
}

void UtilControles::EnfocarControl(QObject *control)
{
    if (!control)
        return;
    // Both are slots of the text widgets, so no widget header is needed.
    QMetaObject::invokeMethod(control, "setFocus", Qt::DirectConnection);
    if (control->metaObject()->indexOfMethod("selectAll()") >= 0)
        QMetaObject::invokeMethod(control, "selectAll", Qt::DirectConnection);
}

bool UtilControles::EsTeclaAvance(int keyCode)
{
    return keyCode == vb::vbKeyReturn;
}

void UtilControles::FiltrarTecla(QObject * /*control*/, int &keyAscii)
{
    if (keyAscii == 13)
        keyAscii = 0;
}

QString UtilControles::SeparadorDecimal()
{
    return UtilTexto::SeparadorDecimal();
}

} // namespace util
