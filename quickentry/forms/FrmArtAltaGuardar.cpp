// The quick-entry form's saves: what the operator typed or the form showed
// handed to the article writer (articles/GuardarArticuloAlta), which stores
// it whole or not at all; then the copy to the points of sale and the
// company group.
#include "quickentry/forms/FrmArtAlta.h"

#include "articles/GuardarArticuloAlta.h"
#include "startup/forms/EsperaGrabacion.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/util/UtilControles.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "quickentry/CodigoNuevo.h"
#include "quickentry/forms/FrmArtAltaComun.h"
#include "articles/CodigosReferencia.h"
#include "replication/ActualizaGEmpresas.h"
#include "replication/CopiasPendientes.h"
#include "startup/TrataError.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using util::UtilTexto;

namespace {

QString literal(const QString &t) { return data::DialectoSql::LiteralTexto(t); }
QString alinea(const QString &t, int ancho) { return UtilTexto::AlinearDerecha(t.trimmed(), ancho); }

// Reference kinds: description box and label index, code box.
const struct {
    int indice;
    const char *campo;
} kReferencias[] = {{0, "IdRubro"}, {1, "IdTipo"}, {2, "IdUnidad"}};

} // namespace

// ---- what the form shows

void FrmArtAlta::TomaBase()
{
    mBase.clear();
    for (QLineEdit *t : txtFields_)
        mBase << t->text();
    for (int i = 0; i < 3; ++i)
        mBase << TxtDesc_[size_t(i)]->text();
    for (QCheckBox *c : ChkFields_)
        mBase << QString::number(int(c->checkState()));
}

ArticuloAlta FrmArtAlta::DatosAGuardar(bool nuevo)
{
    ArticuloAlta a;
    a.nuevo = nuevo;
    a.codigo = Caja(QStringLiteral("IdArticulo"))->text().trimmed();
    const bool conBase = mBase.size() == qsizetype(txtFields_.size()) + 3 + qsizetype(ChkFields_.size());
    // A new article takes everything the form shows; an existing one only
    // what changed since the form was cleared or showed it.
    auto cambiado = [&](qsizetype i, const QString &texto) { return nuevo || !conBase || mBase[i] != texto; };
    auto caja = [&](const char *campo, std::optional<QString> &destino) {
        const int i = IndiceDe(QString::fromLatin1(campo));
        if (i >= 0 && cambiado(i, txtFields_[size_t(i)]->text()))
            destino = txtFields_[size_t(i)]->text();
    };
    caja("Codigo", a.barra);
    caja("Descripcion", a.descripcion);
    caja("Costo", a.costo);
    caja("Precio", a.precio);
    caja("TasaIVA", a.tasaIva);
    caja("Utl_P1", a.utilidad);
    caja("IdFamilia", a.familia);
    caja("CuentaProveedor", a.cuentaProveedor);
    caja("CodigoArtProveedor", a.codigoArtProveedor);
    caja("RutaImagen", a.rutaImagen);
    for (const auto &r : kReferencias) {
        const int i = IndiceDe(QString::fromLatin1(r.campo));
        const QString codigo = txtFields_[size_t(i)]->text();
        const QString descripcion = TxtDesc_[size_t(r.indice)]->text();
        if (!cambiado(i, codigo) && !cambiado(qsizetype(txtFields_.size()) + r.indice, descripcion))
            continue;
        const QString mostrada = lblDesc_[size_t(r.indice)]->text();
        ReferenciaAlta ref{codigo, mostrada == QLatin1String("...") ? QString() : mostrada, descripcion};
        (r.indice == 0 ? a.rubro : r.indice == 1 ? a.tipo : a.unidad) = ref;
    }
    for (size_t k = 0; k < ChkFields_.size(); ++k) {
        const QCheckBox *c = ChkFields_[k];
        const QString estado = QString::number(int(c->checkState()));
        if (!cambiado(qsizetype(txtFields_.size()) + 3 + qsizetype(k), estado))
            continue;
        const bool marcado = c->checkState() != Qt::Unchecked;
        if (util::DataField(c).compare(QLatin1String("Exento"), Qt::CaseInsensitive) == 0)
            a.exento = marcado;
        else if (util::DataField(c).compare(QLatin1String("Pesable"), Qt::CaseInsensitive) == 0)
            a.pesable = marcado;
    }
    // The scale code needs the barcode box even when nobody touched it.
    if (a.pesable && *a.pesable && !a.barra)
        a.barra = Caja(QStringLiteral("Codigo"))->text();
    // A ticked weighable box beside a blank barcode gives the scale code on
    // every save, the box changed or not.
    for (const QCheckBox *c : ChkFields_)
        if (util::DataField(c).compare(QLatin1String("Pesable"), Qt::CaseInsensitive) == 0 &&
            c->checkState() == Qt::Checked && Caja(QStringLiteral("Codigo"))->text().trimmed().isEmpty()) {
            a.pesable = true;
            if (!a.barra)
                a.barra = Caja(QStringLiteral("Codigo"))->text();
        }
    a.conImagen = !imglogo_.isNull();
    a.retail = mRetail;
    a.carpetaImagenes = mRutaImagenes;
    a.digitosBalanza = mDigitosBalanza;
    a.codigoNuevo = [this]() -> std::optional<QString> {
        const quickentry::CodigoNuevo n =
            quickentry::NuevoCodigoArticulo([this](const QString &t) { MuestraProceso(t, QString()); });
        if (!n.aceptado)
            return std::nullopt;
        return n.codigo;
    };
    a.codigoPorDescripcion = [](const QString &tabla, QString &descripcion, bool *nuevo) {
        return quickentry::ElCodigo(tabla, descripcion, nuevo);
    };
    return a;
}

