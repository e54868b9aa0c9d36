// The quick-entry form, offscreen with scripted dialogs: loading from its
// settings, the option boxes kept per user and in the suite configuration
// file, clearing for the next article, the keys and the picture commands.
#include "BaseFrmArtAlta.h"

#include "platform/ui/Script.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kIni = QStringLiteral("KT412vx.INI");

class FormAltaRapida : public BaseFrmArtAlta {
protected:
    static QString SeccionLimpiar() { return gSeccionIni + QStringLiteral("LimpiarPantallaDeArticulos"); }
    static QString IniLimpiar()
    {
        return util::UtilIni::LeerIni(kIni, SeccionLimpiar(), QStringLiteral("Valor"), QStringLiteral("-"));
    }
    // The stored value of an option box of a user, "" when none is stored.
    static QString Guardado(const char *control, const QString &usuario = QStringLiteral("ADMIN"))
    {
        return Dato(QStringLiteral("SELECT VALOR FROM TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO = '%1' "
                                   "AND NOMBRE = '%2' ORDER BY id DESC")
                        .arg(usuario, QLatin1String(control)))
            .toString();
    }
    static void Activa(FrmArtAlta &f)
    {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&f, &e);
    }
    static void Descarga()
    {
        FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static double Numero(const QString &t) { return util::UtilTexto::TextoANumero(t); }
};

TEST_F(FormAltaRapida, LoadsFromItsSettingsAndStoresWhatLoadingChanged)
{
    FrmArtAlta &f = Form();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Articulos"));
    EXPECT_FALSE(f.Etiqueta(QStringLiteral("Label1"))->isHidden());
    // The service address is set: the master base is on, and kept for the user.
    EXPECT_TRUE(f.Opcion(QStringLiteral("ChkBaseMaestra"))->isChecked());
    EXPECT_EQ(Guardado("ChkBaseMaestra"), QStringLiteral("1"));
    // No key in the configuration file: unchecked, and that is written back.
    EXPECT_FALSE(f.Opcion(QStringLiteral("ChkLimpiar"))->isChecked());
    EXPECT_EQ(IniLimpiar(), QStringLiteral("0"));
    // Six C characters, one of them lower case.
    EXPECT_EQ(f.DigitosBalanza(), 6);
    EXPECT_EQ(f.pIdLista, QStringLiteral("   1"));
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblLista"))->text(), QStringLiteral("Lista:    1 Lista General"));
    EXPECT_DOUBLE_EQ(Numero(Texto(f, "TasaIVA")), 21.0);
    EXPECT_FALSE(f.Etiqueta(QStringLiteral("lblPreciosIva"))->isHidden());
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(), QString());
    Descarga();

    // Another opener: from a lookup the banner is hidden.
    FrmArtAlta &g = FrmArtAlta::Instancia();
    g.DesdeConsulta = true;
    EXPECT_TRUE(g.Etiqueta(QStringLiteral("Label1"))->isHidden());
}

TEST_F(FormAltaRapida, ScaleDigitsAndTheKeepValuesBoxAtLoad)
{
    const struct {
        const char *tipoEan; // nullptr: setting missing
        int digitos;
    } eans[] = {{"CCCCC", 5}, {"2CCCCCCTTTTT", 6}, {"2ccccTTTTTT", 4}, {"  ", 5}, {nullptr, 5}};
    for (const auto &e : eans) {
        if (e.tipoEan)
            Configura("TIPOEAN", QString::fromLatin1(e.tipoEan));
        else
            QuitaConfiguracion("TIPOEAN");
        EXPECT_EQ(Form().DigitosBalanza(), e.digitos) << (e.tipoEan ? e.tipoEan : "(missing)");
        Descarga();
    }

    const struct {
        const char *valor;
        bool marcado;
    } inis[] = {{"1", true}, {"0", false}, {"si", false}, {" 1 ", true}};
    for (const auto &i : inis) {
        ASSERT_TRUE(util::UtilIni::GrabarIni(kIni, SeccionLimpiar(), QStringLiteral("Valor"), QString::fromLatin1(i.valor)));
        FrmArtAlta &f = FrmArtAlta::Instancia();
        EXPECT_EQ(f.Opcion(QStringLiteral("ChkLimpiar"))->isChecked(), i.marcado) << i.valor;
        Descarga();
    }
    // A click writes the box at once; unloading writes it again.
    FrmArtAlta &f = FrmArtAlta::Instancia();
    f.Opcion(QStringLiteral("ChkLimpiar"))->click();
    EXPECT_EQ(IniLimpiar(), QStringLiteral("0"));
    f.Opcion(QStringLiteral("ChkLimpiar"))->click();
    EXPECT_EQ(IniLimpiar(), QStringLiteral("1"));
    Descarga();
    EXPECT_EQ(IniLimpiar(), QStringLiteral("1"));
}

