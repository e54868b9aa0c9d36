// The quick-entry form's barcode road and field checks, offscreen with
// scripted dialogs: a known barcode shows its article (list price, rate,
// margin, picture), an unknown one is filled from the master-article
// service and its picture server; each field refuses, looks up or warns.
#include "BaseFrmArtAlta.h"
#include "tests/support/Respondedor.h"

#include "platform/ado/FaultInjection.h"

#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <vector>

namespace {

const QString kNoExiste = QStringLiteral("El producto no existe, complete la descripcion para darlo de alta!");

class CamposAltaRapida : public BaseFrmArtAlta {
protected:
    static double Numero(const QString &t) { return util::UtilTexto::TextoANumero(t); }
    static QString Proceso(FrmArtAlta &f) { return f.Etiqueta(QStringLiteral("LblProceso"))->text(); }
    static QString Mensaje(FrmArtAlta &f) { return f.Etiqueta(QStringLiteral("lblMensaje"))->text(); }
    static QColor FondoProceso(FrmArtAlta &f)
    {
        // The status line's colour, as drawn.
        QLabel *l = f.Etiqueta(QStringLiteral("LblProceso"));
        return l->grab().toImage().pixelColor(l->width() / 2, 2);
    }
    static QStringList Trabajo(const QString &carpeta)
    {
        return QDir(carpeta).entryList({QStringLiteral("TMP_*")}, QDir::Files);
    }
    // The form with its barcode confirmed.
    FrmArtAlta &Escanea(const QString &barra, bool mantener = false, bool imagen = false)
    {
        FrmArtAlta &f = Form(barra);
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(mantener);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(imagen);
        f.CampoValida(Caja(f, "Codigo"));
        return f;
    }
};

TEST_F(CamposAltaRapida, KnownBarcodeShowsItsArticleWithListPriceMarginAndThumbnail)
{
    const QString miniatura = Imagenes(QStringLiteral("thumbs4/101.bmp"));
    EscribeImagen(miniatura, Qt::green, "BMP");
    FrmArtAlta &f = Escanea(QStringLiteral(" 7790001 "), false, true);
    EXPECT_TRUE(f.ExisteArticulo());
    EXPECT_FALSE(f.EsNuevo());
    EXPECT_EQ(f.CodArtNuevo.trimmed(), QStringLiteral("101"));
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("Agua mineral"));
    // Class 1 of the list row (110, with VAT), not the article's own 121.
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Precio")), 110.0);
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "TasaIVA")), 21.0);
    // 110 / 1.21 = 90.909 over a cost of 50.
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Utl_P1")), 81.82);
    EXPECT_EQ(f.UltimoPrecio(), vb::Moneda(110));
    EXPECT_EQ(f.UltimoCosto(), vb::Moneda(50));
    EXPECT_EQ(Proceso(f), QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("Bebidas"));
    EXPECT_EQ(f.TxtDesc(1)->text(), QStringLiteral("Marca Uno"));
    EXPECT_EQ(f.TxtDesc(2)->text(), QStringLiteral("Unidad"));
    EXPECT_EQ(f.lblDesc(4)->text(), QStringLiteral("Proveedor Uno"));
    // The stored picture path stays; the thumbnail is what is shown.
    EXPECT_EQ(Texto(f, "RutaImagen"), QStringLiteral("imagenes\\101.jpg"));
    ASSERT_FALSE(f.imglogo().isNull());
    EXPECT_EQ(f.imglogo().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(f.PicLogo()->pixmap().isNull());
    // A known barcode with a picture never reaches the service.
    EXPECT_EQ(servidor.Pedidos(), 0);

    // Another price class; the same form.
    Configura("CLASEPRECIOVENTA", QStringLiteral("3"));
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Precio")), 140.0);
}

TEST_F(CamposAltaRapida, KnownBarcodeWithoutListRowOrThumbnail)
{
    // No stored path: the picture named after the code is shown and its
    // path taken for the save.
    const QString foto = Imagenes(QStringLiteral("102.jpg"));
    EscribeImagen(foto, Qt::yellow, "JPG");
    FrmArtAlta &f = Escanea(QStringLiteral("7790002"));
    EXPECT_TRUE(f.ExisteArticulo());
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_EQ(QDir::cleanPath(Texto(f, "RutaImagen")), QDir::cleanPath(foto));
    // A rate of 0 is the default rate; exempt and weighable flags shown.
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "TasaIVA")), 21.0);
    EXPECT_EQ(f.AlicuotaIva(), vb::Moneda(21));
    EXPECT_TRUE(f.ChkFields(0)->isChecked());
    EXPECT_TRUE(f.ChkFields(1)->isChecked());
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("Fiambres"));
    // No brand: its box is left empty, not "..." (a save would make a brand of it).
    EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("..."));
    EXPECT_EQ(f.TxtDesc(1)->text(), QString());

    // A barcode stored padded is found from the typed one; no picture at all
    // leaves both pictures empty.
    Valida(f, "Codigo", QStringLiteral("7790003"));
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("Soda"));
    EXPECT_TRUE(f.imglogo().isNull());
    EXPECT_TRUE(f.PicLogo()->pixmap().isNull());
    EXPECT_EQ(Texto(f, "RutaImagen"), QString());
    EXPECT_EQ(Proceso(f), QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
}

