// The runner's windows: the progress painter and its box, the masked key
// box and the notice box the runner's messages go to.
#include "tests/replication/EntornoScript.h"
#include "tests/support/OtroPrograma.h"

#include "replication/forms/CajaBarra.h"
#include "replication/forms/FormulariosScript.h"
#include "replication/forms/frmClaveOperador.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmMsgBox.h"
#include "platform/engine/file/EmbeddedDatabase.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

// Each row is painted once against a maximum of 100 and read back from the recording box. The
// percentage in the caption is held between 1 and 99 unless sinAjuste is true, so 0 reads 1% and
// 100 reads 99%; nullopt and false are both held. The painted fraction is not adjusted: 99.6 reads
// 99% but fills 0.996 of the bar.
TEST(PintaBarra, PorcentajeYBarra)
{
    struct Caso {
        float valor;
        std::optional<bool> sinAjuste;
        const char *texto;
        double fraccion;
    };
    const Caso casos[] = {
        {30, std::nullopt, "Copiando 30%", 0.30}, {0, std::nullopt, "Copiando 1%", 0.0},
        {100, std::nullopt, "Copiando 99%", 1.0}, {0, true, "Copiando 0%", 0.0},
        {100, true, "Copiando 100%", 1.0},        {99.6f, false, "Copiando 99%", 0.996},
        {0.4f, std::nullopt, "Copiando 1%", 0.004},
    };
    for (const Caso &c : casos) {
        // A new box for each row, so exactly one drawing must be there and index 0 belongs to this
        // row.
        CajaGrabada caja;
        PintaBarra(caja, c.valor, 100, c.sinAjuste, QStringLiteral("Copiando"));
        ASSERT_EQ(caja.dibujos.size(), 1u);
        EXPECT_EQ(caja.dibujos[0].texto, QString::fromLatin1(c.texto)) << c.valor;
        // The value travels as a float, so 99.6f over 100 is only close to 0.996; the tolerance
        // absorbs the difference.
        EXPECT_NEAR(caja.dibujos[0].fraccion, c.fraccion, 1e-6) << c.valor;
        // The value is remembered as given, not as shown: 0.4 stays 0.4 although its caption says
        // 1%.
        EXPECT_FLOAT_EQ(gUltimoValorBarra, c.valor);
    }
    // -1 reuses the last value, against the new maximum.
    CajaGrabada caja;
    PintaBarra(caja, 20, 50, std::nullopt, QStringLiteral("A"));
    // The remembered 20 over the new 200 gives 10%; over the first call's 50 it would have been
    // 40%.
    PintaBarra(caja, -1, 200, std::nullopt, QStringLiteral("B"));
    EXPECT_EQ(caja.dibujos[1].texto, QStringLiteral("B 10%"));
    EXPECT_FLOAT_EQ(gUltimoValorBarra, 20);
    // A zero maximum raises a VB error, and the 5 is not remembered: the check after the next call
    // still finds 20.
    EXPECT_THROW(PintaBarra(caja, 5, 0, std::nullopt, QString()), vb::ErrorVB);

    // MuestraEstado without a form paints nothing and keeps the last value.
    MuestraEstado(QStringLiteral("nada"), nullptr);
    EXPECT_FLOAT_EQ(gUltimoValorBarra, 20);
    FormularioGrabado frm;
    // With a form, the last value is painted again under the new caption. The remembered 20 reads
    // 20%, so the maximum used here is 100.
    MuestraEstado(QStringLiteral("Ciclo"), &frm);
    EXPECT_EQ(frm.Textos(), QStringList{QStringLiteral("Ciclo 20%")});
    FormularioGrabado sinCaja(false);
    // Caught by hand because the error number is checked too; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        MuestraEstado(QStringLiteral("x"), &sinCaja);
        ADD_FAILURE() << "no error without picStatus";
    } catch (const vb::ErrorVB &e) {
        // 438 is VB's error for a property or method the object does not support, here the
        // picStatus this form lacks.
        EXPECT_EQ(e.Number(), 438);
    }
}