TEST_F(FormAltaRapida, OptionBoxesAreKeptPerUserAndRestoredOnActivation)
{
    FrmArtAlta &f = Form();
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->click();
    f.Opcion(QStringLiteral("ChkOrdenDP"))->click();
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->click(); // off by hand
    EXPECT_EQ(Guardado("ChkBuscarImagen"), QStringLiteral("1"));
    EXPECT_EQ(Guardado("ChkBaseMaestra"), QStringLiteral("0"));
    Descarga();

    // Another user has stored nothing: design values, the service's box on.
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    FrmArtAlta &g = Form();
    Activa(g);
    EXPECT_FALSE(g.Opcion(QStringLiteral("ChkBuscarImagen"))->isChecked());
    EXPECT_FALSE(g.Opcion(QStringLiteral("ChkOrdenDP"))->isChecked());
    EXPECT_TRUE(g.Opcion(QStringLiteral("ChkBaseMaestra"))->isChecked());
    Descarga();

    // The first user, with the service no longer configured: loading leaves
    // the box unchecked and stores nothing; activation brings the user's own.
    Abre(*gConexion);
    Configura("WSARTICULOS", QStringLiteral("   "));
    FrmArtAlta &h = Form();
    EXPECT_FALSE(h.Opcion(QStringLiteral("ChkBaseMaestra"))->isChecked());
    EXPECT_FALSE(h.Opcion(QStringLiteral("ChkBuscarImagen"))->isChecked());
    Activa(h);
    EXPECT_TRUE(h.Opcion(QStringLiteral("ChkBuscarImagen"))->isChecked());
    EXPECT_TRUE(h.Opcion(QStringLiteral("ChkOrdenDP"))->isChecked());
    EXPECT_FALSE(h.Opcion(QStringLiteral("ChkControlPrecios"))->isChecked());
    EXPECT_FALSE(h.Opcion(QStringLiteral("ChkBaseMaestra"))->isChecked());
}

TEST_F(FormAltaRapida, ClearingKeepsOrEmptiesTheFieldsAsTheKeepBoxSays)
{
    for (bool mantener : {true, false}) {
        FrmArtAlta &f = Form(QStringLiteral("7790003"));
        Muestra(f);
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(mantener);
        f.CampoValida(Caja(f, "Codigo"));
        ASSERT_TRUE(f.ExisteArticulo());
        EXPECT_DOUBLE_EQ(Numero(Texto(f, "TasaIVA")), 10.5);
        f.ChkFields(0)->setChecked(true);
        f.TxtDesc(0)->setText(QStringLiteral("x"));
        Caja(f, "Precio")->setFocus();
        f.inicializa();
        EXPECT_EQ(Texto(f, "IdArticulo"), QString());
        EXPECT_EQ(Texto(f, "Codigo"), mantener ? QStringLiteral("7790003") : QString()) << mantener;
        EXPECT_EQ(Texto(f, "Descripcion"), mantener ? QStringLiteral("Soda") : QString()) << mantener;
        // The article's rate stays the default of the next one.
        EXPECT_DOUBLE_EQ(Numero(Texto(f, "TasaIVA")), 10.5);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.TxtDesc(i)->text(), QString());
        EXPECT_FALSE(f.ChkFields(0)->isChecked());
        EXPECT_FALSE(f.ChkFields(1)->isChecked());
        EXPECT_TRUE(f.PicLogo()->pixmap().isNull());
        EXPECT_TRUE(f.imglogo().isNull());
        EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(), QString());
        EXPECT_EQ(f.UltimoPrecio(), vb::Moneda());
        EXPECT_EQ(f.UltimoCosto(), vb::Moneda());
        EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Codigo"));
        Descarga();
    }
}

