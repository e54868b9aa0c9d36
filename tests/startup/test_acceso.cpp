// Application login against the users table and the entry row.
#include "startup/Acceso.h"
#include "tests/startup/BaseInicio.h"

#include "platform/ui/Script.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"

namespace {

class Acceso : public BaseInicio {
protected:
    void SetUp() override
    {
        BaseInicio::SetUp();
        const auto alta = [&](const QString &nombre, const QString &sistema, const QString &password) {
            Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES (%1, '%2', %3)")
                                    .arg(data::DialectoSql::LiteralTexto(nombre), sistema,
                                         data::DialectoSql::LiteralTexto(password)));
        };
        alta(QStringLiteral("ANA"), QStringLiteral("kt412vx"), util::UtilTexto::CifrarTexto(QStringLiteral("Secreta")));
        alta(QStringLiteral("O'BRIEN"), QStringLiteral("ZORV"), util::UtilTexto::CifrarTexto(QStringLiteral("x")));
        alta(QStringLiteral("OTRO"), QStringLiteral("VENTAS"), util::UtilTexto::CifrarTexto(QStringLiteral("x")));
        alta(QStringLiteral("PLANO"), QStringLiteral("kt412vx"), QStringLiteral("guardada-sin-cifrar"));
        alta(QStringLiteral("VACIA"), QStringLiteral("kt412vx"), util::UtilTexto::CifrarTexto(QString()));
        // The enciphered form with its last characters cut off.
        const QString cifrada = util::UtilTexto::CifrarTexto(QString());
        alta(QStringLiteral("ROTA"), QStringLiteral("kt412vx"), cifrada.left(cifrada.size() - 3));
    }
    QVariant Campo(const QString &c)
    {
        return Valor(*gConexion, QStringLiteral("SELECT ") + c + QStringLiteral(" FROM Control_Acceso ORDER BY ID DESC"));
    }
};

TEST_F(Acceso, ValidaUsuarioCompruebaNombreSistemaYClave)
{
    struct Caso {
        const char *usuario;
        const char *clave;
        bool valido;
        const char *logeado; // gUsuarioLogeado afterwards ("" = unchanged)
    };
    const Caso casos[] = {
        {"ANA", "secreta", true, "ANA"},       // password case ignored
        {" ANA ", "Secreta", true, " ANA "},   // the name is trimmed for the lookup
        {"ANA", "otra", false, "ANA"},         // wrong password, the user is kept
        {"O'BRIEN", "x", true, "O'BRIEN"},     // apostrophe looked up literally
        {"OTRO", "x", false, ""},              // another product's user
        {"PLANO", "", false, "PLANO"},         // a stored password that does not decipher
        {"VACIA", "", true, "VACIA"},          // the enciphered empty password is an empty password
        {"VACIA", "x", false, "VACIA"},
        {"ROTA", "", false, "ROTA"},           // cut short: does not decipher
        {"NADIE' OR '1'='1", "", false, ""},
    };
    for (const Caso &c : casos) {
        gUsuarioLogeado = QStringLiteral("previo");
        EXPECT_EQ(ValidaUsuario(QString::fromLatin1(c.usuario), QString::fromLatin1(c.clave)), c.valido) << c.usuario;
        EXPECT_EQ(gUsuarioLogeado, *c.logeado ? QString::fromLatin1(c.logeado) : QStringLiteral("previo")) << c.usuario;
    }
}

TEST_F(Acceso, ElEjecutableRestringidoSoloAceptaSuSistema)
{
    Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES ('PEPE', 'PRALEX', '')"));
    EXPECT_FALSE(ValidaUsuario(QStringLiteral("PEPE"), QString()));
    data::EstableceNombreEjecutable(QStringLiteral("pralex"));
    EXPECT_TRUE(ValidaUsuario(QStringLiteral("PEPE"), QString()));
    EXPECT_FALSE(ValidaUsuario(QStringLiteral("ANA"), QStringLiteral("Secreta")));
}

TEST_F(Acceso, RegistraLaEntradaConSuTarea)
{
    Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'T1', "
                                       "'SHELL:MaestroArticulos', 'Maestro de articulos')"));
    Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA, SISTEMA) VALUES ('ana', 'T1', 'kt412vx')"));
    vb::clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 33)));
    gUsuarioLogeado = QStringLiteral("ana");
    RegistraAcceso();
    EXPECT_EQ(Campo(QStringLiteral("Maquina")).toString(), util::UtilSistema::NombreEquipo().trimmed().toUpper());
    EXPECT_EQ(Campo(QStringLiteral("Usuario")).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(Campo(QStringLiteral("NombreUsuario")).toString(), QStringLiteral("ana"));
    EXPECT_EQ(Campo(QStringLiteral("Formulario")).toString(), QStringLiteral("MAESTROARTICULOS"));
    EXPECT_EQ(Campo(QStringLiteral("Tarea")).toString(), QStringLiteral("MAESTRO DE ARTICULOS"));
    // Written as "05/03/24 14:07" into a datetime column: it holds that instant.
    EXPECT_EQ(Campo(QStringLiteral("Ingreso")).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
}

TEST_F(Acceso, SinTareaLaTareaDependeDelLogin)
{
    gUsuarioLogeado = QStringLiteral("LUIS");
    RegistraAcceso(QStringLiteral("Otro'Form"));
    EXPECT_EQ(Campo(QStringLiteral("Tarea")).toString(), QString());
    EXPECT_EQ(Campo(QStringLiteral("Formulario")).toString(), QStringLiteral("OTRO'FORM"));

    gConexion->gUsuario = QStringLiteral("prueba"); // the login named as the database
    RegistraAcceso();
    EXPECT_EQ(Campo(QStringLiteral("Tarea")).toString(), QStringLiteral("MAESTROARTICULOS"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLongLong(), 2);

    // Without a logged-in user the entry names the database login.
    gUsuarioLogeado.clear();
    RegistraAcceso();
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("prueba"));
}

// Longer names than the columns hold (a database login named as the user,
// a long host or form name) are cut to the columns: the entry is still
// written instead of failing at every start.
TEST_F(Acceso, NombresLargosSeCortanALaColumna)
{
    struct Caso {
        const char *columna;
        int largo;
    };
    const Caso casos[] = {{"Usuario", 50}, {"NombreUsuario", 50}, {"Formulario", 100}};
    ui::Script s;
    gUsuarioLogeado.clear();
    gConexion->gUsuario = QString(60, QLatin1Char('u'));
    RegistraAcceso(QString(120, QLatin1Char('f')));
    s.verify();
    EXPECT_TRUE(s.msgBoxes().empty());
    ASSERT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLongLong(), 1);
    for (const Caso &c : casos)
        EXPECT_EQ(Campo(QString::fromLatin1(c.columna)).toString().size(), c.largo) << c.columna;
    EXPECT_EQ(Campo(QStringLiteral("Usuario")).toString(), QString(50, QLatin1Char('U')));
    EXPECT_EQ(gUsuarioLogeado, QString(60, QLatin1Char('u')));
}

} // namespace