TEST_F(CamposAltaRapida, PictureFilesAreLookedForInTheirOrder)
{
    // Article 101 has a stored path: thumbnails first (.bmp, then .jpg),
    // then the pictures named after the code (.bmp, then .jpg).
    const struct {
        std::vector<std::pair<const char *, Qt::GlobalColor>> archivos;
        Qt::GlobalColor muestra;
        const char *ruta; // the picture-path box afterwards
    } casos[] = {
        {{{"thumbs4/101.jpg", Qt::red}, {"101.bmp", Qt::blue}}, Qt::red, "imagenes\\101.jpg"},
        {{{"101.bmp", Qt::blue}, {"101.jpg", Qt::green}}, Qt::blue, "101.bmp"},
        {{{"101.jpg", Qt::green}}, Qt::green, "101.jpg"},
    };
    for (const auto &c : casos) {
        QDir(Imagenes(QString())).removeRecursively();
        QDir(Programa()).mkpath(QStringLiteral("imagenes/thumbs4"));
        for (const auto &[nombre, color] : c.archivos) {
            const QString ruta = Imagenes(QString::fromLatin1(nombre));
            EscribeImagen(ruta, color, ruta.endsWith(QLatin1String(".bmp")) ? "BMP" : "JPG");
        }
        FrmArtAlta &f = Escanea(QStringLiteral("7790001"));
        ASSERT_FALSE(f.imglogo().isNull()) << c.ruta;
        // JPEG shifts the colours a little: the strongest channel tells them apart.
        const QColor visto = f.imglogo().pixelColor(5, 5), esperado(c.muestra);
        EXPECT_EQ(visto.red() > 128, esperado.red() > 128) << c.ruta;
        EXPECT_EQ(visto.green() > 128, esperado.green() > 128) << c.ruta;
        EXPECT_EQ(visto.blue() > 128, esperado.blue() > 128) << c.ruta;
        const QString ruta = QDir::fromNativeSeparators(Texto(f, "RutaImagen"));
        EXPECT_TRUE(ruta.endsWith(QDir::fromNativeSeparators(QString::fromLatin1(c.ruta)))) << ruta.toStdString();
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CamposAltaRapida, UnknownBarcodeIsFilledFromTheServiceWithItsPicture)
{
    const qlonglong rubros = Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros"));
    FrmArtAlta &f = Form(QStringLiteral("7791234500031"));
    Muestra(f);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(f.EsNuevo());
    EXPECT_FALSE(f.ExisteArticulo());
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("YERBA MATE SUAVE 1 KG"));
    EXPECT_EQ(Proceso(f), QStringLiteral("Encontrado..."));
    EXPECT_EQ(FondoProceso(f), QColor(0, 255, 0));
    // The category and the brand are new rows; the unit is found by its
    // description whatever its letter case.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros")), rubros + 1);
    EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM TA_Rubros WHERE IdRubro = '%1'")
                       .arg(Cod(Texto(f, "IdRubro").trimmed()).right(4)))
                  .toString(),
              QStringLiteral("ALMACEN"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM TA_TipoArticulo WHERE IdTipo = '%1'")
                       .arg(Cod(Texto(f, "IdTipo").trimmed()).right(4)))
                  .toString(),
              QStringLiteral("LA TRANQUERA"));
    EXPECT_EQ(Texto(f, "IdUnidad").trimmed(), QStringLiteral("KG"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("ALMACEN"));
    EXPECT_EQ(f.TxtDesc(1)->text(), QStringLiteral("LA TRANQUERA"));
    EXPECT_EQ(f.TxtDesc(2)->text(), QStringLiteral("KILOGRAMO"));
    // The product picture is the article's picture, in a working file the
    // save stores it from.
    EXPECT_EQ(Mensaje(f), QStringLiteral("Imagen descargada con exito..."));
    EXPECT_FALSE(f.PicLogo()->pixmap().isNull());
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_EQ(Trabajo(home.file(QStringLiteral("data"))), QStringList{QStringLiteral("TMP_7791234500031.jpg")});
    EXPECT_EQ(QFileInfo(Texto(f, "RutaImagen")).fileName(), QStringLiteral("TMP_7791234500031.jpg"));
    EXPECT_EQ(servidor.Pedidos(), 2);

    // The same category again creates nothing more; the other product gets
    // its own picture, not the one shown before.
    Valida(f, "Codigo", QStringLiteral("7791234500055"));
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("GALLETITAS DE AGUA 'CLASICAS' 3X100 G"));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros")), rubros + 1);
    EXPECT_EQ(servidor.Pedidos(), 4) << "another barcode downloads its own picture";
    EXPECT_NE(QFileInfo(Texto(f, "RutaImagen")).fileName(), QStringLiteral("TMP_7791234500031.jpg"));
}

