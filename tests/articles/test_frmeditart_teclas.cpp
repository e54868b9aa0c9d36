// The edit forms' keys, pressed as a clerk presses them: F2 saves and F5
// looks up (as in the quick entry), Escape abandons the entry as Cancelar
// does, and no key saves by surprise; F2 while another program is saving
// waits its turn under the notice, whose Cancelar gives the save up.
#include "test_frmeditart_base.h"
#include "tests/support/OtroPrograma.h"
#include "tests/articles/CajaRechazada.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilControles.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/vb/Constants.h"
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using util::UtilControles;

namespace {

struct ListaVista : lookup::DialogoLista {
    int *veces;
    QString *sql;
    ListaVista(int *v, QString *s) : veces(v), sql(s) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        ++*veces;
        *sql = p.Sql;
        return {};
    }
};
struct MenuVisto : lookup::DialogoOpciones {
    int *veces;
    explicit MenuVisto(int *v) : veces(v) {}
    lookup::ResultadoLista MostrarOpciones(const lookup::ParametrosOpciones &) override
    {
        ++*veces;
        return {};
    }
};

class TeclasDelFormulario : public BaseArticulos {
protected:
    void SetUp() override
    {
        BaseArticulos::SetUp();
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
        lookup::EstableceDialogoLista([this] { return std::make_unique<ListaVista>(&consultas, &sqlConsulta); });
        lookup::EstableceDialogoOpciones([this] { return std::make_unique<MenuVisto>(&consultas); });
    }
    void TearDown() override
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lookup::EstableceDialogoLista({});
        lookup::EstableceDialogoOpciones({});
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    // Opened as the main window opens it, shown and active.
    static void Abrir(FrmEditArt &f, const QString &codigo)
    {
        f.ClasePRdef = QStringLiteral("1");
        f.ListaDef = QStringLiteral("1");
        f.pIdArticulo = codigo;
        f.txtFields(0)->setText(codigo);
        f.CampoValida(f.txtFields(0));
        f.show();
        QApplication::setActiveWindow(&f);
        QApplication::processEvents();
    }
    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return UtilControles::Control(cajas, UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }
    static void Tecla(QWidget *w, Qt::Key k)
    {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w, k);
        QApplication::processEvents();
    }
    static void Escribe(QLineEdit *t, const QString &texto)
    {
        t->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(t, texto);
    }
    double PrecioGuardado(const char *codigo) const
    {
        return Dato(QStringLiteral("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='") +
                    Cod(QString::fromLatin1(codigo)) + QLatin1Char('\''))
            .toDouble();
    }
    int consultas = 0;
    QString sqlConsulta; // the last list's statement
};

} // namespace

// The road that saved a new article with price 0 and no category: F5 in the
// category box now looks the category up and saves nothing; F2 saves after
// the same checks as the toolbar's Grabar.
TEST_F(TeclasDelFormulario, F5ConsultaYF2GrabaConLasMismasComprobaciones)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    {
        ui::Script s;
        s.expectMsgBox(vb::vbYes, QStringLiteral("abandonar la carga"));
        Tecla(Caja(f, "descripcion"), Qt::Key_Escape);
    }
    Tecla(f.txtFields(0), Qt::Key_F3); // Nuevo
    const QString codigo = f.txtFields(0)->text().trimmed();
    ASSERT_EQ(codigo, QStringLiteral("105"));
    Tecla(f.txtFields(0), Qt::Key_Return);
    ASSERT_TRUE(f.EsNuevo());
    Escribe(Caja(f, "descripcion"), QStringLiteral("Soda"));
    Escribe(Caja(f, "IdUnidad"), QStringLiteral("UD"));
    QTest::keyClick(Caja(f, "IdUnidad"), Qt::Key_Tab);
    QApplication::processEvents();

    Tecla(Caja(f, "IdRubro"), Qt::Key_F5);
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod(codigo) + "'"), 0);
    EXPECT_EQ(Caja(f, "descripcion")->text(), QStringLiteral("Soda"));

    // F2 with the description emptied: the toolbar's check stops it, saying why.
    Caja(f, "descripcion")->clear();
    {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("escripci"));
        Tecla(Caja(f, "PRECIO1"), Qt::Key_F2);
        s.verify();
    }
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod(codigo) + "'"), 0);

    Caja(f, "descripcion")->setText(QStringLiteral("Soda"));
    Escribe(Caja(f, "PRECIO1"), QStringLiteral("10*2"));
    QTest::keyClick(Caja(f, "PRECIO1"), Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod(codigo) + "'").toString(),
              QStringLiteral("Soda"));
    EXPECT_DOUBLE_EQ(PrecioGuardado("105"), 20.0);
}

