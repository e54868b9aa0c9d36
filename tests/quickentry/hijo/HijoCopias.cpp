// A program of the kill test: quick-entry saves of new articles with their
// picture, each copied to the points of sale and the company group, one
// after another until it is killed. Works on the databases of the data
// folder the test's environment names; says "listo" once the form is up and
// the code of each article stored.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/EngineFactory.h"
#include "quickentry/forms/FrmArtAlta.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Respondedor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString foto = QString::fromLocal8Bit(argv[1]);
    const int veces = QString::fromLatin1(argv[2]).toInt();
    testenv::Respondedor operador;
    data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
    ado::EngineSettings s;
    s.kind = ado::EngineSettings::Kind::Sqlite;
    s.sqliteDataDir = InstallationSettings::Current().dataFolder();
    ado::SetEngineSettings(s);
    gUsuarioLogeado = QStringLiteral("ADMIN");
    gConexion->gServidor = QStringLiteral("local");
    gConexion->gDBName = QStringLiteral("PRINCIPAL");
    gConexion->gUsuario = QStringLiteral("sa");
    gConexion->OpenServerADODB(false, 3, QString(), true, false);
    if (!gConexion->gOpenFlag)
        return 3;
    FrmArtAlta &f = FrmArtAlta::Instancia();
    f.DesdeConsulta = true;
    f.txtFields(0);
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    std::printf("listo\n");
    std::fflush(stdout);
    for (int i = 1; i <= veces; ++i) {
        f.txtFields(8)->clear();
        f.txtFields(1)->setText(QStringLiteral("ARTICULO %1").arg(i));
        f.txtFields(7)->setText(QStringLiteral("100"));
        f.txtFields(2)->setText(QString::number(150 + i));
        f.txtFields(13)->setText(foto);
        f.AsignarFoto(foto);
        f.CmdAlta_Click();
        std::printf("grabado %s\n", f.CodArtNuevo.trimmed().toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}