TEST_F(FormAltaRapida, RetailAndPurchasesProgramChangeWhatClearingShows)
{
    Configura("RETAIL", QStringLiteral("si"));
    Configura("MAESTROARTICULOCONIVA", QStringLiteral("NO"));
    FrmArtAlta &f = Form();
    EXPECT_FALSE(f.Etiqueta(QStringLiteral("lblPreciosIva"))->isHidden()); // retail shows it anyway
    EXPECT_TRUE(Caja(f, "Precio")->isEnabled());
    Descarga();

    Configura("RETAIL", QStringLiteral("NO"));
    FrmArtAlta &g = Form();
    EXPECT_TRUE(g.Etiqueta(QStringLiteral("lblPreciosIva"))->isHidden());
    Descarga();

    InstallationSettings::Current().setValue(QStringLiteral("program"), QStringLiteral("ProgramaCompras"),
                                             QCoreApplication::applicationFilePath());
    FrmArtAlta &h = Form();
    EXPECT_EQ(h.Etiqueta(QStringLiteral("LblLista"))->text(), QStringLiteral("Lista: COMPRA"));
    EXPECT_EQ(h.pIdLista, QString());
}

TEST_F(FormAltaRapida, KeysAndCommandsEndTheEntry)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    Caja(f, "Codigo")->setFocus();
    // F2 with an empty description saves nothing and shows no box; the
    // form stays for the description.
    QTest::keyClick(Caja(f, "Codigo"), Qt::Key_F2);
    EXPECT_TRUE(f.pAceptar);
    EXPECT_TRUE(f.Grabando());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), 3);

    Muestra(f);
    QTest::keyClick(Caja(f, "Codigo"), Qt::Key_Escape);
    EXPECT_FALSE(f.pAceptar);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(FrmArtAlta::Existe()) << "cancelling hides the form, it does not unload it";

    // From a lookup the form stays open after F2.
    f.DesdeConsulta = true;
    Muestra(f);
    f.CmdAlta_Click();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormAltaRapida, F7AsksTheServiceAndMovesToThePrice)
{
    // Pressed from the description box (leaving the barcode box would
    // validate the barcode again).
    FrmArtAlta &f = Form();
    Muestra(f);
    Caja(f, "Descripcion")->setFocus();
    Caja(f, "Codigo")->setText(QStringLiteral("7791234500031"));
    QTest::keyClick(Caja(f, "Descripcion"), Qt::Key_F7);
    // One request: the key is not run again by the boxes' frame and the form.
    EXPECT_EQ(servidor.Pedidos(), 1);
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("YERBA MATE SUAVE 1 KG"));
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(), QStringLiteral("Correcto."));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Precio"));

    // The master base off: "Correcto." all the same, the description emptied.
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
    Caja(f, "Descripcion")->setFocus();
    f.CmdMaestro_Click();
    EXPECT_EQ(Texto(f, "Descripcion"), QString());
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(), QStringLiteral("Correcto."));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Precio"));

    // Not configured: the notice stays.
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(true);
    Configura("WSARTICULOS", QStringLiteral(" "));
    Caja(f, "Descripcion")->setText(QStringLiteral("old"));
    Caja(f, "Descripcion")->setFocus();
    f.CmdMaestro_Click();
    EXPECT_EQ(Texto(f, "Descripcion"), QString());
    EXPECT_TRUE(f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(
        QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades")));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Precio"));

    // No barcode: asked for, and the description box takes the focus.
    Configura("WSARTICULOS", servidor.Base() + QStringLiteral("/articulos/"));
    Caja(f, "Codigo")->clear();
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("Debe informar el numero de Codigo de Barras"));
        f.CmdMaestro_Click();
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbCritical);
    }
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Descripcion"));

    // A barcode the service does not know: the description box is emptied
    // and takes the focus.
    Configura("WSARTICULOS", servidor.Base() + QStringLiteral("/articulos/"));
    Caja(f, "Codigo")->setText(QStringLiteral("7799999999994"));
    Caja(f, "Descripcion")->setText(QStringLiteral("old"));
    f.CmdMaestro_Click();
    EXPECT_EQ(Texto(f, "Descripcion"), QString());
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(),
              QStringLiteral("Actualmente el codigo informado no existe en la base maestra"));
    EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Descripcion"));
}

