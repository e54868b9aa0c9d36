// The program's start takes up the copies a run that ended left owed: the
// record in the data folder is found once the login is made, the point of
// sale it did not reach is flagged and named in a box, and the record goes.
#include "tests/articles/VentanaDePrueba.h"

#include "platform/ui/Script.h"
#include "replication/CopiasPendientes.h"

#include <QDir>

namespace {

class InicioConCopias : public BaseVentana {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n"
            "INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, Password, INTERNET, BAJA) VALUES "
            "('   1', 'SUCURSAL A', 'servidor-a', 'TPV_A', 'usr', 'clave', 0, 0);\n");
    }
};

TEST_F(InicioConCopias, TheStartFlagsThePointOfSaleALeftRecordNames)
{
    const QString carpeta = replicacion::CopiaPendiente::Carpeta();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    QFile f(QDir(carpeta).filePath(QStringLiteral("dejada.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("servidor=local\nbase=PRUEBA\ntabla=V_MA_ARTICULOS\noperacion=2\nvalor1=%27" +
            QByteArray("%20").repeated(22) + "101%27\nwhere=\nregistrada\n");
    f.close();
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("Quedan pendientes para: SUCURSAL A"));
    AbreVentana();
    s.verify();
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT PEND_ARTICULOS FROM V_TA_TPV WHERE CODIGO = '   1'"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0L).Value().toInt(), 1);
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty());
}

} // namespace
