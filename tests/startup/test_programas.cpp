// Sibling programs started with this run's parameter text.
#include "startup/Programas.h"
#include "tests/startup/BaseInicio.h"

#include "platform/ui/qt/QtBackend.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>

namespace {

// Starts programs for real; every other interaction goes to the script.
class ArranqueReal : public ui::Backend {
public:
    // Installs this object as the current backend and keeps the one it replaces. previo_ is
    // declared last, so qt_ and resto_ are already built when SetBackend makes this object
    // reachable.
    explicit ArranqueReal(ui::Backend *resto) : resto_(resto), previo_(ui::SetBackend(this)) {}
    // Puts the replaced backend back, so an instance must go before the script it forwards to:
    // declare it after the ui::Script.
    ~ArranqueReal() override { ui::SetBackend(previo_); }
    int msgBox(const QString &p, int s, const QString &t) override { return resto_->msgBox(p, s, t); }
    QString inputBox(const QString &p, const QString &t, const QString &d) override { return resto_->inputBox(p, t, d); }
    void showModal(ui::ModalDialog &d) override { resto_->showModal(d); }
    QString fileDialog(const ui::FileDialogRequest &r) override { return resto_->fileDialog(r); }
    bool openDocument(const QString &a) override { return resto_->openDocument(a); }
    qint64 startProgram(const QString &c) override { return qt_.startProgram(c); }
    // Busy cursor changes are dropped: they reach neither the script nor Qt.
    void pushBusyCursor() override {}
    void popBusyCursor() override {}
    [[noreturn]] void endProgram(int code) override
    {
        resto_->endProgram(code);
        // The override promises not to return, so if resto_ ever came back from endProgram the
        // process stops here instead of running on into undefined behaviour.
        std::abort();
    }

private:
    ui::qt::QtBackend qt_;
    ui::Backend *resto_;
    ui::Backend *previo_;
};

class Programas : public BaseInicio {
protected:
    void SetUp() override
    {
        BaseInicio::SetUp();
        gUsuarioLogeado = QStringLiteral("ANA");
        // The space, semicolon and quote are there to show that the password travels unescaped and
        // does not split the argument.
        gPasswordUsuario = QStringLiteral("cla ve;\"x");
        gCaja = QStringLiteral("3");
    }
    // A program that writes its arguments, one a line, into a file.
    QString Grabador(const QString &nombre)
    {
        const QString ruta = Programa(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Written under a temporary name and then renamed, so once the .out file exists it is
        // complete and a waiting test cannot read half of it.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\nmv \"$0.out.tmp\" \"$0.out\"\n");
        // Closed before anyone runs it: the text must be flushed, and Linux refuses to execute a
        // file still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return ruta;
    }
};

TEST_F(Programas, TextoDeParametros)
{
    EXPECT_EQ(startup::ParametrosSesionPara(QStringLiteral("A")),
              QStringLiteral(" ; @server=local; @dbname=PRUEBA; @usuario=ANA; @Password=cla ve;\"x; "
                             "@ParametroAdicional=A; QVKT5 ; @UsuarioLogeado = ANA; @Caja=3;"));
    EXPECT_EQ(startup::MarcaLanzamiento().size(), 5);
}

TEST_F(Programas, ArrancaElProgramaDeLaCarpetaConLosParametros)
{
    const QString ruta = Grabador(QStringLiteral("ClsABM"));
    ui::Script s;
    ArranqueReal real(ui::CurrentBackend());
    // MenuExes takes this by reference and drops the leading "1 ", so "1 V_TA_RUBROS" comes back
    // as "V_TA_RUBROS", which is also what the program receives.
    QString adicional = QStringLiteral("1 V_TA_RUBROS");
    long resultado = 0;
    MenuExes(QStringLiteral("SHELL:ClsABM"), adicional, resultado);
    EXPECT_NE(resultado, 0);
    EXPECT_EQ(adicional, QStringLiteral("V_TA_RUBROS"));

    QElapsedTimer t;
    t.start();
    // The started program runs on its own, so its output is polled every 20 ms for at most 20
    // seconds.
    while (!QFileInfo::exists(ruta + QStringLiteral(".out")) && t.elapsed() < 20000)
        QThread::msleep(20);
    const QByteArray linea = Lee(ruta + QStringLiteral(".out"));
    // One line in the file means the whole parameter text arrived as a single argument; had it
    // been split at its spaces, there would be several lines.
    EXPECT_EQ(QString::fromUtf8(linea), startup::ParametrosSesionPara(QStringLiteral("V_TA_RUBROS")) + QLatin1Char('\n'));
    s.verify();
}

TEST_F(Programas, ProgramaFaltanteInformaYAvisa)
{
    ui::Script s;
    // Answering Ignore to the error 53 box lets MenuExes go on to its own notice, hence two boxes
    // here and only one after Abort below.
    s.expectMsgBox(vb::vbIgnore, QStringLiteral("(53)"));
    s.expectMsgBox(vb::vbOK, QStringLiteral("Opcion no Implementada!"));
    QString adicional;
    long resultado = 0;
    MenuExes(QStringLiteral("SHELL:NoEsta"), adicional, resultado);
    s.verify();
    EXPECT_EQ(resultado, 0);
    const auto cajas = s.msgBoxes();
    ASSERT_EQ(cajas.size(), 2u);
    EXPECT_TRUE(cajas[0].title.contains(QStringLiteral("MenuExes")));
    EXPECT_EQ(cajas[1].title, QStringLiteral("Atención"));
    EXPECT_EQ(cajas[1].icon, vb::vbCritical);

    // Any other answer leaves at once.
    s.expectMsgBox(vb::vbAbort, QStringLiteral("(53)"));
    MenuExes(QStringLiteral("SHELL:NoEsta"), adicional, resultado);
    s.verify();
}

TEST_F(Programas, CaminoDelComando)
{
    const QString carpeta = InstallationSettings::Current().programFolder();
    EXPECT_EQ(startup::ProgramaDelComando(QStringLiteral("SHELL:ClsABM")), QDir(carpeta).filePath(QStringLiteral("ClsABM")));
    // A full Windows path is kept as it is, not joined to the program folder.
    EXPECT_EQ(startup::ProgramaDelComando(QStringLiteral("SHELL:C:\\Suite\\x.exe")), QStringLiteral("C:\\Suite\\x.exe"));
    EXPECT_EQ(startup::ProgramaDelComando(QStringLiteral("Otro")), QDir(carpeta).filePath(QStringLiteral("Otro")));
    // The key is the name left after "SHELL:", and the value replaces it before the folder is
    // added.
    InstallationSettings::Current().setValue(QStringLiteral("sibling_programs"), QStringLiteral("ClsABM"),
                                             QStringLiteral("clsabm-linux"));
    EXPECT_EQ(startup::ProgramaDelComando(QStringLiteral("SHELL:ClsABM")),
              QDir(carpeta).filePath(QStringLiteral("clsabm-linux")));
}

} // namespace