TEST_F(FormAltaRapida, PastedPictureIsAJpegWorkingFileAndRemoveEmptiesIt)
{
    FrmArtAlta &f = Form();
    QImage foto(64, 48, QImage::Format_RGB32);
    foto.fill(Qt::red);
    QApplication::clipboard()->setImage(foto);
    f.Boton(QStringLiteral("CmdPegar"))->click();
    const QString ruta = Texto(f, "RutaImagen");
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_TRUE(ruta.endsWith(QStringLiteral("TMP_.jpg"))) << ruta.toStdString();
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archivo.read(3).startsWith("\xFF\xD8\xFF")) << "a real JPEG";
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_FALSE(f.PicLogo()->pixmap().isNull());

    // An empty clipboard: the failure passed over (Ignore) keeps the picture.
    QApplication::clipboard()->clear();
    {
        ui::Script script;
        script.expectMsgBox(vb::vbIgnore, QStringLiteral("Invalid picture"));
        f.Boton(QStringLiteral("CmdPegar"))->click();
        EXPECT_EQ(script.msgBoxes().size(), 1u);
    }
    EXPECT_EQ(Texto(f, "RutaImagen"), ruta);
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_TRUE(QFile::exists(ruta));

    f.Boton(QStringLiteral("CmdQuitar1"))->click();
    EXPECT_TRUE(f.imglogo().isNull());
    EXPECT_TRUE(f.PicLogo()->pixmap().isNull());
    EXPECT_EQ(Texto(f, "RutaImagen"), QString());
}

