// The quick-entry form showing an article, its pictures, and what the
// master-article service and the picture server give for a new barcode.
#include "quickentry/forms/FrmArtAlta.h"
#include "quickentry/forms/FrmArtAltaComun.h"

#include "articles/ImagenArticulo.h"
#include "articles/forms/EscaladoImagen.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "articles/CodigosReferencia.h"
#include "quickentry/ServicioMaestro.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"
#include "startup/forms/EsperaGrabacion.h"
#include "data/GrabacionUnica.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>
#include <vector>

using util::UtilControles;
using util::UtilTexto;
using frmartalta::literal;
using frmartalta::marcado;

namespace {

const char *const kAmarillo = "#FFFF00";
const char *const kVerde = "#00FF00";
const char *const kBlanco = "#FFFFFF";

// A request to the service or the picture server may wait up to its
// time-out: after a moment the progress notice shows, and its Cancelar
// abandons the request as one that got no answer. Meanwhile only the
// notice takes the mouse and keys.
class EsperaServidor {
public:
    EsperaServidor(QString titulo, QString linea) : aviso_(std::move(titulo), std::move(linea)), viva_({}) {}

    net::OpcionesHttp Opciones(net::OpcionesHttp o)
    {
        o.esperando = [this] { return aviso_.Cancelada(); };
        return o;
    }

private:
    AvisoEspera aviso_;
    CargaViva viva_;
};

// The source the service's failures carry: the error box's title begins
// with it, before the routine's name.
const QString kOrigenServicio = QStringLiteral("Servicio de articulos");

// Reference descriptions are at most this long in their tables.
constexpr int kLargoDescripcionReferencia = 50;

} // namespace

QString FrmArtAlta::ElCodigo(const QString &Tabla, QString &Valor) { return quickentry::ElCodigo(Tabla, Valor); }

void FrmArtAlta::Escalar_Imagen(const QImage &Img1, QLabel &Destino) { ::Escalar_Imagen(Img1, Destino); }

