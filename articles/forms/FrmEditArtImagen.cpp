// The article edit form's picture panel: the preview, choosing a file,
// the viewer, pasting, the web search and removing the picture. Files are
// written or deleted only by the save.
#include "articles/forms/FrmEditArt.h"

#include "articles/ImagenArticulo.h"
#include "articles/forms/EscaladoImagen.h"
#include "articles/forms/FrmVisorImagen.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilDialogo.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Utilidades.h"
#include "startup/ValoresInicio.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

using util::UtilControles;

namespace {
QLineEdit *cajaDe(const std::vector<QLineEdit *> &cajas, const char *campo)
{
    return UtilControles::Control(cajas, UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
}
} // namespace

bool FrmEditArt::AsignarFoto(const QString &Imagen)
{
    Carga();
    if (!ExisteArchivo(Imagen)) {
        imglogoToolTip_ = QStringLiteral("No existe el archivo...");
        return false;
    }
    try {
        imglogo_ = Rt_ImgThumbs::CargarImagenOError(Imagen);
        imglogoToolTip_ = Imagen;
        PintaLogo();
        return true;
    } catch (const vb::ErrorVB &e) {
        // A file that is no picture: told, and the holder emptied. The fill
        // and the window that opened the article both show its picture: the
        // same file is told once.
        const QString archivo = QFileInfo(Imagen).absoluteFilePath();
        if (!imagenesIlegibles_.contains(archivo)) {
            imagenesIlegibles_ << archivo;
            ui::MsgBox(e.Description(), vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
        }
        imglogo_ = QImage();
    }
    return false;
}

void FrmEditArt::PintaLogo()
{
    Escalar_Imagen(imglogo_, *PicLogo_);
}

void FrmEditArt::CmdBuscar_Click()
{
    if (!dialogo_)
        dialogo_ = std::make_unique<util::UtilDialogo>();
    auto skip = vb::Tail::Skipping(QStringLiteral("CmdBuscar_Click"));
    QString archivo;
    skip.step([&] {
        dialogo_->Filter = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Jpeg;*.Gif;*.ico");
        dialogo_->DialogTitle = QStringLiteral("Buscar Archivos");
        dialogo_->FilterIndex = 1;
        dialogo_->ArchivoDebeExistir = true;
        dialogo_->FileName.clear();
        dialogo_->ShowOpen();
        archivo = dialogo_->FileName.trimmed();
    });
    if (archivo.isEmpty())
        return;
    // A file chosen is told about whatever was told before.
    imagenesIlegibles_.clear();
    // One that is no picture is told and not taken: the box and the preview
    // keep the article's picture, which a save would otherwise replace.
    const QImage previa = imglogo_;
    const QString aviso = imglogoToolTip_;
    if (!AsignarFoto(archivo)) {
        imglogo_ = previa;
        imglogoToolTip_ = aviso;
        return;
    }
    MuestraEnCaja(cajaDe(txtFields_, "RutaImagen"), archivo);
}

void FrmEditArt::CmdAbrir_Click()
{
    imglogo_DblClick();
}

void FrmEditArt::imglogo_DblClick()
{
    if (!variante_.abreVisor)
        return;
    const QString ruta = cajaDe(txtFields_, "RutaImagen")->text();
    if (ruta.isEmpty())
        return;
    FrmImgNew::Mostrar(ruta);
}

void FrmEditArt::cmdPegar_Click()
{
    vb::Tail tail(QStringLiteral("cmdPegar_Click"), util::DialogoErrorReport());
    QImage pegada;
    QString ruta;
    // Only a picture written to the working file replaces the path box: a
    // paste that failed and was passed over (an empty clipboard) must not
    // empty it, or the next save would delete the article's picture.
    tail.run({[&] { pegada = Rt_ImgThumbs::ImagenPortapapeles(); },
              [&] { ruta = Rt_ImgThumbs::GuardarImagenPegada(pegada, CarpetaImagenes_, txtFields_[0]->text().trimmed()); },
              [&] {
                  if (!ruta.isEmpty())
                      MuestraEnCaja(cajaDe(txtFields_, "RutaImagen"), ruta);
              },
              [&] {
                  if (!ruta.isEmpty())
                      imglogo_ = Rt_ImgThumbs::CargarImagenOError(ruta);
              },
              [&] {
                  if (ruta.isEmpty())
                      return;
                  imglogoToolTip_ = ruta;
                  PintaLogo();
              }});
}

void FrmEditArt::CmdGoogle_Click()
{
    const QString descripcion = cajaDe(txtFields_, "Descripcion")->text().trimmed();
    // Each word percent-encoded, blanks as "+": the description never
    // changes the address beyond its query.
    QStringList palabras;
    for (const QString &p : descripcion.split(QLatin1Char(' ')))
        palabras << QString::fromLatin1(QUrl::toPercentEncoding(p));
    const QString host = startup::ValorInstalacion(QStringLiteral("web_search_host"), QStringLiteral("www.google.com"));
    const QString direccion = QStringLiteral("https://") + host + QStringLiteral("/search?q=") + palabras.join(QLatin1Char('+'));
    util::UtilSistema::EjecutarShell(qintptr(winId()), QStringLiteral("open"), direccion, QString(), QString(), 0);
}

void FrmEditArt::cmdQuitar_Click()
{
    imglogo_ = QImage();
    cajaDe(txtFields_, "RutaImagen")->clear();
    // The preview goes too: it would go on showing a picture the save is
    // about to delete.
    PicLogo_->clear();
}