TEST_F(FormAltaRapida, BrowsedPictureIsShownAndItsPathKept)
{
    const QString archivo = Imagenes(QStringLiteral("elegida.png"));
    EscribeImagen(archivo, Qt::blue, "PNG");
    FrmArtAlta &f = Form();
    {
        ui::Script script;
        script.expectFileDialog(archivo, QStringLiteral("Buscar Archivos"));
        f.Boton(QStringLiteral("CmdBuscar1"))->click();
    }
    EXPECT_EQ(Texto(f, "RutaImagen"), archivo);
    EXPECT_EQ(f.imglogo().pixel(0, 0), QColor(Qt::blue).rgb());
    {
        ui::Script script;
        script.expectFileDialog(QString());
        f.Boton(QStringLiteral("CmdBuscar1"))->click();
    }
    EXPECT_EQ(Texto(f, "RutaImagen"), archivo) << "cancelling changes nothing";

    // A chosen file that is no picture is told and taken for nothing: the
    // picture shown and the path the save stores stay as they were (the
    // picture box kept showing it, and the save would have stored the
    // unreadable file's path with the article). Likewise for a picture
    // pasted before: its working file is kept.
    const QString falsa = Imagenes(QStringLiteral("falsa.jpg"));
    {
        QFile t(falsa);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("not a picture");
    }
    QImage roja(16, 16, QImage::Format_RGB32);
    roja.fill(Qt::red);
    for (bool pegada : {false, true}) {
        if (pegada) {
            QApplication::clipboard()->setImage(roja);
            f.Boton(QStringLiteral("CmdPegar"))->click();
        }
        const QString antes = Texto(f, "RutaImagen");
        const QRgb color = f.imglogo().pixel(0, 0);
        ASSERT_TRUE(QFile::exists(antes));
        {
            ui::Script script;
            script.expectFileDialog(falsa, QStringLiteral("Buscar Archivos"));
            script.expectMsgBox(vb::vbOK, QStringLiteral("Invalid picture"));
            f.Boton(QStringLiteral("CmdBuscar1"))->click();
            script.verify();
        }
        EXPECT_EQ(Texto(f, "RutaImagen"), antes) << "pasted " << pegada;
        ASSERT_FALSE(f.imglogo().isNull()) << "pasted " << pegada;
        EXPECT_EQ(f.imglogo().pixel(0, 0), color) << "pasted " << pegada;
        EXPECT_FALSE(f.PicLogo()->pixmap().isNull()) << "pasted " << pegada;
        EXPECT_TRUE(QFile::exists(antes)) << "pasted " << pegada;
    }
    // With no picture before, none after, and no path to store.
    f.Boton(QStringLiteral("CmdQuitar1"))->click();
    {
        ui::Script script;
        script.expectFileDialog(falsa, QStringLiteral("Buscar Archivos"));
        script.expectMsgBox(vb::vbOK, QStringLiteral("Invalid picture"));
        f.Boton(QStringLiteral("CmdBuscar1"))->click();
        script.verify();
    }
    EXPECT_EQ(Texto(f, "RutaImagen"), QString());
    EXPECT_TRUE(f.imglogo().isNull());
}

TEST_F(FormAltaRapida, PictureFromADeepFolderIsStoredWhole)
{
    // A path longer than the box's 150 characters: the box carries it whole
    // to the save, which stores the picture under the article's code.
    const QString carpeta = home.file(QStringLiteral("fotos/") + QString(60, QLatin1Char('a')) + QLatin1Char('/') +
                                      QString(60, QLatin1Char('b')));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("elegida.png"));
    ASSERT_GT(archivo.size(), 150);
    EscribeImagen(archivo, Qt::blue, "PNG");
    FrmArtAlta &f = Form(QStringLiteral("7790002"));
    f.DesdeConsulta = true;
    f.CampoValida(Caja(f, "Codigo"));
    ASSERT_TRUE(f.ExisteArticulo());
    {
        ui::Script script;
        script.expectFileDialog(archivo, QStringLiteral("Buscar Archivos"));
        f.Boton(QStringLiteral("CmdBuscar1"))->click();
    }
    EXPECT_EQ(Texto(f, "RutaImagen"), archivo);
    {
        ui::Script script;
        f.CmdAlta_Click();
        EXPECT_TRUE(script.shown().empty());
    }
    EXPECT_FALSE(f.HayError());
    const QString guardada = Dato(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'")
                                      .arg(Cod(QStringLiteral("102"))))
                                 .toString();
    ASSERT_FALSE(guardada.trimmed().isEmpty());
    // Stored relative to the program folder.
    const QImage img(QDir(Programa()).filePath(guardada.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'))));
    ASSERT_FALSE(img.isNull()) << guardada.toStdString();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(FormAltaRapida, WebSearchEncodesTheDescription)
{
    FrmArtAlta &f = Form();
    Caja(f, "Descripcion")->setText(QStringLiteral("  Agua  con gas&sal "));
    ui::Script script;
    script.expectOpenDocument(QStringLiteral("https://www.google.com/search?q=Agua++con+gas%26sal"));
    f.Boton(QStringLiteral("CmdGoogle"))->click();
}

} // namespace