// Paints on the real box and inspects the resulting image, where the test above only reads back
// the text and fraction that were requested. Samples sit one or two pixels inside the borders,
// away from the caption.
TEST(CajaBarra, LeyendaBlancaDondeLaCubreLaBarra)
{
    frmProgresoScript frm;
    frm.resize(frm.size());
    CajaBarra &caja = *frm.picStatus;
    ASSERT_EQ(frm.CajaPorNombre(QStringLiteral("picStatus")), &caja);
    const QColor azul = CajaBarra::ColorFrente();
    const QColor blanco = CajaBarra::ColorFondo();
    const int w = caja.width();
    const int h = caja.height();

    PintaBarra(caja, 30, 100, std::nullopt, QStringLiteral("Ejecutando"));
    QImage img = caja.Imagen();
    EXPECT_EQ(QColor(img.pixel(1, 1)), azul);
    // The bar's edge is at w * 0.3. In a box 200 wide that is x = 60, so the samples on each side
    // fall at 58 and 62, which leaves room for rounding.
    EXPECT_EQ(QColor(img.pixel(int(w * 0.3) - 2, h - 2)), azul);
    EXPECT_EQ(QColor(img.pixel(int(w * 0.3) + 2, 1)), blanco);
    EXPECT_EQ(QColor(img.pixel(w - 2, h - 2)), blanco);

    // A full bar: the caption's pixels turn white on dark blue.
    PintaBarra(caja, 100, 100, true, QStringLiteral("MMMMMMMM"));
    img = caja.Imagen();
    int blancos = 0;
    int otros = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels of neither colour, such as smoothed letter edges, are counted apart so that
            // they do not pass for white.
            const QColor c(img.pixel(x, y));
            if (c == blanco)
                ++blancos;
            else if (c != azul)
                ++otros;
        }
    EXPECT_GT(blancos, 0);
    // Letters cover only a small part of the box. White over a quarter of it or more would mean
    // the bar had left background uncovered.
    EXPECT_LT(blancos, w * h / 4);
    EXPECT_EQ(QColor(img.pixel(1, 1)), azul);

    // No bar: the caption alone on white.
    PintaBarra(caja, 0, 100, true, QStringLiteral("Listo"));
    img = caja.Imagen();
    EXPECT_EQ(QColor(img.pixel(1, 1)), blanco);
    EXPECT_EQ(QColor(img.pixel(w - 2, h - 2)), blanco);
}

// The two expected boxes are answered in the order they were queued: the first call accepts the
// typed key, the second cancels with the same key typed. Both type it so that the empty result of
// the second can only come from the cancel.
TEST(frmClaveOperador, ClaveEnmascaradaAceptadaOCancelada)
{
    ui::Script s;
    s.expectModal(QStringLiteral("frmClaveOperador"),
                  [](ui::ModalDialog &d) {
                      // The cast is to a reference, so a dialog of another class throws
                      // std::bad_cast instead of being read as a key box.
                      auto &f = dynamic_cast<frmClaveOperador &>(d);
                      EXPECT_EQ(f.windowTitle(), QStringLiteral("Atencion"));
                      EXPECT_EQ(f.lblPrompt->text(), QStringLiteral("Ingresa la clave\r\nDROP TABLE T"));
                      EXPECT_EQ(f.txtClave->echoMode(), QLineEdit::Password);
                      f.txtClave->setText(QStringLiteral("QVXZ@"));
                      f.cmdAceptar->click();
                  })
        .expectModal(QStringLiteral("frmClaveOperador"), [](ui::ModalDialog &d) {
            auto &f = dynamic_cast<frmClaveOperador &>(d);
            f.txtClave->setText(QStringLiteral("QVXZ@"));
            f.cmdCancelar->click();
        });
    EXPECT_EQ(PideClaveEnmascarada(QStringLiteral("Ingresa la clave\r\nDROP TABLE T"), QStringLiteral("Atencion")),
              QStringLiteral("QVXZ@"));
    // QString compares null and empty as equal, so this shows only that the typed text is dropped.
    // That a cancel differs from accepting an empty key is covered by
    // CambiarLaClaveCanceladoNoLaQuita.
    EXPECT_EQ(PideClaveEnmascarada(QStringLiteral("x"), QStringLiteral("Atencion")), QString());
}

namespace {
// Script environment with the runner's real windows in place, so Ejecutar and CambiaClaveOperador
// ask through frmClaveOperador and frmMsgBox. The base environment is set up first and the windows
// are installed over it.
class FormulariosInstalados : public EntornoScript {
protected:
    void SetUp() override
    {
        EntornoScript::SetUp();
        InstalaFormulariosScript();
    }
};
} // namespace

// A wrong key must stop a DROP TABLE. The key box shows the offending command at the end of its
// prompt, the notice box follows with the refusal, and the table must still exist afterwards.
TEST_F(FormulariosInstalados, ClaveYRechazoEnSusCajas)
{
    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("QVXZ@")));
    ui::Script s;
    s.expectModal(QStringLiteral("frmClaveOperador"),
                  [](ui::ModalDialog &d) {
                      auto &f = dynamic_cast<frmClaveOperador &>(d);
                      EXPECT_TRUE(f.lblPrompt->text().endsWith(QStringLiteral("DROP TABLE MV_STOCK")));
                      // Differs from the key set above, which is what leads to the refusal box
                      // queued next.
                      f.txtClave->setText(QStringLiteral("otra"));
                      f.cmdAceptar->click();
                  })
        .expectModal(QStringLiteral("frmMsgBox"), [](ui::ModalDialog &d) {
            auto &f = dynamic_cast<frmMsgBox &>(d);
            EXPECT_TRUE(f.lblTexto->text().startsWith(QStringLiteral("SE HA DETECTADO UN COMANDO")));
            f.cmdSi->click();
        });
    bool permitir = false;
    Ejecutar(Script(QStringLiteral("borra.sql"), {"DROP TABLE MV_STOCK"}), nullptr, QString(), permitir, false);
    EXPECT_FALSE(permitir);
    EXPECT_TRUE(Existe("MV_STOCK"));
}