// A working picture file lives while the form may still store it: another
// barcode's picture, removing the picture and a save each let it go.
TEST_F(CamposAltaRapida, WorkingPictureFilesGoOnceTheyHaveServed)
{
    const QString datos = home.file(QStringLiteral("data"));
    FrmArtAlta &f = Escanea(QStringLiteral("7791234500031"), false, true);
    f.DesdeConsulta = true;
    ASSERT_EQ(Trabajo(datos), QStringList{QStringLiteral("TMP_7791234500031.jpg")});
    Valida(f, "Codigo", QStringLiteral("7791234500055"));
    EXPECT_EQ(Trabajo(datos), QStringList{QStringLiteral("TMP_7791234500055.jpg")});
    Caja(f, "Precio")->setText(QStringLiteral("150"));
    f.CmdAlta_Click();
    ASSERT_FALSE(f.HayError());
    EXPECT_EQ(Trabajo(datos), QStringList());
    const QString guardada =
        Dato(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE trim(CodigoBarra) = '7791234500055'")).toString();
    EXPECT_FALSE(QImage(QDir(Programa()).filePath(guardada.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')))).isNull())
        << guardada.toStdString();

    QImage foto(64, 48, QImage::Format_RGB32);
    foto.fill(Qt::red);
    QApplication::clipboard()->setImage(foto);
    f.Boton(QStringLiteral("CmdPegar"))->click();
    EXPECT_EQ(Trabajo(datos), QStringList{QStringLiteral("TMP_.jpg")});
    f.Boton(QStringLiteral("CmdQuitar1"))->click();
    EXPECT_EQ(Trabajo(datos), QStringList());
}

TEST_F(CamposAltaRapida, PictureThatIsNotAPictureOrMissing)
{
    const struct {
        const char *barra;
    } casos[] = {{servicio::kCodigoNoImagen}, {"7799999999994"}};
    for (const auto &c : casos) {
        const QString barra = QString::fromLatin1(c.barra);
        FrmArtAlta &f = Escanea(barra, false, true);
        EXPECT_EQ(Mensaje(f), QStringLiteral("No se encontro la imagen para el Codigo ") + barra);
        EXPECT_TRUE(f.PicLogo()->pixmap().isNull());
        EXPECT_EQ(Trabajo(home.file(QStringLiteral("data"))), QStringList()) << c.barra;
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A picture past the decoding limit is said to be too large (its size from
// its header, nothing decoded), not taken for a missing one.
TEST_F(CamposAltaRapida, PictureTooLargeToDecodeSaysSo)
{
    const QString barra = QString::fromLatin1(servicio::kCodigoImagenGrande);
    FrmArtAlta &f = Escanea(barra, false, true);
    EXPECT_EQ(Mensaje(f), QStringLiteral("La imagen para el Codigo ") + barra +
                              QStringLiteral(" es demasiado grande (6000 x 6000 pixeles)"));
    EXPECT_TRUE(f.PicLogo()->pixmap().isNull());
    EXPECT_EQ(Trabajo(home.file(QStringLiteral("data"))), QStringList());
}

TEST_F(CamposAltaRapida, EmptyBarcodeAsksForOneToDownload)
{
    ui::Script script;
    script.expectInputBox(QString(), QStringLiteral("Ingrese el codigo de barras"));
    FrmArtAlta &f = Escanea(QString(), false, true);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Codigo de Barra"));
    EXPECT_TRUE(f.EsNuevo());
    EXPECT_EQ(Mensaje(f), QStringLiteral("para descargar la imagen debe informar el codigo de barras..."));
    EXPECT_EQ(servidor.Pedidos(), 0);

    script.expectInputBox(QStringLiteral(" 7791234500017 "));
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7791234500017"));
    EXPECT_EQ(Mensaje(f), QStringLiteral("Imagen descargada con exito..."));
    EXPECT_FALSE(f.PicLogo()->pixmap().isNull());
}

TEST_F(CamposAltaRapida, UnknownBarcodeWithoutAnAnswerAndTheKeepBox)
{
    // The master base off: no request; kept values empty only the code and
    // say the article does not exist; otherwise the description is emptied.
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, kNoExiste);
        FrmArtAlta &f = Form(QStringLiteral("7791234500017"));
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
        Caja(f, "IdArticulo")->setText(QStringLiteral("55"));
        Caja(f, "Descripcion")->setText(QStringLiteral("previa"));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Atenciòn"));
        EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbInformation);
        EXPECT_EQ(Texto(f, "IdArticulo"), QString());
        EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("previa"));
        EXPECT_EQ(Proceso(f), QStringLiteral("Consultando Base Maestra DESACTIVADA..."));
        EXPECT_TRUE(f.EsNuevo());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.TxtDesc(i)->text(), QString()) << "no \"...\" for the save to store";

        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(false);
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_EQ(Texto(f, "Descripcion"), QString());
        EXPECT_EQ(servidor.Pedidos(), 0);
    }
    // Not configured: the notice, and no request.
    Configura("WSARTICULOS", QStringLiteral("  "));
    FrmArtAlta &f = FrmArtAlta::Instancia();
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(true);
    Caja(f, "Descripcion")->setText(QStringLiteral("previa"));
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(Proceso(f).startsWith(QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS")));
    EXPECT_EQ(Texto(f, "Descripcion"), QString());
    EXPECT_EQ(servidor.Pedidos(), 0);
}

TEST_F(CamposAltaRapida, ServiceDownOrFailingShowsItCouldNotConnect)
{
    servidor.Fija(QStringLiteral("/articulos/7791111111178"), {302, "text/plain", "moved", "/articulos/7791111111185"});
    servidor.Fija(QStringLiteral("/articulos/7791111111185"), {302, "text/plain", "moved", "/articulos/7791111111178"});
    const struct {
        QString prefijo;
        QString imagenes;
        const char *barra;
        const char *mensaje; // of the picture download
        const char *detalle; // what the box says happened
    } casos[] = {
        // Nothing listens: the service could not be reached, and the picture
        // server is not asked after it.
        {QStringLiteral("http://127.0.0.1:1/articulos/"), QStringLiteral("http://127.0.0.1:1"), "7791234500024",
         "No se buscó la imagen: no se pudo conectar al web service de artículos",
         "No se pudo consultar el servicio de artículos: el servidor 127.0.0.1:1 rechazó la conexión"},
        {servidor.Base() + QStringLiteral("/articulos/"), servidor.Base(), servicio::kCodigo500,
         "No se encontro la imagen para el Codigo 7790000000500",
         "No se pudo consultar el servicio de artículos: el servidor respondió con el estado HTTP 500 (error interno "
         "del servidor)."},
        // Redirected in a circle: told as such, not as some status.
        {servidor.Base() + QStringLiteral("/articulos/"), servidor.Base(), "7791111111178",
         "No se encontro la imagen para el Codigo 7791111111178",
         "No se pudo consultar el servicio de artículos: el servidor desvió el pedido más de 5 veces sin responder "
         "(desvíos en círculo)."},
    };
    for (const auto &c : casos) {
        Configura("WSARTICULOS", c.prefijo);
        Configura("WSIMAGENES", c.imagenes);
        ui::Script script;
        // Retry asks again; Abort leaves with the could-not-connect text.
        script.expectMsgBox(vb::vbRetry, QString::fromUtf8(c.detalle))
            .expectMsgBox(vb::vbAbort, QString::fromUtf8(c.detalle))
            .expectMsgBox(vb::vbOK, kNoExiste);
        FrmArtAlta &f = Form(QString::fromLatin1(c.barra));
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
        Caja(f, "Descripcion")->setText(QStringLiteral("previa"));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_EQ(script.msgBoxes()[0].buttons, vb::vbAbortRetryIgnore) << c.barra;
        // The title names the service once, then the routine.
        EXPECT_EQ(script.msgBoxes()[0].title,
                  QStringLiteral("Servicio de articulos - ObtenerDescMaestra Aviso al operador!!! - 2 "));
        EXPECT_EQ(Mensaje(f), QString::fromUtf8(c.mensaje)) << c.barra;
        EXPECT_EQ(Proceso(f), QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS")) << c.barra;
        EXPECT_EQ(FondoProceso(f), QColor(255, 255, 0)) << c.barra;
        EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("previa")) << "a failed request's body is never read";
        EXPECT_TRUE(f.EsNuevo());
        EXPECT_TRUE(Caja(f, "Codigo")->isEnabled()) << "the boxes are given back after the wait";
        EXPECT_TRUE(f.Boton(QStringLiteral("CmdAlta"))->isEnabled());
        script.verify();
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// While a slow answer is awaited (also on a retry) the status line says the
// master base is being asked; that the service did not answer in time comes
// only once the time-out has passed, and the box says so in so many words.
TEST_F(CamposAltaRapida, SlowAnswerIsToldAsAwaitedThenAsTimedOut)
{
    InstallationSettings::Current().setValue(QStringLiteral("program"), QStringLiteral("ws_timeout_ms"),
                                             QStringLiteral("1500"));
    const QString vencido = QStringLiteral("No se pudo consultar el servicio de artículos: el servidor no respondió en "
                                           "1,5 segundos.");
    ui::Script script;
    // Retried, the second wait says again that the master base is asked.
    script.expectMsgBox(vb::vbRetry, vencido).expectMsgBox(vb::vbAbort, vencido);
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigoLento));
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    Muestra(f);
    QStringList vistos;
    QTimer operador;
    operador.setInterval(100);
    QObject::connect(&operador, &QTimer::timeout, [&] { vistos << Proceso(f); });
    operador.start();
    f.CampoValida(Caja(f, "Codigo"));
    operador.stop();
    ASSERT_GE(vistos.size(), 10) << "the waits let the form paint";
    vistos.removeDuplicates();
    EXPECT_EQ(vistos, QStringList{QStringLiteral("Consultando Base Maestra...")});
    EXPECT_EQ(Proceso(f), QStringLiteral("EL WEB SERVICE DE ARTICULOS NO RESPONDIO A TIEMPO"));
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
}

// A server that answers a byte at a time would hold the form for its whole
// time-out: the progress notice shows, and its Cancelar ends the request as
// one that got no answer, for the service and for the picture.
TEST_F(CamposAltaRapida, SlowServiceIsCancelledFromTheProgressNotice)
{
    ui::Script script;
    script
        .expectMsgBox(vb::vbAbort,
                      QStringLiteral("No se pudo consultar el servicio de artículos: se canceló la espera de la respuesta."))
        .expectMsgBox(vb::vbOK, kNoExiste);
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigoGoteo));
    f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
    Caja(f, "Descripcion")->setText(QStringLiteral("previa"));
    Muestra(f);

    int cancelados = 0;
    QString procesoEnEspera;
    bool entradaAjena = false;
    QTimer operador;
    operador.setInterval(50);
    QObject::connect(&operador, &QTimer::timeout, [&] {
        Lbf_CtrlDisplay *v = gCartel.Ventana();
        if (!v || !v->isVisible() || gCartel.Cancelado())
            return;
        if (cancelados == 0)
            procesoEnEspera = Proceso(f);
        // Only the notice takes input: a key for the form is held back.
        QTest::keyClick(Caja(f, "Descripcion"), Qt::Key_X);
        entradaAjena = entradaAjena || Texto(f, "Descripcion") != QStringLiteral("previa");
        QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
        ++cancelados;
    });
    operador.start();
    QElapsedTimer reloj;
    reloj.start();
    f.CampoValida(Caja(f, "Codigo"));
    operador.stop();

    EXPECT_EQ(cancelados, 2) << "the notice showed for the service and for the picture";
    EXPECT_EQ(procesoEnEspera, QStringLiteral("Consultando Base Maestra...")) << "nothing had failed yet";
    EXPECT_FALSE(entradaAjena);
    EXPECT_LT(reloj.elapsed(), 8000) << "never the two 15 s time-outs";
    EXPECT_TRUE(!gCartel.Ventana() || !gCartel.Ventana()->isVisible()) << "the notice is closed";
    EXPECT_EQ(Proceso(f), QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS"));
    EXPECT_EQ(Mensaje(f), QStringLiteral("No se pudo conectar al servidor de imágenes para el Código ") +
                              QString::fromLatin1(servicio::kCodigoGoteo));
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("previa"));
    EXPECT_TRUE(f.Boton(QStringLiteral("CmdAlta"))->isEnabled()) << "the form is given back";
    EXPECT_TRUE(QDir(InstallationSettings::Current().dataFolder())
                    .entryList({QStringLiteral("TMP_*")}, QDir::Files)
                    .isEmpty())
        << "no working file of the abandoned download";
    script.verify();
}

// A service that connects and then trickles, or says nothing, takes its
// time limit once: the lookup does not go on to wait on the picture server
// as well, and the lines say that it did not answer in time, not that it
// could not connect nor that the picture is missing.
TEST_F(CamposAltaRapida, ServiceThatDoesNotAnswerInTimeCostsOneWaitAndIsToldSo)
{
    InstallationSettings::Current().setValue(QStringLiteral("program"), QStringLiteral("ws_timeout_ms"),
                                             QStringLiteral("1500"));
    const struct {
        const char *barra;
        const char *detalle;
    } casos[] = {
        {servicio::kCodigoGoteo, "el servidor no terminó de responder en 1,5 segundos"},
        {servicio::kCodigoLento, "el servidor no respondió en 1,5 segundos"},
    };
    for (const auto &c : casos) {
        const int antes = servidor.Pedidos();
        ui::Script script;
        // Ignore goes on without a description: still no picture asked.
        script
            .expectMsgBox(vb::vbIgnore,
                          QStringLiteral("No se pudo consultar el servicio de artículos: ") + QString::fromUtf8(c.detalle))
            .expectMsgBox(vb::vbOK, kNoExiste);
        FrmArtAlta &f = Form(QString::fromLatin1(c.barra));
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
        QElapsedTimer reloj;
        reloj.start();
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_LT(reloj.elapsed(), 2900) << "one time limit, not two: " << c.barra;
        EXPECT_EQ(servidor.Pedidos() - antes, 1) << "the picture server is not asked: " << c.barra;
        EXPECT_EQ(Mensaje(f), QStringLiteral("No se buscó la imagen: el web service de artículos no respondió a tiempo"));
        EXPECT_TRUE(f.EsNuevo());
        EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Left with Abort, the status line keeps what happened.
    ui::Script script;
    script.expectMsgBox(vb::vbAbort, QStringLiteral("no terminó de responder")).expectMsgBox(vb::vbOK, kNoExiste);
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigoGoteo));
    f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_EQ(Proceso(f), QStringLiteral("EL WEB SERVICE DE ARTICULOS NO RESPONDIO A TIEMPO"));
    EXPECT_EQ(FondoProceso(f), QColor(255, 255, 0));
    EXPECT_TRUE(f.imglogo().isNull());
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
}

// What the last try got is what counts: a retry that the service answers
// goes on to the picture as a first answer does.
TEST_F(CamposAltaRapida, RetryAnsweredAfterATimeOutAsksThePicture)
{
    InstallationSettings::Current().setValue(QStringLiteral("program"), QStringLiteral("ws_timeout_ms"),
                                             QStringLiteral("1500"));
    const QString ruta = QStringLiteral("/articulos/7791234500017");
    servicio::RespuestaFija goteo;
    goteo.cuerpo = R"([{"descripcion":"GASEOSA COLA 2,25 L"}])";
    goteo.goteoMs = 1000;
    servidor.Fija(ruta, goteo);
    // The service mends itself while the first try waits.
    QTimer::singleShot(500, [&] { servidor.Fija(ruta, {200, "application/json", goteo.cuerpo, {}}); });
    ui::Script script;
    script.expectMsgBox(vb::vbRetry, QStringLiteral("no terminó de responder en 1,5 segundos"));
    FrmArtAlta &f = Escanea(QStringLiteral("7791234500017"), false, true);
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("GASEOSA COLA 2,25 L"));
    EXPECT_EQ(Proceso(f), QStringLiteral("Encontrado..."));
    EXPECT_EQ(Mensaje(f), QStringLiteral("Imagen descargada con exito..."));
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_EQ(servidor.Pedidos(), 3);
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
}

