// The connection dialog: layout, registered connections, registration,
// cancel and the data layer's road through it.
#include "startup/BasesTxt.h"
#include "startup/forms/frmAcceso.h"
#include "tests/startup/BaseInicio.h"
#include "tests/support/Respondedor.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

namespace {

class DialogoAcceso : public BaseInicio {
protected:
    void TearDown() override
    {
        frmAcceso::Descarga();
        BaseInicio::TearDown();
    }
    void EscribeBases(const QByteArray &texto)
    {
        QFile f(startup::RutaBasesTxt());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    void Teclea(frmAcceso &f, const char *db, const char *srv, const char *usr, const char *pwd)
    {
        f.TxtDbName->setText(QString::fromUtf8(db));
        f.TxtServidor->setText(QString::fromUtf8(srv));
        f.TxtUserId->setText(QString::fromUtf8(usr));
        f.TxtUserPassword->setText(QString::fromUtf8(pwd));
    }
};

TEST_F(DialogoAcceso, VentanaConSusControles)
{
    frmAcceso &f = frmAcceso::Instancia();
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
    EXPECT_EQ(f.size(), QSize(584, 235));
    // Every box says what it holds, beside it, also once it is filled.
    const struct {
        QWidget *caja;
        const char *rotulo;
    } rotulos[] = {{f.TxtUserId, "Usuario:"}, {f.TxtUserPassword, "Contraseña:"}, {f.TxtDbName, "Base de datos:"},
                   {f.TxtServidor, "Servidor:"}, {f.CboPlataformaDB, "Motor / puerto:"}};
    for (const auto &r : rotulos) {
        QLabel *l = nullptr;
        for (QLabel *c : f.findChildren<QLabel *>())
            if (c->buddy() == r.caja)
                l = c;
        ASSERT_NE(l, nullptr) << r.rotulo;
        EXPECT_EQ(l->text(), QString::fromUtf8(r.rotulo));
        const QRect caja(r.caja->mapTo(&f, QPoint(0, 0)), r.caja->size());
        EXPECT_LE(l->geometry().right(), caja.left()) << r.rotulo;
        EXPECT_EQ(l->geometry().center().y(), caja.center().y()) << r.rotulo;
        EXPECT_LE(l->sizeHint().width(), l->width()) << r.rotulo << ": clipped";
    }
    ASSERT_EQ(f.Label1.size(), 2u);
    EXPECT_EQ(f.Label1[0]->text(), QStringLiteral("COMPLETE LOS DATOS DE CONEXION"));
    EXPECT_EQ(f.Label1[1]->text(), QStringLiteral("Conexiones registradas"));
    EXPECT_EQ(f.TxtUserPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.TxtServidor->geometry(), QRect(4, 88, 217, 23));
    EXPECT_EQ(f.TxtDbName->toolTip(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    for (const char *n : {"bcAceptar", "bcCancelar", "CmdRegistrar", "CmdLineaComando", "lstBases", "TxtPuerto"})
        EXPECT_NE(f.findChild<QWidget *>(QString::fromLatin1(n)), nullptr) << n;
    EXPECT_EQ(f.CmdLineaComando->text(), QStringLiteral("Crear Acceso Directo"));
    // No BASES.TXT: empty list, default port, boxes empty behind their prompts.
    EXPECT_EQ(f.lstBases->count(), 0);
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
    EXPECT_EQ(f.TxtUserId->text(), QString());
    EXPECT_EQ(f.TxtUserId->placeholderText(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtServidor->placeholderText(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    f.TxtUserPassword->setText(QStringLiteral("   "));
    EXPECT_EQ(f.TxtUserPassword->text(), QString());
}

TEST_F(DialogoAcceso, ConexionesRegistradasLlenanLasCajas)
{
    EscribeBases("TIENDA / SRV1,tienda,sa,X,srv1:1500\r\nOTRA / SRV2,otra,sa,X,srv2\r\n");
    frmAcceso &f = frmAcceso::Instancia();
    ASSERT_EQ(f.lstBases->count(), 2);
    EXPECT_EQ(f.lstBases->currentRow(), 0);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRV1"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("tienda"));
    EXPECT_EQ(f.TxtUserId->text(), QString());
    // A record without a port keeps the last one seen.
    f.lstBases->setCurrentRow(1);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("srv2"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    // Double-click copies and accepts.
    f.Aceptar = false;
    f.lstBases_DblClick();
    EXPECT_TRUE(f.Aceptar);
}

// A file past the size or a pipe under the file's name: the load says why
// the list stays empty, and waits for nothing.
TEST_F(DialogoAcceso, UnArchivoQueNoSeLeeSeDiceYLaListaQuedaVacia)
{
    QByteArray grande = "TIENDA / SRV1,tienda,sa,X,srv1:1500\r\n";
    while (grande.size() <= startup::kLargoMaximoBases)
        grande += "\r\n";
    EscribeBases(grande);
    {
        ui::Script s;
        s.expectMsgBox(vb::vbAbort, QStringLiteral("tiene más de 16 MB: no se lee"));
        frmAcceso &f = frmAcceso::Instancia();
        s.verify();
        EXPECT_EQ(f.lstBases->count(), 0);
    }
    frmAcceso::Descarga();
    ASSERT_TRUE(QFile::remove(startup::RutaBasesTxt()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(startup::RutaBasesTxt()).constData(), 0600), 0);
    ui::Script s;
    s.expectMsgBox(vb::vbIgnore, QStringLiteral("no es un archivo común: no se lee"));
    frmAcceso &f = frmAcceso::Instancia();
    s.verify();
    EXPECT_EQ(f.lstBases->count(), 0);
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
}

// Registering over a file that cannot be read: the read's reason is told
// and nothing is appended, since the name could not be checked against it.
TEST_F(DialogoAcceso, RegistrarSobreUnArchivoQueNoSeLeeNoEscribe)
{
    QByteArray grande = "PRUEBA / SRVX,prueba,sa,X,srvx:1433\r\n";
    while (grande.size() <= startup::kLargoMaximoBases)
        grande += "\r\n";
    EscribeBases(grande);
    ui::Script s;
    s.expectMsgBox(vb::vbAbort, QStringLiteral("tiene más de 16 MB: no se lee"));
    frmAcceso &f = frmAcceso::Instancia();
    s.expectMsgBox(vb::vbOK, QStringLiteral("tiene más de 16 MB: no se lee"));
    Teclea(f, "prueba", "srvx", "sa", "s");
    f.CmdRegistrar_Click();
    s.verify();
    EXPECT_EQ(Lee(startup::RutaBasesTxt()), grande);
}

TEST_F(DialogoAcceso, RegistraUnaConexionProbadaSinTocarLaPrincipal)
{
    frmAcceso &f = frmAcceso::Instancia();
    Teclea(f, " prueba ", "srvx", "sa", "s,ecreta");
    f.TxtPuerto->setText(QStringLiteral("0"));
    f.CmdRegistrar_Click();
    const std::vector<startup::RegistroBase> r = startup::LeeBasesTxt();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Nombre, QStringLiteral("PRUEBA / SRVX"));
    EXPECT_EQ(r[0].Servidor, QStringLiteral("srvx:1433"));
    EXPECT_FALSE(Lee(startup::RutaBasesTxt()).contains("s,ecreta"));
    // The list is read again and its first entry selected.
    EXPECT_EQ(f.lstBases->count(), 1);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRVX"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
    EXPECT_EQ(gConexion->gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(gConexion->gOpenFlag);

    // The same name again: told, nothing written.
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("ya existe"));
    Teclea(f, "PRUEBA", "SRVX:9", "sa", "x");
    f.CmdRegistrar_Click();
    s.verify();
    EXPECT_EQ(startup::LeeBasesTxt().size(), 1u);
}

TEST_F(DialogoAcceso, RegistroQueNoConectaNoEscribe)
{
    frmAcceso &f = frmAcceso::Instancia();
    Teclea(f, "NOEXISTE", "srvx", "sa", "mal");
    ui::Script s;
    s.expectMsgBox(vb::vbNo).expectMsgBox(vb::vbOK, QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR srvx"));
    f.CmdRegistrar_Click();
    s.verify();
    EXPECT_TRUE(startup::LeeBasesTxt().empty());
    EXPECT_FALSE(gConexion->gOpenFlag);
    EXPECT_EQ(gConexion->gDBName, QStringLiteral("NOEXISTE"));
}

TEST_F(DialogoAcceso, CancelarTerminaElPrograma)
{
    frmAcceso &f = frmAcceso::Instancia();
    f.Aceptar = true;
    ui::Script s;
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        static_cast<frmAcceso &>(d).bcCancelar_Click();
    });
    s.expectModal(QStringLiteral("frmAcceso")); // just closed
    EXPECT_THROW(ui::ShowModal(f), ui::ProgramEnded);
    EXPECT_FALSE(f.Aceptar);
    f.Aceptar = true;
    ui::ShowModal(f);
    EXPECT_TRUE(f.Aceptar);
    s.verify();
}

TEST_F(DialogoAcceso, ElCaminoDeDatosMuestraElDialogo)
{
    InstalaDialogoAcceso();
    ui::Script s;
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("viejo"));
        f.TxtDbName->setText(QStringLiteral("NUEVA"));
        f.CboPlataformaDB->setCurrentIndex(1);
        f.bcAceptar_Click();
    });
    data::CamposAcceso c;
    c.TxtDbName = QStringLiteral("viejo");
    data::MuestraDialogoAcceso(c);
    s.verify();
    EXPECT_TRUE(c.Aceptar);
    EXPECT_EQ(c.TxtDbName, QStringLiteral("NUEVA"));
    EXPECT_EQ(c.CboPlataformaDB, 1);
    EXPECT_FALSE(frmAcceso::Cargado());
}

// Registrar on a connection that does not open, "try again" answered Yes:
// the road goes back to the dialog that is showing (no second dialog), the
// dialog lives on through its handler and is unloaded once it closes.
TEST_F(DialogoAcceso, ReintentarDesdeRegistrarVuelveAlDialogoAbierto)
{
    // The operator: Yes to every question, OK to notices; plays the first
    // dialog shown and only counts any other.
    struct Operador : testenv::Respondedor {
        std::function<void(frmAcceso &)> juega;
        int dialogos = 0;
        void showModal(ui::ModalDialog &d) override
        {
            if (++dialogos == 1)
                juega(static_cast<frmAcceso &>(d));
        }
    } op;
    op.juega = [this](frmAcceso &f) {
        Teclea(f, "NOEXISTE", "srvx", "sa", "mal");
        f.CmdRegistrar_Click();
        // Still the same, live dialog: the operator corrects and accepts.
        EXPECT_TRUE(frmAcceso::Cargado());
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("NOEXISTE"));
        Teclea(f, "PRUEBA", "local", "sa", "x");
        f.bcAceptar_Click();
    };
    InstalaDialogoAcceso();
    data::CamposAcceso c;
    c.TxtDbName = QStringLiteral("viejo");
    data::MuestraDialogoAcceso(c);
    EXPECT_EQ(op.dialogos, 1);
    ASSERT_EQ(op.cajas.size(), 2u) << op.Titulos().toStdString();
    EXPECT_EQ(op.cajas[0].titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
    EXPECT_TRUE(op.cajas[1].texto.contains(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR srvx")));
    EXPECT_TRUE(c.Aceptar);
    EXPECT_EQ(c.TxtDbName, QStringLiteral("PRUEBA"));
    EXPECT_FALSE(frmAcceso::Cargado());
    EXPECT_TRUE(startup::LeeBasesTxt().empty());
}

TEST_F(DialogoAcceso, AccesoDirectoEnElEscritorio)
{
    InstallationSettings::Current().setValue(QStringLiteral("folders"), QStringLiteral("desktop"),
                                             home.file(QStringLiteral("Escritorio")));
    frmAcceso::Instancia().CmdLineaComando_Click();
    const QByteArray d = Lee(home.file(QStringLiteral("Escritorio/MaestroArticulos.desktop")));
    EXPECT_TRUE(d.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(d.contains("\nExec=\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("\nType=Application\n"));
}

} // namespace
