#include "articles/forms/FrmVisorImagen.h"

#include "articles/ImagenArticulo.h"
#include "articles/forms/EscaladoImagen.h"
#include "platform/controls/Twips.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/ErrorVB.h"
#include "startup/TrataError.h"

#include <QFileInfo>
#include <QLabel>
#include <QResizeEvent>

#include <memory>

namespace {

std::unique_ptr<FrmImgNew> &Unica()
{
    static std::unique_ptr<FrmImgNew> f;
    return f;
}

} // namespace

FrmImgNew &FrmImgNew::Instancia()
{
    auto &f = Unica();
    if (!f)
        f.reset(new FrmImgNew());
    return *f;
}

bool FrmImgNew::Existe()
{
    return bool(Unica());
}

void FrmImgNew::Descargar()
{
    auto &f = Unica();
    if (f) {
        f->hide();
        f.reset();
    }
}

void FrmImgNew::Mostrar(const QString &ruta)
{
    FrmImgNew &f = Instancia();
    f.pImagen = ruta;
    f.Load();
    ui::ShowModal(f);
    Descargar();
}

FrmImgNew::FrmImgNew()
{
    setObjectName(QStringLiteral("FrmImgNew"));
    setWindowTitle(QStringLiteral("Ver imagen"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(ctl::Px(7590), ctl::Px(7215));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setAutoFillBackground(true);
    Picture1->setPalette(pal);
    Picture1->setGeometry(0, 0, ctl::Px(7575), ctl::Px(7215));
}

void FrmImgNew::Load()
{
    if (cargado_)
        return;
    cargado_ = true;
    Form_Load();
}

void FrmImgNew::Form_Load()
{
    vb::Tail tail(QStringLiteral("Load"), TrataErrorTail);
    tail.run({[&] { setWindowTitle(pImagen); },
              [&] {
                  const QString ruta = Rt_ImgThumbs::RutaAbsoluta(pImagen);
                  if (!QFileInfo(ruta).isFile())
                      throw vb::ErrorVB(vb::err::FileNotFound, QStringLiteral("File not found: ") + pImagen);
                  Image1 = Rt_ImgThumbs::CargarImagenOError(ruta);
              },
              [&] { Escalar_Imagen(Image1, *Picture1); }});
}

void FrmImgNew::Form_Resize()
{
    // The box takes the window's outer size, so the picture is centred in
    // the whole window including its frame.
    Picture1->setGeometry(0, 0, frameGeometry().width(), frameGeometry().height());
    Escalar_Imagen(Image1, *Picture1);
}

void FrmImgNew::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void FrmImgNew::showModal()
{
    Load();
    exec();
}