// The service answered; the picture server trickles, stalls after its
// headers, or cannot be reached: the message line tells which, never that
// the picture was not found.
TEST_F(CamposAltaRapida, PictureServerThatDoesNotAnswerInTimeIsToldSo)
{
    InstallationSettings::Current().setValue(QStringLiteral("program"), QStringLiteral("ws_timeout_ms"),
                                             QStringLiteral("1500"));
    servicio::RespuestaFija goteo{200, "image/png", servicio::ServidorMaestro::ImagenDe(QStringLiteral("x"), {}), {}};
    goteo.goteoMs = 200;
    servicio::RespuestaFija mudo{200, "image/png", QByteArray(), {}};
    mudo.goteoMs = 200;
    servidor.Fija(QStringLiteral("/UPC/7791234500017.png"), goteo);
    servidor.Fija(QStringLiteral("/UPC/7791234500024.png"), mudo);
    const struct {
        const char *barra;
        QString imagenes;
        const char *mensaje;
    } casos[] = {
        {"7791234500017", servidor.Base(), "El servidor de imágenes no respondió a tiempo para el Código 7791234500017"},
        {"7791234500024", servidor.Base(), "El servidor de imágenes no respondió a tiempo para el Código 7791234500024"},
        {"7791234500031", QStringLiteral("http://127.0.0.1:1"),
         "No se pudo conectar al servidor de imágenes para el Código 7791234500031"},
    };
    for (const auto &c : casos) {
        Configura("WSIMAGENES", c.imagenes);
        FrmArtAlta &f = Escanea(QString::fromLatin1(c.barra), false, true);
        EXPECT_EQ(Proceso(f), QStringLiteral("Encontrado...")) << c.barra;
        EXPECT_FALSE(Texto(f, "Descripcion").isEmpty()) << c.barra;
        EXPECT_EQ(Mensaje(f), QString::fromUtf8(c.mensaje)) << c.barra;
        EXPECT_TRUE(f.imglogo().isNull()) << c.barra;
        EXPECT_TRUE(Trabajo(InstallationSettings::Current().dataFolder()).isEmpty()) << c.barra;
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The barcode an opener puts and looks up counts as confirmed: leaving the
// box does not ask the failed service about it again; a barcode typed over
// it is asked about.
TEST_F(CamposAltaRapida, OpenersLookupIsNotRepeatedOnLeavingTheBox)
{
    const QString fallo = QStringLiteral("No se pudo consultar el servicio de artículos");
    ui::Script script;
    script.expectMsgBox(vb::vbAbort, fallo);
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigo500));
    Muestra(f);
    f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(false);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    QLineEdit *barra = Caja(f, "Codigo");
    ASSERT_TRUE(barra->hasFocus());
    f.ValidaCodigoPuesto();
    EXPECT_EQ(servidor.Pedidos(), 1);
    Caja(f, "Precio")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(servidor.Pedidos(), 1);
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();

    // Back in the box, a new visit: leaving looks it up again.
    script.expectMsgBox(vb::vbAbort, fallo);
    barra->setFocus();
    QApplication::processEvents();
    Caja(f, "Precio")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(servidor.Pedidos(), 2);
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
}