void FrmArtAlta::AsignarDatos()
{
    Carga();
    auto skip = vb::Tail::Skipping(QStringLiteral("AsignarDatos"));
    // The class and the list the price is read by: one that could not be
    // read would show a price of another class or list as this article's.
    const long fallosAntes = gConexion->FallosSinReconexiones();
    bool ajustesLeidos = true;
    skip.run({
        [&] {
            mPrecioClase = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
            if (mPrecioClase.isEmpty())
                mPrecioClase = QStringLiteral("1");
        },
        [&] { mExiste = true; },
        [&] { UtilControles::CargarControles(txtFields_, rsArticulo); },
        [&] { txtFields_[1]->setText(rsArticulo.Fields(QStringLiteral("Descripcion")).Value().toString()); },
        [&] {
            for (QCheckBox *c : ChkFields_)
                c->setChecked(marcado(rsArticulo.Fields(util::DataField(c)).Value()));
        },
        [&] { MuestraProceso(QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"), QString()); },
        [&] { CodArtNuevo = Caja(QStringLiteral("IdArticulo"))->text(); },
        [&] {
            pIdLista = Cfg(QStringLiteral("MAVE_ListaPr"));
            ajustesLeidos = gConexion->FallosSinReconexiones() == fallosAntes;
        },
        [&] {
            // The box never keeps the previous article's price: the row
            // has no price box column, so an article without a row in the
            // list (or whose row could not be read) shows none.
            QLineEdit *precio = Caja(QStringLiteral("Precio"));
            precio->clear();
            mUltimoPrecio = vb::Moneda();
            if (!ajustesLeidos)
                return;
            if (pIdLista.trimmed().isEmpty()) {
                // No list: the article's own price of the class.
                precio->setText(
                    rsArticulo.Fields(QStringLiteral("Precio") + mPrecioClase).Value().toString());
                return;
            }
            ado::Recordset rs;
            gConexion->AbrirRecordset(QStringLiteral("select precio") + mPrecioClase +
                                          QStringLiteral(" from v_ma_precios where tipolista = 'V' and idlista = ") +
                                          literal(UtilTexto::AlinearDerecha(pIdLista.trimmed(), 4)) +
                                          QStringLiteral(" and idarticulo = ") +
                                          literal(UtilTexto::AlinearDerecha(CodArtNuevo.trimmed(), 25)),
                                      rs, ado::Connection::Nothing(), 0, 1, -1, true);
            if (rs.State() != 0 && !rs.Eof())
                precio->setText(rs.Fields(0L).Value().toString());
            gConexion->CierraRecordset(rs);
        },
        [&] {
            QLineEdit *tasa = Caja(QStringLiteral("TasaIVA"));
            const vb::Moneda v = UtilTexto::TextoAMoneda(tasa->text());
            bool leida = true;
            if (v == vb::Moneda()) {
                QString piva;
                leida = CfgLeida(QStringLiteral("PIVA"), piva);
                mAlicuotaIva = leida ? UtilTexto::TextoAMoneda(piva) : vb::Moneda();
            } else {
                mAlicuotaIva = v;
            }
            MuestraTasa(leida);
        },
        [&] {
            const QString p = Caja(QStringLiteral("Precio"))->text();
            if (vb::IsNumeric(p))
                mUltimoPrecio = UtilTexto::TextoAMoneda(p);
        },
        [&] {
            const QString c = Caja(QStringLiteral("Costo"))->text();
            if (vb::IsNumeric(c))
                mUltimoCosto = UtilTexto::TextoAMoneda(c);
        },
        [&] { RecalcularPrecio(QStringLiteral("Precio"), false); },
        [&] {
            const QString codigo = rsArticulo.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed();
            const QString ruta = rsArticulo.Fields(QStringLiteral("RutaImagen")).Value().toString();
            BuscaImagenArticulo(codigo, ruta);
        },
        [&] {
            mMostrado = rsArticulo.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed();
            mBarraMostrada = rsArticulo.Fields(QStringLiteral("codigobarra")).Value().toString().trimmed();
        },
    });
    MuestraSinLeer();
    TomaBase();
}

void FrmArtAlta::BuscaImagenArticulo(const QString &codigo, const QString &ruta)
{
    // The article shown brings its own picture.
    DescartaTrabajo();
    const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(mRutaImagenes);
    const QString nombre = Rt_ImgThumbs::NombreCodigo(codigo);
    auto enCarpeta = [&](const QString &relativo) { return carpeta.isEmpty() ? relativo : QDir(carpeta).filePath(relativo); };
    if (!ruta.trimmed().isEmpty()) {
        for (const char *ext : {".bmp", ".jpg"}) {
            const QString miniatura = enCarpeta(QStringLiteral("thumbs4/") + nombre + QLatin1String(ext));
            if (ExisteArchivoSinComillas(miniatura)) {
                AsignarFoto(miniatura);
                return;
            }
        }
    } else {
        imglogo_ = QImage();
    }
    for (const char *ext : {".bmp", ".jpg"}) {
        const QString archivo = enCarpeta(nombre + QLatin1String(ext));
        if (ExisteArchivoSinComillas(archivo)) {
            AsignarFoto(archivo);
            PonRutaImagen(archivo);
            return;
        }
    }
    imglogo_ = QImage();
    PicLogo_->clear();
}

void FrmArtAlta::PonRutaImagen(const QString &ruta)
{
    QLineEdit *caja = Caja(QStringLiteral("RutaImagen"));
    if (!caja)
        return;
    caja->setMaxLength(int(std::max<qsizetype>(caja->maxLength(), ruta.size())));
    caja->setText(ruta);
}

void FrmArtAlta::DescartaTrabajo()
{
    if (!mTrabajo.isEmpty())
        QFile::remove(mTrabajo);
    mTrabajo.clear();
}

void FrmArtAlta::OlvidaMostrado()
{
    DescartaTrabajo();
    imglogo_ = QImage();
    PicLogo_->clear();
    if (QLineEdit *ruta = Caja(QStringLiteral("RutaImagen")))
        ruta->clear();
    mMostrado.clear();
    mBarraMostrada.clear();
}

void FrmArtAlta::TomaTrabajo(const QString &archivo)
{
    if (archivo != mTrabajo)
        DescartaTrabajo();
    mTrabajo = archivo;
}

void FrmArtAlta::AsignarFoto(const QString &Imagen)
{
    Carga();
    if (!ExisteArchivo(Imagen)) {
        imglogo_ = QImage();
        PicLogo_->clear();
        return;
    }
    try {
        imglogo_ = Rt_ImgThumbs::CargarImagenOError(Imagen);
        Escalar_Imagen(imglogo_, *PicLogo_);
    } catch (const vb::ErrorVB &e) {
        ui::MsgBox(e.Description(), vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
        imglogo_ = QImage();
    }
}

QString FrmArtAlta::ObtenerDescMaestra(const QString &Codigo, bool &pError, QString &Mensaje)
{
    Carga();
    mMaestraSinRespuesta.clear();
    if (!ChkBaseMaestra_->isChecked()) {
        MuestraProceso(QStringLiteral("Consultando Base Maestra DESACTIVADA..."), QString::fromLatin1(kAmarillo));
        return QString();
    }
    MuestraProceso(QStringLiteral("Consultando Base Maestra..."), QString::fromLatin1(kAmarillo));
    const QString prefijo = Cfg(QStringLiteral("WSArticulos")).trimmed();
    if (prefijo.isEmpty()) {
        MuestraProceso(QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, "
                                      "Configuracion del Sistema, Solapa Articulos"),
                       QString::fromLatin1(kAmarillo));
        pError = false;
        return QString();
    }
    if (Codigo.trimmed().isEmpty()) {
        Mensaje = QStringLiteral("Debe informar el codigo.");
        ui::MsgBox(QStringLiteral("Debe informar el numero de Codigo de Barras"), vb::vbCritical,
                   QStringLiteral("Aviso al Operador"));
        pError = true;
        return QString();
    }
    // "Consultando..." stays while the answer is awaited (the wait paints
    // the form); the could-not-connect text comes only once the request
    // has failed.
    QString resultado;
    bool referenciaFallida = false;
    quickentry::DatosMaestros datos;
    vb::Tail tail(QStringLiteral("ObtenerDescMaestra"), TrataErrorTail);
    const bool siguio = tail.run({
        [&] {
            // Again on a retry: the last failure is not what is happening now.
            MuestraProceso(QStringLiteral("Consultando Base Maestra..."), QString::fromLatin1(kAmarillo));
            Espera(true);
            {
                EsperaServidor aviso(QStringLiteral("Base Maestra"), QStringLiteral("Consultando Base Maestra..."));
                datos = quickentry::ConsultaMaestra(prefijo, Codigo,
                                                    aviso.Opciones(quickentry::OpcionesDesdeInstalacion()));
            }
            Espera(false);
            // Again on each try: what the last one got is what counts.
            mMaestraSinRespuesta.clear();
            if (datos.vencido)
                mMaestraSinRespuesta = QStringLiteral("el web service de artículos no respondió a tiempo");
            else if (datos.sinConexion)
                mMaestraSinRespuesta = QStringLiteral("no se pudo conectar al web service de artículos");
            if (datos.ilegible) {
                // An answer came but says nothing readable: not a failure to
                // connect, and never an answer without a description.
                pError = true;
                MuestraProceso(QStringLiteral("NO SE PUDO LEER LA RESPUESTA DEL WEB SERVICE DE ARTICULOS"),
                               QString::fromLatin1(kAmarillo));
                throw vb::ErrorVB(91, QStringLiteral("No se pudo leer la respuesta del servicio de artículos: ") +
                                          datos.error + QLatin1Char('.'),
                                  kOrigenServicio);
            }
            if (!datos.respondio) {
                // The operator may retry; leaving keeps the text of what
                // happened: a service reached that did not answer in time
                // is not one that could not be reached.
                pError = true;
                LblProceso_->setText(datos.vencido
                                         ? QStringLiteral("EL WEB SERVICE DE ARTICULOS NO RESPONDIO A TIEMPO")
                                         : QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS"));
                throw vb::ErrorVB(-2147012867, QStringLiteral("No se pudo consultar el servicio de artículos: ") +
                                                   datos.error + QLatin1Char('.'),
                                  kOrigenServicio);
            }
        },
        [&] {
            if (datos.descripcion.trimmed().isEmpty()) {
                if (datos.descripcion.isEmpty() && datos.descRubro.isEmpty())
                    LblProceso_->setText(QStringLiteral("NO HAY INFO"));
                return;
            }
            // What is happening now; the could-not text only once a write
            // has failed.
            MuestraProceso(QStringLiteral("Registrando el rubro, la marca y la unidad de la base maestra..."),
                           QString::fromLatin1(kAmarillo));
            bool registrado = false;
            const auto dice = qScopeGuard([&] {
                if (!registrado)
                    LblProceso_->setText(
                        QStringLiteral("NO SE PUDO REGISTRAR EL RUBRO, LA MARCA O LA UNIDAD DE LA BASE MAESTRA"));
            });
            resultado = datos.descripcion;
            struct Ref {
                const char *tabla;
                const char *campo;
                const char *nombre;
                QString descripcion;
            } refs[] = {{"v_ta_rubros", "idRubro", "Rubro", datos.descRubro},
                        {"V_TA_TipoArticulo", "idTipo", "Marca", datos.descMarca},
                        {"v_ta_unidad", "idUnidad", "Unidad Medida", datos.descUnidad}};
            struct Hallado {
                const char *campo;
                QString codigo, descripcion;
            };
            std::vector<Hallado> hallados;
            QStringList cortadas;
            bool cancelada = false;
            // An answer naming no category, brand or unit writes nothing and
            // waits for nobody.
            const bool algunaReferencia = std::any_of(std::begin(refs), std::end(refs),
                                                      [](const Ref &r) { return !r.descripcion.trimmed().isEmpty(); });
            if (algunaReferencia) {
                // Another program writing holds the database: the writes wait
                // their turn with the notice and its Cancelar. All three are
                // stored or none: a cancel or a failure leaves no code shown
                // for a row that was not kept.
                EsperaGrabacion espera(QStringLiteral("Base Maestra"),
                                       QStringLiteral("Registrando el rubro, la marca y la unidad..."));
                data::GrabacionUnica grabacion;
                bool contada = false; // a failure the data layer has told
                // A start that waited and was cancelled (or failed) writes nothing.
                for (Ref &r : refs) {
                    if (grabacion.Fallo())
                        break;
                    // An empty description names nothing: its code stays as it is.
                    QString d = r.descripcion.trimmed().left(kLargoDescripcionReferencia);
                    if (d.isEmpty())
                        continue;
                    // Cut to what its table holds, and told below.
                    if (r.descripcion.trimmed().size() > kLargoDescripcionReferencia)
                        cortadas << QStringLiteral("%1: %2 caracteres, se tomaron los primeros %3")
                                        .arg(QLatin1String(r.nombre))
                                        .arg(r.descripcion.trimmed().size())
                                        .arg(kLargoDescripcionReferencia);
                    const long fallos = gConexion->FallosSinReconexiones();
                    const QString codigo = ElCodigo(QString::fromLatin1(r.tabla), d);
                    // A read that failed was told where it failed: the lookup
                    // stops there, and no code is shown for what was not read.
                    if (gConexion->FallosSinReconexiones() != fallos || grabacion.Fallo()) {
                        contada = true;
                        break;
                    }
                    if (!codigo.isEmpty())
                        hallados.push_back({r.campo, codigo, d});
                }
                referenciaFallida = grabacion.Fallo() || contada;
                if (referenciaFallida)
                    grabacion.Cancela();
                if (!grabacion.Termina())
                    referenciaFallida = true;
                cancelada = espera.Cancelada();
                // A failure nobody told yet (a start that timed out, the
                // commit): the rows are not there.
                if (referenciaFallida && !contada && !cancelada)
                    ui::MsgBox(grabacion.Mensaje(), vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!"));
            }
            if (referenciaFallida) {
                if (cancelada) {
                    registrado = true;
                    MuestraProceso(QStringLiteral("SE CANCELO EL REGISTRO DEL RUBRO, LA MARCA Y LA UNIDAD DE LA BASE "
                                                  "MAESTRA: NO SE GUARDO NINGUNO"),
                                   QString::fromLatin1(kAmarillo));
                }
                return;
            }
            for (const Hallado &h : hallados) {
                if (QLineEdit *c = Caja(QString::fromLatin1(h.campo)))
                    c->setText(h.codigo);
                // The description box shows the row the code now names, so a
                // save neither renames that row nor takes another.
                for (QLabel *l : lblDesc_)
                    if (util::DataField(l).compare(QLatin1String(h.campo), Qt::CaseInsensitive) == 0)
                        l->setText(h.descripcion);
                for (QLineEdit *t : TxtDesc_)
                    if (util::DataField(t).compare(QLatin1String(h.campo), Qt::CaseInsensitive) == 0)
                        t->setText(h.descripcion);
            }
            registrado = true;
            MuestraProceso(QStringLiteral("Encontrado..."), QString::fromLatin1(kVerde));
            if (!cortadas.isEmpty())
                ui::MsgBox(QStringLiteral("La base maestra dio descripciones más largas de lo que admiten sus tablas:\r\n") +
                               cortadas.join(QStringLiteral("\r\n")),
                           vb::vbInformation, QStringLiteral("Aviso al operador..."));
        },
    });
    Espera(false);
    if (!siguio || referenciaFallida)
        return resultado;
    if (resultado.isEmpty()) {
        pError = true;
        Mensaje = QStringLiteral("Actualmente el codigo informado no existe en la base maestra");
        MuestraProceso(Mensaje, QString::fromLatin1(kBlanco));
    } else {
        pError = false;
    }
    return resultado;
}

void FrmArtAlta::DescargarImagen()
{
    Carga();
    lblMensaje_->setText(QStringLiteral("Descargando imagen..."));
    QLineEdit *barra = Caja(QStringLiteral("Codigo"));
    QString codigo = barra->text();
    if (codigo.trimmed().isEmpty())
        codigo = ui::InputBox(QStringLiteral("Ingrese el codigo de barras"), QStringLiteral("Codigo de Barra"));
    codigo = codigo.trimmed();
    if (codigo.isEmpty()) {
        lblMensaje_->setText(QStringLiteral("para descargar la imagen debe informar el codigo de barras..."));
        return;
    }
    barra->setText(codigo);
    const QString base = Cfg(QStringLiteral("WSImagenes")).trimmed();
    ui::PushBusyCursor();
    lblMensaje_->setText(QStringLiteral("Descargando imagen..."));
    lblMensaje_->repaint();
    quickentry::ImagenProducto p;
    if (!base.isEmpty()) {
        Espera(true);
        {
            EsperaServidor aviso(QStringLiteral("Imagen"), QStringLiteral("Descargando imagen..."));
            p = quickentry::DescargaImagenProducto(base, codigo,
                                                   quickentry::ArchivoTrabajoDescarga(txtFields_[0]->text().trimmed()),
                                                   aviso.Opciones(quickentry::OpcionesDesdeInstalacion()));
        }
        Espera(false);
    }
    ui::PopBusyCursor();
    // The picture server did not answer: the picture may well exist.
    if (p.vencida) {
        lblMensaje_->setText(QStringLiteral("El servidor de imágenes no respondió a tiempo para el Código ") + codigo);
        return;
    }
    if (p.sinConexion) {
        lblMensaje_->setText(QStringLiteral("No se pudo conectar al servidor de imágenes para el Código ") + codigo);
        return;
    }
    if (p.demasiadoGrande) {
        lblMensaje_->setText(QStringLiteral("La imagen para el Codigo %1 es demasiado grande (%2 x %3 pixeles)")
                                 .arg(codigo)
                                 .arg(p.tamano.width())
                                 .arg(p.tamano.height()));
        return;
    }
    if (!p.encontrada) {
        lblMensaje_->setText(QStringLiteral("No se encontro la imagen para el Codigo ") + codigo);
        return;
    }
    // The download becomes the article's picture, stored by the save as a
    // chosen or pasted one is.
    QString archivo;
    try {
        archivo = Rt_ImgThumbs::GuardarImagenPegada(p.imagen, InstallationSettings::Current().dataFolder(),
                                                    txtFields_[0]->text().trimmed().isEmpty()
                                                        ? codigo
                                                        : txtFields_[0]->text().trimmed());
    } catch (const vb::ErrorVB &e) {
        lblMensaje_->setText(e.Description());
        Escalar_Imagen(p.imagen, *PicLogo_);
        return;
    }
    TomaTrabajo(archivo);
    imglogo_ = p.imagen;
    PonRutaImagen(archivo);
    lblMensaje_->setText(QStringLiteral("Imagen descargada con exito..."));
    Escalar_Imagen(imglogo_, *PicLogo_);
}