void FrmArtAlta::Graba(bool nuevo)
{
    ArticuloAlta a = DatosAGuardar(nuevo);
    // The copy owed is on disk before the article is stored: no end of the
    // program between the two can lose it without a trace.
    std::shared_ptr<replicacion::CopiaPendiente> copia;
    a.antesDeConfirmar = [&copia](const QString &codigo) {
        if (copia)
            copia->Termina();
        QString error;
        copia = replicacion::CopiaPendiente::Registra(QStringLiteral("V_MA_ARTICULOS"), 2, {literal(codigo)}, QString(),
                                                     &error);
        if (!copia)
            ui::MsgBox(MensajeCopiaNoRegistrada(error), vb::vbCritical, QStringLiteral("Aviso al Operador!"));
        return copia != nullptr;
    };
    ResultadoAlta r;
    {
        // Another program saving holds the database: the save waits its
        // turn with the notice and its Cancelar, as a long read does.
        EsperaGrabacion espera;
        r = GuardarArticuloAlta(a);
    }
    mHayError = !r.grabado;
    mSentencias = r.sentencias;
    if (copia && (!r.grabado || !r.replicar))
        copia->Termina();
    if (!r.grabado)
        return;
    if (nuevo)
        CodArtNuevo = r.codigo;
    // The form shows what was stored.
    Caja(QStringLiteral("IdArticulo"))->setText(r.codigo.trimmed());
    if (!r.barra.isEmpty())
        Caja(QStringLiteral("Codigo"))->setText(r.barra);
    for (const auto &k : kReferencias) {
        const QString &codigo = k.indice == 0 ? r.rubro : k.indice == 1 ? r.tipo : r.unidad;
        if (!codigo.isEmpty())
            Caja(QString::fromLatin1(k.campo))->setText(codigo);
    }
    if (r.replicar && copia) {
        // A target another program holds is waited for with the notice and
        // its Cancelar, which gives that target up as one that is down.
        replicacion::EsperaPorDestino espera([](const QString &destino) {
            return std::make_shared<EsperaGrabacion>(QStringLiteral("Copiando el artículo"),
                                                     QStringLiteral("Esperando ") + destino + QStringLiteral("..."));
        });
        replicacion::ReplicaRegistrada(copia);
    }
}

QString FrmArtAlta::MensajeCopiaNoRegistrada(const QString &motivo)
{
    return QStringLiteral("No se pudo registrar la copia del artículo a los puntos de venta (") + motivo +
           QStringLiteral("); no se guardó ningún cambio.");
}

// ---- update (and the new article of an opener that set mEsNuevo)

void FrmArtAlta::ActualizarDatos()
{
    Carga();
    if (!mExiste && !mEsNuevo)
        return;
    Graba(!mExiste);
}

// ---- the save command's road

void FrmArtAlta::AltaArticulos()
{
    Carga();
    vb::Tail tail(QStringLiteral("AltaArticulos"), [&](const vb::ErrorVB &e, const QString &rutina) {
        mHayError = true;
        return TrataError(e, std::nullopt, rutina);
    });
    const QString barra = Caja(QStringLiteral("Codigo"))->text().trimmed();
    const QString descripcion = Caja(QStringLiteral("Descripcion"))->text().trimmed();
    const QString mostrado = Caja(QStringLiteral("IdArticulo"))->text().trimmed();
    if (barra.size() > frmartalta::kLargoBarra) {
        mHayError = true;
        ui::MsgBox(frmartalta::BarraDemasiadoLarga(), vb::vbCritical, QStringLiteral("Aviso al operador..."));
        return;
    }
    // The article the form shows, with the barcode it showed, is saved as
    // shown: another article with the same barcode is not looked up.
    if (mExiste && !mMostrado.isEmpty() && mostrado == mMostrado && barra == mBarraMostrada) {
        mEsNuevo = false;
        ActualizarDatos();
        return;
    }
    ado::Recordset rs;
    bool existente = false;
    QString encontrado;
    const long fallos = gConexion->FallosSinReconexiones();
    if (!tail.step([&] {
            if (!barra.isEmpty())
                existente = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), alinea(barra, 25),
                                                     QStringLiteral("codigobarra"), &rs, 8, QString(), true);
            else if (!descripcion.isEmpty())
                existente = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), descripcion,
                                                     QStringLiteral("DESCRIPCION"), &rs, 8, QString(), true);
            if (existente)
                encontrado = rs.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed();
            gConexion->CierraRecordset(rs);
        }))
        return;
    // A lookup that could not read (already reported) is no article
    // missing: nothing is saved, neither a second article nor an update.
    if (gConexion->FallosSinReconexiones() != fallos) {
        mHayError = true;
        return;
    }
    if (existente) {
        if (!barra.isEmpty() && mostrado != encontrado) {
            // A barcode typed but not confirmed: the form does not show the
            // article it names. The article is shown first, as Enter shows
            // it, and is saved with the next command.
            CampoValida(Caja(QStringLiteral("Codigo")));
            mHayError = true; // not saved: no success, the form stays as shown
            mMuestraAntes = true;
            return;
        }
        Caja(QStringLiteral("IdArticulo"))->setText(encontrado);
        mEsNuevo = false;
        mExiste = true;
        ActualizarDatos();
        return;
    }
    mEsNuevo = true;
    mExiste = false;
    CodArtNuevo.clear();
    Graba(true);
}