// The opener's barcode typed over: leaving the box looks the new one up.
TEST_F(CamposAltaRapida, BarcodeTypedOverTheOpenersIsLookedUpOnLeaving)
{
    ui::Script script;
    script.expectMsgBox(vb::vbAbort, QStringLiteral("No se pudo consultar el servicio de artículos"));
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigo500));
    Muestra(f);
    f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(false);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    QLineEdit *barra = Caja(f, "Codigo");
    f.ValidaCodigoPuesto();
    barra->selectAll();
    QTest::keyClicks(barra, QStringLiteral("7790002"));
    Caja(f, "Precio")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Texto(f, "Descripcion").trimmed(), QStringLiteral("Salame"));
    EXPECT_FALSE(f.EsNuevo());
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
}

// An answer that cannot be read (a web page, nesting without end) is a
// failure the operator is told of, never an answer without a description.
TEST_F(CamposAltaRapida, UnreadableAnswerIsShownAsSuch)
{
    const struct {
        const char *barra;
        QByteArray tipo;
        QByteArray cuerpo;
    } casos[] = {
        {"7791111111116", "text/html", "<html><body>Mantenimiento</body></html>"},
        {"7791111111123", "application/json", QByteArray(300000, '[')},
    };
    for (const auto &c : casos) {
        servidor.Fija(QStringLiteral("/articulos/") + QLatin1String(c.barra), {200, c.tipo, c.cuerpo, {}});
        ui::Script script;
        script.expectMsgBox(vb::vbAbort, QStringLiteral("No se pudo leer la respuesta del servicio de artículos"));
        FrmArtAlta &f = Form(QString::fromLatin1(c.barra));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_TRUE(script.verify().isEmpty()) << c.barra << script.verify().join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(Proceso(f), QStringLiteral("NO SE PUDO LEER LA RESPUESTA DEL WEB SERVICE DE ARTICULOS")) << c.barra;
        EXPECT_EQ(FondoProceso(f), QColor(255, 255, 0)) << c.barra;
        EXPECT_EQ(Texto(f, "Descripcion"), QString()) << c.barra;
        EXPECT_TRUE(f.EsNuevo());
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The answer's character set, declared or not, decides its text, down to
// the category and brand rows the description creates at once and the
// article the save stores.
TEST_F(CamposAltaRapida, AnswerInLatin1IsStoredAsWritten)
{
    const struct {
        const char *barra;
        QByteArray tipo;
        QByteArray cuerpo;
        const char *descripcion, *rubro, *marca;
    } casos[] = {
        {"7791111111130", "application/json; charset=ISO-8859-1",
         "[{\"descripcion\":\"A\xd1O CAF\xc9\",\"descRubro\":\"L\xc1" "CTEOS\",\"descUnidad\":\"UNIDAD\"}]", "AÑO CAFÉ",
         "LÁCTEOS", ""},
        // No charset, and bytes that are not UTF-8: latin-1 as it was meant.
        {"7791111111192", "application/json",
         "{\"descripcion\":\"CAF\xc9 \xd1" "AND\xda\",\"descRubro\":\"L\xc1" "CTEOS\",\"descMarca\":\"MARCA \xd1\xd1\"}",
         "CAFÉ ÑANDÚ", "LÁCTEOS", "MARCA ÑÑ"},
    };
    for (const auto &c : casos) {
        servidor.Fija(QStringLiteral("/articulos/") + QLatin1String(c.barra), {200, c.tipo, c.cuerpo, {}});
        ui::Script script;
        FrmArtAlta &f = Form(QString::fromLatin1(c.barra));
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_EQ(Texto(f, "Descripcion"), QString::fromUtf8(c.descripcion)) << c.barra;
        EXPECT_EQ(f.TxtDesc(0)->text(), QString::fromUtf8(c.rubro)) << c.barra;
        EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM TA_Rubros WHERE IdRubro = '%1'")
                           .arg(Cod(Texto(f, "IdRubro").trimmed()).right(4)))
                      .toString(),
                  QString::fromUtf8(c.rubro))
            << c.barra;
        if (*c.marca) {
            EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM TA_TipoArticulo WHERE IdTipo = '%1'")
                               .arg(Cod(Texto(f, "IdTipo").trimmed()).right(4)))
                          .toString(),
                      QString::fromUtf8(c.marca))
                << c.barra;
        }
        Caja(f, "Precio")->setText(QStringLiteral("10"));
        f.CmdAlta_Click();
        EXPECT_FALSE(f.HayError()) << c.barra;
        EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE trim(CodigoBarra) = '%1'")
                           .arg(QLatin1String(c.barra)))
                      .toString(),
                  QString::fromUtf8(c.descripcion))
            << c.barra;
        EXPECT_TRUE(script.verify().isEmpty()) << c.barra << script.verify().join(QLatin1Char(';')).toStdString();
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An answer whose texts were not read as written (a declared charset the
// bytes do not fit, the service's own replacement characters) is refused
// whole, and told: no category or brand row is created from it, no
// description is offered for the save, whatever the operator answers.
TEST_F(CamposAltaRapida, AnswerWithUnreadableCharactersStoresNothing)
{
    const struct {
        const char *barra;
        QByteArray tipo;
        QByteArray cuerpo;
        int respuesta;
        const char *detalle;
    } casos[] = {
        {"7791111111208", "application/json; charset=utf-8",
         "{\"descripcion\":\"CAF\xc9 \xd1" "AND\xda\",\"descRubro\":\"L\xc1" "CTEOS\",\"descMarca\":\"MARCA \xd1\xd1\"}",
         vb::vbAbort,
         "No se pudo leer la respuesta del servicio de artículos: la respuesta dice estar en utf-8, pero trae bytes que "
         "no son de ese juego de caracteres: la descripcion \"CAF? ?AND?\""},
        {"7791111111215", "application/json",
         "{\"descripcion\":\"CAF\xc3\x89\",\"descRubro\":\"L\xef\xbf\xbd" "CTEOS\",\"descMarca\":\"MARCA\"}", vb::vbIgnore,
         "No se pudo leer la respuesta del servicio de artículos: el servicio mandó caracteres que no se pueden leer en "
         "el rubro \"L?CTEOS\""},
    };
    const QString fffd = QString(QChar::ReplacementCharacter);
    for (const auto &c : casos) {
        servidor.Fija(QStringLiteral("/articulos/") + QLatin1String(c.barra), {200, c.tipo, c.cuerpo, {}});
        const qlonglong rubros = Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros"));
        const qlonglong marcas = Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_TipoArticulo"));
        ui::Script script;
        script.expectMsgBox(c.respuesta, QString::fromUtf8(c.detalle));
        FrmArtAlta &f = Form(QString::fromLatin1(c.barra));
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_TRUE(script.verify().isEmpty()) << c.barra << script.verify().join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(Texto(f, "Descripcion"), QString()) << c.barra;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.TxtDesc(i)->text(), QString()) << c.barra;
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros")), rubros) << c.barra;
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_TipoArticulo")), marcas) << c.barra;
        for (const char *tabla : {"TA_Rubros", "TA_TipoArticulo", "TA_UNIDAD", "MA_ARTICULOS"})
            EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CHARINDEX('%2', Descripcion) > 0")
                                 .arg(QLatin1String(tabla), fffd)),
                      0)
                << tabla;
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The service answered but its category could not be given a code: the
// status line says that, not that the service could not be reached.
TEST_F(CamposAltaRapida, CategoryThatCannotBeCreatedIsToldAsSuch)
{
    // Blank-led codes full, and a non-numeric largest one: no next code.
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES (' 999', 'Llena'), "
                                           "('1-AB', 'Rara')"));
    ui::Script script;
    script.expectMsgBox(vb::vbAbort, QStringLiteral("Ha ocurrido el Siguiente Error"));
    FrmArtAlta &f = Form(QStringLiteral("7791234500048"));
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(Proceso(f), QStringLiteral("NO SE PUDO REGISTRAR EL RUBRO, LA MARCA O LA UNIDAD DE LA BASE MAESTRA"));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'LIMPIEZA'")), 0);
}