// Setting the key from the command line: a cancelled box keeps the key;
// only an empty key accepted twice removes it.
TEST_F(FormulariosInstalados, CambiarLaClaveCanceladoNoLaQuita)
{
    ASSERT_TRUE(ClaveOperador::Establece(QStringLiteral("QVXZ@")));
    // Builds the answer for one box: type the key and accept. The inner lambda keeps only the
    // pointer, so pass string literals, which outlive the dialog.
    auto acepta = [](const char *clave) {
        return [clave](ui::ModalDialog &d) {
            auto &f = dynamic_cast<frmClaveOperador &>(d);
            f.txtClave->setText(QString::fromLatin1(clave));
            f.cmdAceptar->click();
        };
    };
    auto cancela = [](ui::ModalDialog &d) { dynamic_cast<frmClaveOperador &>(d).cmdCancelar->click(); };
    {
        // Each step has its own Script, so its expected boxes are verified before the next step
        // queues others.
        ui::Script s;
        s.expectModal(QStringLiteral("frmClaveOperador"), cancela);
        // The result is 1 when the key was left as it was and 0 when the change went through. A
        // cancel in the first box ends it there, with no second box.
        EXPECT_EQ(CambiaClaveOperador(), 1);
        s.verify();
    }
    {
        ui::Script s;
        // An empty key accepted once is not enough: the cancelled confirmation must not count as a
        // second empty key.
        s.expectModal(QStringLiteral("frmClaveOperador"), acepta("")).expectModal(QStringLiteral("frmClaveOperador"), cancela);
        EXPECT_EQ(CambiaClaveOperador(), 1);
        s.verify();
    }
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("QVXZ@")));
    {
        ui::Script s;
        // The confirmation differs from the first entry, so neither is stored and the old key must
        // still verify below.
        s.expectModal(QStringLiteral("frmClaveOperador"), acepta("NUEV@"))
            .expectModal(QStringLiteral("frmClaveOperador"), acepta("otra"));
        s.expectMsgBox(vb::vbOK, QStringLiteral("Las claves no coinciden"));
        EXPECT_EQ(CambiaClaveOperador(), 1);
        s.verify();
    }
    EXPECT_TRUE(ClaveOperador::Verifica(QStringLiteral("QVXZ@")));
    {
        ui::Script s;
        // Two accepted empty entries match, and only this combination removes the key.
        s.expectModal(QStringLiteral("frmClaveOperador"), acepta("")).expectModal(QStringLiteral("frmClaveOperador"), acepta(""));
        s.expectMsgBox(vb::vbOK, QStringLiteral("Clave de operador quitada."));
        EXPECT_EQ(CambiaClaveOperador(), 0);
        s.verify();
    }
    EXPECT_FALSE(ClaveOperador::Configurada());
}

// Both batches fail, one on its syntax and one on a missing table, yet the run ends with a single
// box naming the log. The same script is run twice to answer that box each way.
TEST_F(FormulariosInstalados, ErroresDelScriptEnUnaCajaYNoNoAbreElLog)
{
    const QString ruta = Script(QStringLiteral("falla.sql"), {"SELEC 1", "GO", "INSERT INTO NOEXISTE (n) VALUES (1)"});
    // Built before the runs because the first answer compares the whole text, log path included.
    const QString mensaje = QStringLiteral("Se detectaron errores, consulte el archivo ") + RutaLog();
    {
        ui::Script s;
        s.expectModal(QStringLiteral("frmMsgBox"), [&](ui::ModalDialog &d) {
            auto &f = dynamic_cast<frmMsgBox &>(d);
            EXPECT_EQ(f.lblTexto->text(), mensaje);
            f.cmdNO->click();
        });
        Ejecutar(ruta, nullptr, QString(), false, false);
        // The one box, and nothing opened.
        EXPECT_EQ(s.shown().size(), 1u);
    }
    {
        ui::Script s;
        s.expectModal(QStringLiteral("frmMsgBox"), [](ui::ModalDialog &d) { dynamic_cast<frmMsgBox &>(d).cmdSi->click(); })
            .expectOpenDocument(QStringLiteral("Script953.TXT"));
        Ejecutar(ruta, nullptr, QString(), false, false);
        // The box and the opened document are both counted as shown, hence two here against one
        // when the answer is No.
        EXPECT_EQ(s.shown().size(), 2u);
    }
}