// After Nuevo the code box is the field F5 looks up, whichever box had the
// focus before the entry was abandoned.
TEST_F(TeclasDelFormulario, F5TrasNuevoConsultaElCodigo)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    QLineEdit *rubro = Caja(f, "IdRubro");
    QTest::mouseClick(rubro, Qt::LeftButton);
    QApplication::processEvents();
    // The question takes the activation and the window is not given it back
    // (no window manager does, or another window took it): the focus then
    // moves without focus events.
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    {
        ui::Script s;
        s.expectMsgBox(vb::vbYes, QStringLiteral("abandonar la carga"));
        QTest::keyClick(rubro, Qt::Key_Escape);
        QApplication::processEvents();
        s.verify();
    }
    QLineEdit *codigo = f.txtFields(0);
    QTest::keyClick(codigo, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_TRUE(f.EsNuevo());
    QTest::keyClicks(codigo, QStringLiteral("Agua"));
    QTest::keyClick(codigo, Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(consultas, 1);
    EXPECT_TRUE(sqlConsulta.contains(QStringLiteral("ARTICULOS"), Qt::CaseInsensitive)) << sqlConsulta.toStdString();
    EXPECT_FALSE(sqlConsulta.contains(QStringLiteral("RUBRO"), Qt::CaseInsensitive)) << sqlConsulta.toStdString();
}

// Enter and Tab go through the boxes as they are laid out: by index Enter
// on the description skipped the category and the unit for the price.
TEST_F(TeclasDelFormulario, EnterYTabSiguenLasCajasComoEstanDispuestas)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    QWidget *moneda = f.CmbMoneda();
    auto caja = [&](const char *campo) -> QWidget * { return Caja(f, campo); };
    const struct {
        const char *desde, *hasta; // nullptr: the currency beside the price
        bool conEnter;              // Enter moves too (the combo takes only Tab)
    } pasos[] = {
        {"descripcion", "IdRubro", true}, {"IdRubro", "IdUnidad", true}, {"IdUnidad", "PRECIO1", true},
        {"PRECIO1", nullptr, true},       {nullptr, "Costo", false},     {"Costo", "CantidadPropuesta", true},
        {"CantidadPropuesta", "TasaIVA", true}, {"TasaIVA", "Impuestos", true},
    };
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab}) {
        for (const auto &p : pasos) {
            if (tecla == Qt::Key_Return && !p.conEnter)
                continue;
            QWidget *desde = p.desde ? caja(p.desde) : moneda, *hasta = p.hasta ? caja(p.hasta) : moneda;
            desde->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(desde->hasFocus()) << (p.desde ? p.desde : "moneda");
            QTest::keyClick(desde, tecla);
            QApplication::processEvents();
            EXPECT_TRUE(hasta->hasFocus()) << "key " << tecla << " from " << (p.desde ? p.desde : "moneda")
                                           << " should reach " << (p.hasta ? p.hasta : "moneda");
        }
    }
}

// Enter where no box takes it (the currency, a destination) presses no
// picture button: it pasted an empty clipboard ("Invalid picture") again at
// every Enter, or would have emptied the picture.
TEST_F(TeclasDelFormulario, EnterFueraDeLasCajasNoPulsaNingunBoton)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    QApplication::clipboard()->clear();
    const QString ruta = Caja(f, "RutaImagen")->text();
    ui::Script s; // any message box fails the test
    for (QWidget *w : {static_cast<QWidget *>(f.CmbMoneda()), static_cast<QWidget *>(f.ChkComanda(1))}) {
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
            Tecla(w, k);
            EXPECT_EQ(Caja(f, "RutaImagen")->text(), ruta) << w->objectName().toStdString();
        }
    }
    EXPECT_TRUE(s.msgBoxes().empty());
}