// The service names a stored category and its read fails: the lookup
// stops there. No second row, no new code in the boxes, and the status line
// says the references could not be taken.
TEST_F(CamposAltaRapida, AStoredCategoryWhoseReadFailsIsNeitherMadeAgainNorShown)
{
    using ado::fault::Kind;
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('  55', 'ALMACEN')"));
    servidor.Fija(QStringLiteral("/articulos/7791111111161"),
                  {200, "application/json", "{\"descripcion\":\"JABON\",\"descRubro\":\"ALMACEN\",\"descMarca\":\"MARCA NUEVA\"}", {}});
    for (const Kind k : {Kind::Error, Kind::Busy, Kind::NoMem}) {
        SCOPED_TRACE(ado::fault::Name(k));
        const qlonglong marcas = Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_TipoArticulo"));
        testenv::Respondedor r;
        FrmArtAlta &f = Form(QStringLiteral("7791111111161"));
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        ado::fault::Reset();
        ado::fault::FailRowOf(QStringLiteral("'ALMACEN'"), 1, k);
        f.CampoValida(Caja(f, "Codigo"));
        ado::fault::Reset();
        EXPECT_FALSE(r.cajas.empty());
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'ALMACEN'")), 1);
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_TipoArticulo")), marcas);
        EXPECT_EQ(Texto(f, "IdRubro").trimmed(), QString());
        EXPECT_EQ(Texto(f, "IdTipo").trimmed(), QString());
        EXPECT_EQ(Proceso(f), QStringLiteral("NO SE PUDO REGISTRAR EL RUBRO, LA MARCA O LA UNIDAD DE LA BASE MAESTRA"));
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A description longer than the article's column holds (150, as its box)
// is cut to it, and the operator is told, on a scan as with F7; one whose
// excess is only blanks loses nothing and asks nothing. A category name
// past its table's 50 characters likewise.
TEST_F(CamposAltaRapida, DescriptionLongerThanTheColumnIsCutAndTold)
{
    const QString larga = QStringLiteral("QUESO ") + QString(194, QLatin1Char('X'));
    const QString justa = QString(150, QLatin1Char('Y')) + QStringLiteral("   ");
    servidor.Fija(QStringLiteral("/articulos/7791111111147"),
                  {200, "application/json", "{\"descripcion\":\"" + larga.toUtf8() + "\"}", {}});
    servidor.Fija(QStringLiteral("/articulos/7791111111154"),
                  {200, "application/json", "{\"descripcion\":\"" + justa.toUtf8() + "\"}", {}});
    FrmArtAlta &f = Form(QStringLiteral("7791111111147"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("La descripción de la base maestra tiene 200 caracteres"));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
        ASSERT_EQ(script.msgBoxes().size(), 1u);
        EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbInformation);
    }
    EXPECT_EQ(Texto(f, "Descripcion"), larga.left(150));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("se tomaron los primeros 150"));
        Caja(f, "Descripcion")->clear();
        f.CmdMaestro_Click();
        EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
    }
    EXPECT_EQ(Texto(f, "Descripcion"), larga.left(150));
    {
        ui::Script script;
        Caja(f, "Codigo")->setText(QStringLiteral("7791111111154"));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_TRUE(script.msgBoxes().empty());
    }
    EXPECT_EQ(Texto(f, "Descripcion").trimmed(), justa.trimmed());

    // A category name longer than its table's 50 characters: cut and told.
    const QString rubro = QString(60, QLatin1Char('R'));
    servidor.Fija(QStringLiteral("/articulos/7791111111161"),
                  {200, "application/json", "{\"descripcion\":\"PAN\",\"descRubro\":\"" + rubro.toUtf8() + "\"}", {}});
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("Rubro: 60 caracteres, se tomaron los primeros 50"));
        Caja(f, "Codigo")->setText(QStringLiteral("7791111111161"));
        f.CampoValida(Caja(f, "Codigo"));
        EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
    }
    EXPECT_EQ(f.TxtDesc(0)->text(), rubro.left(50));
}

// A service that answers "not found" for a barcode it does not know: the
// barcode is unknown to the master base, as with an empty answer; no box.
TEST_F(CamposAltaRapida, NotFoundFromTheServiceIsAnUnknownBarcode)
{
    Configura("WSARTICULOS", servidor.Base() + QStringLiteral("/articulos/"));
    ui::Script script;
    FrmArtAlta &f = Form(QString::fromLatin1(servicio::kCodigo404));
    Caja(f, "Descripcion")->setText(QStringLiteral("previa"));
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(servidor.Pedidos(), 1);
    EXPECT_EQ(Proceso(f), QStringLiteral("Actualmente el codigo informado no existe en la base maestra"));
    EXPECT_TRUE(f.EsNuevo());
}