// A run that lasts shows the program's notice with where it is; its
// Cancelar stops the run there, and the notice closes with the run.
TEST_F(FormulariosInstalados, ScriptLargoEnElCartelConSuCancelar)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE T (n int PRIMARY KEY)"));
    QStringList l;
    // Rows enough for a few seconds of batches on a fast machine.
    constexpr int kFilas = 1000000;
    // Every INSERT has its own GO, so each row is a separate batch and the run can be stopped
    // between any two. The numbers never repeat, so the primary key cannot cause an error.
    for (int i = 1; i <= kFilas; ++i)
        l << QStringLiteral("INSERT INTO T VALUES (%1)").arg(i) << QStringLiteral("GO");
    const QString ruta = Script(QStringLiteral("largo.sql"), l);
    ui::Script s;
    QString titulo, linea;
    QTimer reloj;  // gone with the test, fired or not
    // Cancelar once the notice shows the batches running (however long the
    // reading took on this machine).
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        Lbf_CtrlDisplay *v = gCartel.Ventana();
        // The notice may not exist yet, may be hidden or may still show an earlier stage; in those
        // cases the next tick tries again.
        if (!v || !v->isVisible() || !v->LblCtrol[0]->text().startsWith(QStringLiteral("Ciclo: 1(")))
            return;
        // Stopped before the click, so that no later tick can press Cancelar again or overwrite
        // the captured texts.
        reloj.stop();
        titulo = v->windowTitle();
        linea = v->LblCtrol[0]->text();
        v->CmdDisplayCancelar->click();
    });
    reloj.start(20);
    Ejecutar(ruta, nullptr, QString(), false, false);
    EXPECT_EQ(titulo, QStringLiteral("Ejecutando largo.sql"));
    EXPECT_TRUE(linea.startsWith(QStringLiteral("Ciclo: 1("))) << linea.toStdString();
    EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
    const long long escritas = Cuenta(QStringLiteral("T"));
    // Batches finished before the cancel stay written, so the table must be partly filled: neither
    // empty nor complete.
    EXPECT_GT(escritas, 0);
    EXPECT_LT(escritas, kFilas);
    // A cancel is the operator's own choice, and no box reports it as an error.
    EXPECT_TRUE(s.shown().empty());
}

// A batch waiting for another program's lock keeps the window alive under
// the run's notice: left alone the run goes on once the lock is freed; the
// notice's Cancelar stops it there, nothing written and nothing reported.
TEST_F(FormulariosInstalados, UnLoteQueEsperaAOtroProgramaConElCartelYSuCancelar)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE T (n int PRIMARY KEY)"));
    gConexion->gCnn.SetCommandTimeout(5);
    const QString ruta = Script(QStringLiteral("espera.sql"), {QStringLiteral("INSERT INTO T VALUES (1)"), QStringLiteral("GO"),
                                                               QStringLiteral("INSERT INTO T VALUES (2)"), QStringLiteral("GO")});
    for (const bool cancela : {false, true}) {
        SCOPED_TRACE(cancela ? "Cancelar" : "espera");
        // Both rounds insert keys 1 and 2; rows left by the first would break the primary key in
        // the second.
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM T"));
        int latidos = 0;
        QTimer latido;
        // Counts timer ticks during the run. They arrive only while events are processed, so a
        // blocked window would leave the count near zero; ten ticks of 50 ms mean at least half a
        // second of live waiting.
        QObject::connect(&latido, &QTimer::timeout, [&] { ++latidos; });
        latido.start(50);
        // Must be open before Ejecutar starts, so that the first batch already meets the lock. The
        // flag tells it whether to press the notice's Cancelar in this round.
        OtroPrograma otro(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA")), cancela);
        ASSERT_TRUE(otro.abierto);
        ui::Script s;
        Ejecutar(ruta, nullptr, QString(), false, false);
        // Read before Espera, so that it holds the state at the moment Ejecutar returned and not
        // the one after the other program has finished.
        const bool liberadoAlVolver = otro.liberado;
        latido.stop();
        otro.Espera();
        EXPECT_EQ(otro.titulo, QStringLiteral("Ejecutando espera.sql"));
        EXPECT_TRUE(otro.cancelarVisto);
        EXPECT_GE(latidos, 10);
        EXPECT_TRUE(s.shown().empty());
        EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        if (cancela) {
            EXPECT_FALSE(liberadoAlVolver);  // it did not wait for the other program
            EXPECT_EQ(Cuenta(QStringLiteral("T")), 0);
        } else {
            EXPECT_TRUE(liberadoAlVolver);  // it waited for the other program
            EXPECT_EQ(Cuenta(QStringLiteral("T")), 2);
        }
    }
}