// Escape takes the Cancelar road: it asks, No keeps what was typed, Yes
// drops it unsaved; with no entry open it closes the form.
TEST_F(TeclasDelFormulario, EscapePreguntaComoCancelar)
{
    {
        FrmEditArt &f = FrmEditArt::Instancia();
        Abrir(f, QStringLiteral("101"));
        QLineEdit *desc = Caja(f, "descripcion");
        Escribe(desc, QStringLiteral(" con gas"));
        QTest::keyClick(desc, Qt::Key_Tab);
        QApplication::processEvents();
        const QString escrito = desc->text();
        ASSERT_TRUE(escrito.endsWith(QStringLiteral(" con gas")));
        {
            ui::Script s;
            s.expectMsgBox(vb::vbNo, QStringLiteral("¿Realmente desea abandonar la carga de datos?"));
            Tecla(desc, Qt::Key_Escape);
            s.verify();
        }
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(desc->text(), escrito);
        {
            ui::Script s;
            s.expectMsgBox(vb::vbYes, QStringLiteral("¿Realmente desea abandonar la carga de datos?"));
            Tecla(desc, Qt::Key_Escape);
            s.verify();
        }
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(desc->text().isEmpty());
        EXPECT_TRUE(f.txtFields(0)->isEnabled()); // browse state
        EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod("101") + "'").toString(),
                  QStringLiteral("Agua mineral 500 ml"));
        // Nothing open: Escape closes, asking nothing.
        Tecla(f.txtFields(0), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Typed into the price box and left with Tab: a division by zero and a
// number the settings read otherwise are refused with a message and stay
// as typed; nothing becomes a silently different price.
TEST_F(TeclasDelFormulario, PrecioEscritoQueNoSeLeeSeRechaza)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    const struct {
        const char *tecleado, *mensaje, *queda;
    } casos[] = {
        {"10/0", "La fórmula del campo Precio sin IVA divide por cero", "10/0"},
        {"1.234,5", "El valor del campo PRECIO1 es Incorrecto", "1.234,5"},
        {"1,234.5", nullptr, "1234.5"},
        {"1250*1.21", nullptr, "1512.5"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        QLineEdit *precio = Caja(f, "PRECIO1");
        precio->setFocus();
        QApplication::processEvents();
        precio->selectAll();
        QTest::keyClick(precio, Qt::Key_Delete);
        QTest::keyClicks(precio, QString::fromLatin1(c.tecleado));
        ui::Script s;
        if (c.mensaje)
            s.expectMsgBox(vb::vbOK, QString::fromUtf8(c.mensaje));
        QTest::keyClick(precio, Qt::Key_Tab);
        QApplication::processEvents();
        s.verify();
        EXPECT_EQ(precio->text(), QString::fromLatin1(c.queda));
    }
}

// Another program holds the database's write lock (it is saving) when F2 is
// pressed: the save waits with the notice and its Cancelar up and the
// window alive, and is stored once the lock is freed; Cancelar gives it up
// with nothing written, and the operator is told.
TEST_F(TeclasDelFormulario, F2EsperaAOtroProgramaConElAvisoYSuCancelar)
{
    for (const bool cancela : {false, true}) {
        SCOPED_TRACE(cancela ? "Cancelar" : "espera");
        FrmEditArt &f = FrmEditArt::Instancia();
        Abrir(f, QStringLiteral("101"));
        const QString precio = cancela ? QStringLiteral("77") : QStringLiteral("99");
        Caja(f, "PRECIO1")->setText(precio);
        const double antes = PrecioGuardado("101");
        int latidos = 0;
        QTimer latido;
        QObject::connect(&latido, &QTimer::timeout, [&] { ++latidos; });
        latido.start(50);
        OtroPrograma otro(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA")), cancela);
        ASSERT_TRUE(otro.abierto);
        {
            ui::Script s;
            if (cancela)
                s.expectMsgBox(vb::vbOK, QStringLiteral("Grabación cancelada mientras esperaba la base de datos"));
            Tecla(Caja(f, "PRECIO1"), Qt::Key_F2);
            s.verify();
        }
        const bool liberadoAlVolver = otro.liberado;
        latido.stop();
        otro.Espera();
        EXPECT_TRUE(otro.avisoVisto);
        EXPECT_TRUE(otro.cancelarVisto);
        EXPECT_GE(latidos, 10);  // the window went on meanwhile
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        if (cancela) {
            EXPECT_FALSE(liberadoAlVolver);  // it did not wait for the other program
            EXPECT_FALSE(f.pAceptar);
            EXPECT_DOUBLE_EQ(PrecioGuardado("101"), antes);
            EXPECT_EQ(Caja(f, "PRECIO1")->text(), precio);  // the form keeps what was typed
        } else {
            EXPECT_TRUE(liberadoAlVolver);  // it waited for the other program
            EXPECT_TRUE(f.pAceptar);
            EXPECT_NEAR(PrecioGuardado("101"), 99 * 1.21, 1e-9);  // the list's price holds its VAT
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A refused rate, confirmed with Enter, was no longer checked when left:
// typed again and left with the mouse, it kept the wrong rate silently and
// stayed painted beside the box that got the focus.
TEST_F(TeclasDelFormulario, CajaRechazadaSeCompruebaOtraVezAlDejarla)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    cajarechazada::SeCompruebaOtraVez(f);
}

// The message box takes the window's activation; with no window manager to
// hand it back the form stayed inactive, so the box never really got the
// focus back: the next click left it without a check and it stayed
// painted. Another window stands for the message here.
TEST_F(TeclasDelFormulario, CajaRechazadaVuelveConSuVentanaActiva)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    Abrir(f, QStringLiteral("101"));
    QLineEdit *iva = Caja(f, "TasaIVA");
    iva->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(iva->hasFocus());
    iva->selectAll();
    QTest::keyClicks(iva, QStringLiteral("150"));
    QWidget mensaje;
    mensaje.show();
    QApplication::setActiveWindow(&mensaje);
    QApplication::processEvents();
    ASSERT_FALSE(f.isActiveWindow());
    ui::Script script;
    script.expectMsgBox(vb::vbOK, mensajes::TasaFueraDeRango);
    f.CampoValida(iva);
    QApplication::processEvents();
    EXPECT_TRUE(f.isActiveWindow());
    EXPECT_TRUE(iva->hasFocus());
    EXPECT_EQ(cajarechazada::Pintadas(f), QStringList{QStringLiteral("TasaIVA")});
}