// Barcodes around the stored width. One over it is refused as a whole, on
// confirming and on saving: cut to 25 it would be the barcode of another
// article (here the fixture's 25-digit one).
TEST_F(CamposAltaRapida, BarcodesAtAndPastTheStoredWidth)
{
    const QString ancho = QStringLiteral("1234567890123456789012345");
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, CodigoBarra) "
                                           "VALUES ('%1', 'Vino de 25', '  UD', '%2')")
                                .arg(Cod(QStringLiteral("104")), ancho));
    struct Caso {
        const char *nombre;
        QString barra;
        bool rechazada;
        QString descripcion; // shown after confirming
    } casos[] = {
        {"short", QStringLiteral("7790001"), false, QStringLiteral("Agua mineral")},
        {"full width", ancho, false, QStringLiteral("Vino de 25")},
        {"one over", ancho + QLatin1Char('6'), true, QString()},
        {"many over, blanks around", QStringLiteral("  ") + ancho + ancho + QStringLiteral("  "), true, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const long long articulos = Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS"));
        const int pedidos = servidor.Pedidos();
        FrmArtAlta &f = Form(c.barra);
        // The opener's barcode is put in whole, never cut to the box's limit.
        EXPECT_EQ(Texto(f, "Codigo"), c.barra.trimmed());
        {
            ui::Script s;
            if (c.rechazada)
                s.expectMsgBox(vb::vbOK, QStringLiteral("El código de barras no puede tener más de 25 caracteres."));
            f.CampoValida(Caja(f, "Codigo"));
        }
        EXPECT_EQ(f.HayError(), c.rechazada);
        EXPECT_EQ(Texto(f, "Descripcion"), c.descripcion);
        EXPECT_EQ(f.ExisteArticulo(), !c.rechazada);
        if (c.rechazada) {
            EXPECT_EQ(servidor.Pedidos(), pedidos) << "no article can have it: the service is not asked";
            // Saved anyway with a description typed: refused, nothing written.
            Caja(f, "Descripcion")->setText(QStringLiteral("NUEVO"));
            ui::Script s;
            s.expectMsgBox(vb::vbOK, QStringLiteral("El código de barras no puede tener más de 25 caracteres."));
            f.AltaArticulos();
            EXPECT_TRUE(f.HayError());
            // Nor is the master-article service asked for it (F7).
            s.expectMsgBox(vb::vbOK, QStringLiteral("El código de barras no puede tener más de 25 caracteres."));
            f.CmdMaestro_Click();
            EXPECT_EQ(servidor.Pedidos(), pedidos);
        }
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), articulos);
        EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE CodigoBarra = '%1'").arg(ancho))
                      .toString(),
                  QStringLiteral("Vino de 25"));
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Scanned: the box takes every key, so the 26th is refused too, not
    // dropped to leave the other article's 25.
    FrmArtAlta &f = Form();
    Muestra(f);
    QLineEdit *barra = Caja(f, "Codigo");
    barra->setFocus();
    QTest::keyClicks(barra, ancho + QLatin1Char('6'));
    EXPECT_EQ(barra->text(), ancho + QLatin1Char('6'));
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("El código de barras no puede tener más de 25 caracteres."));
    QTest::keyClick(barra, Qt::Key_Return);
    EXPECT_EQ(Texto(f, "Descripcion"), QString());
    EXPECT_EQ(QApplication::focusWidget(), barra);
}

TEST_F(CamposAltaRapida, RateCostAndPriceChecks)
{
    FrmArtAlta &f = Form();
    const struct {
        const char *campo;
        const char *valor;
        const char *mensaje; // nullptr: accepted
    } casos[] = {
        {"TasaIVA", "0", nullptr},
        {"TasaIVA", "", nullptr},
        {"TasaIVA", "27", nullptr},
        {"TasaIVA", "10,5", nullptr},
        {"TasaIVA", "-1", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
        {"TasaIVA", "101", "Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"},
        {"TasaIVA", "100", "Alicuota de IVA no habilitada en configuración"},
        {"TasaIVA", "15", "Alicuota de IVA no habilitada en configuración"},
        {"Costo", "1234567,891", "Verifique el campo COSTO, limite 10 caracteres"},
        {"Precio", "12345678901", "Verifique el campo precio, limite 10 caracteres"},
        {"Costo", "1234567,89", nullptr},
    };
    for (const auto &c : casos) {
        ui::Script script;
        if (c.mensaje)
            script.expectMsgBox(vb::vbOK, QString::fromUtf8(c.mensaje));
        Valida(f, c.campo, QString::fromLatin1(c.valor));
        EXPECT_EQ(f.HayError(), c.mensaje != nullptr) << c.campo << " " << c.valor;
        EXPECT_EQ(Texto(f, c.campo), QString::fromLatin1(c.valor)) << "the value stays";
        if (c.mensaje) {
            ASSERT_EQ(script.msgBoxes().size(), 1u);
            EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al operador..."));
            EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbCritical);
        }
    }
    // A refused cost was still taken as the last cost.
    EXPECT_EQ(f.UltimoCosto(), util::UtilTexto::TextoAMoneda(QStringLiteral("1234567,89")));
}

TEST_F(CamposAltaRapida, CostMarginAndPriceFollowEachOtherOncePerChange)
{
    FrmArtAlta &f = Form();
    Caja(f, "TasaIVA")->setText(QStringLiteral("21"));
    Caja(f, "Utl_P1")->setText(QStringLiteral("30"));
    Valida(f, "Costo", QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Precio")), 157.30);
    EXPECT_EQ(f.UltimoPrecio(), util::UtilTexto::TextoAMoneda(QStringLiteral("157,3")));
    // The same cost again does not recalculate.
    Caja(f, "Precio")->setText(QStringLiteral("1"));
    Valida(f, "Costo", QStringLiteral("100"));
    EXPECT_EQ(Texto(f, "Precio"), QStringLiteral("1"));
    // A new price gives the margin; confirming it again changes nothing.
    Valida(f, "Precio", QStringLiteral("181,5")); // 150 net
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Utl_P1")), 50.0);
    Caja(f, "Utl_P1")->setText(QStringLiteral("7"));
    Valida(f, "Precio", QStringLiteral("181,5"));
    EXPECT_EQ(Texto(f, "Utl_P1"), QStringLiteral("7"));
    // The margin box recalculates the price whenever it is confirmed.
    Valida(f, "Utl_P1", QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Precio")), 133.10);
    // After a save command, nothing is recalculated until the form clears.
    f.CmdAlta_Click();
    Valida(f, "Costo", QStringLiteral("200"));
    Valida(f, "Utl_P1", QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "Precio")), 133.10);
}

