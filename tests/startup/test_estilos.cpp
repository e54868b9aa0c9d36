// The skin choice, its style sheets, and the percentage bar's caption.
#include "startup/Estilos.h"
#include "startup/forms/BarraProgreso.h"
#include "startup/forms/SkinFramework.h"
#include "tests/startup/BaseInicio.h"

#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

namespace {

class Estilos : public BaseInicio {
protected:
    void Elige(const QString &valor)
    {
        const QString seccion = util::UtilSistema::UsuarioWindows().toUpper() + QStringLiteral("_PRUEBAStyles");
        ASSERT_TRUE(util::UtilIni::GrabarIni(InstallationSettings::Current().suiteIniFile(), seccion,
                                             QStringLiteral("Styles"), valor));
    }
};

TEST_F(Estilos, NumeroYArchivoDeCadaEstilo)
{
    struct Caso {
        const char *texto;
        short numero;
        const char *archivo;
    };
    const Caso casos[] = {{"1", 1, "Styles/Vista.cjstyles"},   {"2", 2, "Styles/WinXP.Luna.cjstyles"},
                          {" 3", 3, "Styles/WinXP.Royale.cjstyles"}, {"4", 4, "Styles/iTunes"},
                          {"2.5", 2, "Styles/WinXP.Luna.cjstyles"}, {"7", 7, "Styles/Office2007.cjstyles"},
                          {"Luna", 0, "Styles/Office2007.cjstyles"}};
    for (const Caso &c : casos) {
        const short n = startup::NumeroDeEstilo(QString::fromLatin1(c.texto));
        EXPECT_EQ(n, c.numero) << c.texto;
        EXPECT_TRUE(startup::ArchivoDeEstilo(n).ruta.endsWith(QString::fromLatin1(c.archivo))) << c.texto;
    }
    EXPECT_EQ(startup::ArchivoDeEstilo(4).ajustes, QStringLiteral("Normalitunes.ini"));
}

TEST_F(Estilos, AplicaLaHojaElegida)
{
    ASSERT_TRUE(startup::InstalaEstilosPorDefecto(InstallationSettings::Current().programFolder()));
    QWidget ventana;
    new SkinFramework(&ventana);
    Elige(QStringLiteral("2"));
    AplicaEstilos(ventana);
    EXPECT_EQ(gEstilo, 2);
    EXPECT_TRUE(ventana.styleSheet().contains(QStringLiteral("#ece9d8"))) << ventana.styleSheet().toStdString();
    EXPECT_EQ(ventana.findChild<SkinFramework *>(QStringLiteral("SkinFramework1"))->ApplyOptions() & 1, 1);

    // No choice: the iTunes folder skin.
    QFile::remove(InstallationSettings::Current().suiteIniFile());
    AplicaEstilos(ventana);
    EXPECT_EQ(gEstilo, 4);
    EXPECT_TRUE(ventana.styleSheet().contains(QStringLiteral("#e6e6e6")));
}

TEST_F(Estilos, ArchivoFaltanteDejaElAspectoNormal)
{
    QWidget ventana;
    ventana.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    new SkinFramework(&ventana);
    Elige(QStringLiteral("1"));
    AplicaEstilos(ventana);
    EXPECT_EQ(gEstilo, 1);
    EXPECT_EQ(ventana.styleSheet(), QString());
    // A window without the skin control is left alone.
    QWidget otra;
    otra.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    AplicaEstilos(otra);
    EXPECT_EQ(otra.styleSheet(), QStringLiteral("QWidget { color: red; }"));
}

// A skin file that is not a style sheet of this program, or one so large
// that styling the window would hold the start for minutes, leaves the
// normal look.
TEST_F(Estilos, HojaBinariaOEnormeDejaElAspectoNormal)
{
    const QString ruta = startup::ArchivoDeEstilo(1).ruta;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).absolutePath()));
    const QByteArray regla = "QPushButton { background-color: #0000ff; border: 1px solid #123456; }\n";
    QByteArray enorme = "QWidget { color: red; }\n";
    while (enorme.size() <= startup::kLargoMaximoHoja)
        enorme += regla;
    const struct {
        const char *nombre;
        QByteArray contenido;
        bool aplicada;
    } casos[] = {
        {"hoja chica", "QWidget { color: red; }\n", true},
        {"hoja al limite", enorme.left(startup::kLargoMaximoHoja), true},
        {"hoja enorme", enorme, false},
        {"piel binaria", QByteArray("MZ\x90\0\x03\0\0\0QWidget { color: red; }", 31), false},
    };
    Elige(QStringLiteral("1"));
    for (const auto &c : casos) {
        {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenido);
        }
        QWidget ventana;
        new SkinFramework(&ventana);
        AplicaEstilos(ventana);
        EXPECT_EQ(ventana.styleSheet().contains(QStringLiteral("color: red")), c.aplicada) << c.nombre;
    }
}

TEST(BarraDeProgreso, TextoYBarra)
{
    EXPECT_EQ(TextoBarraProgreso(QVariant(45.0), QStringLiteral("Avance")), QStringLiteral("Avance 45%"));
    EXPECT_EQ(TextoBarraProgreso(QVariant(0.0), QStringLiteral("Avance")), QStringLiteral("Avance %"));
    QLabel caja;
    caja.resize(200, 20);
    BarraProgreso(caja, QVariant(50.0), 0x0000FF, QStringLiteral(""));
    const QImage img = caja.pixmap().toImage();
    ASSERT_EQ(img.size(), QSize(200, 20));
    // The left half is painted, the right half is not.
    EXPECT_NE(img.pixelColor(10, 2), img.pixelColor(190, 2));
    EXPECT_EQ(img.pixelColor(190, 2), caja.palette().color(QPalette::Window));
}

} // namespace