TEST_F(CamposAltaRapida, UnitBrandAndCategoryCodes)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    ui::Script script; // no box at all
    Valida(f, "IdUnidad", QStringLiteral("KG"));
    EXPECT_EQ(f.TxtDesc(2)->text(), QStringLiteral("Kilogramo"));
    EXPECT_EQ(f.lblDesc(2)->text(), QStringLiteral("Kilogramo"));
    Valida(f, "IdTipo", QStringLiteral(" 1"));
    EXPECT_EQ(f.TxtDesc(1)->text(), QStringLiteral("Marca Uno"));
    // A weighable category checks the scale box; another one unchecks it.
    Valida(f, "IdRubro", QStringLiteral("8"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("Fiambres"));
    EXPECT_TRUE(f.ChkFields(1)->isChecked());
    Valida(f, "IdRubro", QStringLiteral("7"));
    EXPECT_FALSE(f.ChkFields(1)->isChecked());
    // Unknown codes (a quote too): no refusal, the description box takes the focus.
    for (const char *campo : {"IdUnidad", "IdTipo", "IdRubro"}) {
        Valida(f, campo, QStringLiteral("X'9"));
        EXPECT_FALSE(f.HayError()) << campo;
    }
    EXPECT_EQ(QApplication::focusWidget(), f.TxtDesc(0));
    EXPECT_FALSE(f.ChkFields(1)->isChecked());
    EXPECT_EQ(script.shown().size(), 0u);
}

TEST_F(CamposAltaRapida, SupplierAccountAndItsArticleCode)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    const struct {
        const char *valor;
        const char *queda;
        const char *mensaje;
    } casos[] = {
        {"OPC1", "P01", nullptr}, // by its optional code
        {"C01", "C01", nullptr},
        {"B01", "B01", "El Codigo Ingresado no Corresponde a un Proveedor "},
        {"NADA", "NADA", "El Codigo Ingresado es inexistente!!!"},
        {"", "", nullptr},
    };
    for (const auto &c : casos) {
        ui::Script script;
        if (c.mensaje)
            script.expectMsgBox(vb::vbOK, QString::fromUtf8(c.mensaje));
        Valida(f, "CuentaProveedor", QString::fromLatin1(c.valor));
        EXPECT_EQ(f.HayError(), c.mensaje != nullptr) << c.valor;
        EXPECT_EQ(Texto(f, "CuentaProveedor"), QString::fromLatin1(c.queda)) << c.valor;
        if (c.mensaje) {
            EXPECT_EQ(script.msgBoxes()[0].prompt, QString::fromUtf8(c.mensaje));
        }
    }
    Valida(f, "CuentaProveedor", QStringLiteral("OPC1"));
    EXPECT_EQ(f.lblDesc(4)->text(), QStringLiteral("Proveedor Uno"));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "CuentaProveedor"));

    // Another article already uses the supplier's code: a warning for a new
    // article only; a quote breaks nothing.
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!\r\n"
                                                     "Es solo un aviso, puede continuar"));
        Valida(f, "CodigoArtProveedor", QStringLiteral("A-1"));
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Atencion"));
        EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbInformation);
        EXPECT_FALSE(f.HayError());
        EXPECT_EQ(Texto(f, "CodigoArtProveedor"), QStringLiteral("A-1"));
        Valida(f, "CodigoArtProveedor", QStringLiteral("O'Neil"));
    }
    ui::Script script;
    Valida(f, "Codigo", QStringLiteral("7790001"));
    Valida(f, "CodigoArtProveedor", QStringLiteral("A-1"));
    EXPECT_EQ(script.shown().size(), 0u);
}

TEST_F(CamposAltaRapida, F5OnABoxWithoutLookupTableDoesNothing)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    ui::Script script; // any dialog fails the test
    for (const char *campo : {"CodigoArtProveedor", "Costo", "Descripcion"}) {
        QLineEdit *c = Caja(f, campo);
        c->setText(QStringLiteral("x"));
        c->setFocus();
        QTest::keyClick(c, Qt::Key_F5);
        EXPECT_EQ(c->text(), QStringLiteral("x")) << campo;
    }
    f.Boton(QStringLiteral("CmdConsultar"))->click();
    EXPECT_EQ(script.shown().size(), 0u);
}

TEST_F(CamposAltaRapida, EnterConfirmsAndMovesOnUnlessRefused)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    QLineEdit *tasa = Caja(f, "TasaIVA");
    tasa->setFocus();
    tasa->setText(QStringLiteral("101"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("Alicuota de IVA debe ser"));
        QTest::keyClick(tasa, Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), tasa);
    tasa->setText(QStringLiteral("21"));
    QTest::keyClick(tasa, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), tasa);

    // Description then price, as the option asks.
    f.Opcion(QStringLiteral("ChkOrdenDP"))->setChecked(true);
    Caja(f, "Descripcion")->setFocus();
    QTest::keyClick(Caja(f, "Descripcion"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Precio"));

    // Price-control mode hands every box's focus back to the barcode.
    f.Opcion(QStringLiteral("ChkControlPrecios"))->setChecked(true);
    Caja(f, "Costo")->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Codigo"));
}

TEST_F(CamposAltaRapida, FocusStaysWhereTheOperatorPutItAcrossARequest)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    QLineEdit *barra = Caja(f, "Codigo");
    barra->setFocus();
    barra->setText(QStringLiteral("7791234500017"));
    QTest::keyClick(barra, Qt::Key_Return);
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("GASEOSA COLA 2,25 L"));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "IdArticulo"));

    // Leaving the box for another one validates it on the way.
    barra->setFocus();
    barra->setText(QStringLiteral("7791234500024"));
    Caja(f, "Costo")->setFocus();
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("AGUA MINERAL SIN GAS 1,5 L"));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Costo"));
    EXPECT_EQ(servidor.Pedidos(), 2);
}

// A message that comes up while Enter moves on (the service could not be
// reached, a lookup chosen) takes the window's activation: the move lands
// while the form is inactive, so the box left gets no focus-out of its own.
// When the form is active again only the box with the focus is highlighted,
// whether the focus went to a box or to a description beside one.
TEST_F(CamposAltaRapida, OneHighlightedBoxAfterAMessageTookTheWindow)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    QLineEdit *barra = Caja(f, "Codigo");
    QLineEdit *unidad = Caja(f, "IdUnidad");
    const struct {
        QLineEdit *dejada;
        QWidget *destino;
        bool destinoCian;
    } casos[] = {{barra, Caja(f, "IdArticulo"), true}, {unidad, f.TxtDesc(0), false}};
    for (const auto &c : casos) {
        c.dejada->setFocus();
        const QString cian = c.dejada->styleSheet();
        ASSERT_TRUE(cian.contains(QLatin1String("#00FFFF")));
        QWidget aviso;
        aviso.show();
        aviso.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aviso));
        c.destino->setFocus(); // the move, made while the message has the window
        aviso.hide();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

        EXPECT_EQ(QApplication::focusWidget(), c.destino);
        EXPECT_EQ(c.destino->styleSheet().contains(QLatin1String("#00FFFF")), c.destinoCian);
        EXPECT_FALSE(c.dejada->styleSheet().contains(QLatin1String("#00FFFF"))) << c.dejada->objectName().toStdString();
    }
}

} // namespace
