// The list dialog driven through the lookup service on the fixture
// database: searching, F5 narrowing, sorting, choosing, cancelling, the
// missing-article report, a rejected statement; lookup by table name; and
// the dialog's window-free rules.
#include "BaseConsultas.h"

#include "lookup/Def_QConsulta.h"
#include "lookup/ListaConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorVB.h"
#include "startup/TrataError.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/Dll_Display.h"
#include "platform/ui/BackendDelante.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace {

Lib_FrmCons3 &Dialogo(ui::ModalDialog &d)
{
    return dynamic_cast<Lib_FrmCons3 &>(d);
}

void Escribe(Lib_FrmCons3 &f, int caja, const QString &texto)
{
    QLineEdit *le = f.CmbSearch[size_t(caja)]->lineEdit();
    le->setFocus();
    QTest::keyClicks(le, texto);
}

void Tecla(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, k, m);
}

QStringList Textos(Lib_FrmCons3 &f)
{
    QStringList out;
    for (int i = 1; i <= f.ListView1->ListItemCount(); ++i)
        out << f.ListView1->ListItems(i).Text();
    return out;
}

} // namespace

class ListaConsulta : public BaseDialogoLista {};

TEST_F(ListaConsulta, RubrosPorNombreDeTablaBuscarAngostarYElegirConEnter)
{
    CreaConsultasDefault();
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        EXPECT_EQ(f.IndiceColumna(QStringLiteral("DESCRIPCION")), 1);
        EXPECT_EQ(f.IndiceColumna(QStringLiteral("idrubro")), 2);
        EXPECT_EQ(f.ListView1->ListItemCount(), 3);
        EXPECT_EQ(f.NombreTabla(), QStringLiteral("V_TA_RUBROS"));
        Escribe(f, 0, QStringLiteral("be"));
        EXPECT_EQ(f.ListView1->SelectedItem().Text(), QStringLiteral("Bebidas"));
        // No match leaves the selection.
        Escribe(f, 0, QStringLiteral("zz"));
        EXPECT_EQ(f.ListView1->SelectedItem().Text(), QStringLiteral("Bebidas"));
        f.CmbSearch[0]->setEditText(QStringLiteral("a"));
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QString());
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Almacen")}));
        f.CmbSearch[0]->setEditText(QStringLiteral("L"));
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        // Back to the first statement.
        f.CmdNueva->click();
        EXPECT_EQ(f.ListView1->ListItemCount(), 3);
        // Down moves to the list; a letter typed there goes to the box.
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_Down);
        EXPECT_TRUE(f.ListView1->hasFocus());
        Tecla(f.ListView1, Qt::Key_L);
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QStringLiteral("l"));
        EXPECT_EQ(f.ListView1->SelectedItem().Text(), QStringLiteral("Lacteos"));
        Tecla(f.ListView1, Qt::Key_Backspace);
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QString());
        Escribe(f, 0, QStringLiteral("beb"));
        f.ListView1->setFocus();
        Tecla(f.ListView1, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
    });
    QString tabla = QStringLiteral("V_TA_RUBROS"), desc, codigo, extra, condicion;
    ConsultaPorTabla(tabla, desc, codigo, extra, true, condicion);
    EXPECT_EQ(codigo, QStringLiteral("   2"));
    EXPECT_EQ(desc, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(gClsCons3->CampoDevuelto, QString());
}

TEST_F(ListaConsulta, EscapeCancelaYBorraLosResultadosAnteriores)
{
    gClsCons3->ValorDevuelto = QStringLiteral("anterior");
    gClsCons3->Valores = QVariantList{QStringLiteral("anterior")};
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        Tecla(f.ListView1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->CmpsDevueltos << QStringLiteral("Descripcion");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS ORDER BY Descripcion"),
                              &gClsCons3->CmpsDevueltos);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
    EXPECT_FALSE(gClsCons3->Valores.has_value());
    EXPECT_TRUE(gClsCons3->CmpsDevueltos.isEmpty());
}

// The keyboard sends its keys to the widget holding the focus: for a search
// box that is the combo box itself (its edit line hands the focus to it),
// not the edit line. F5 and the arrows must work from there, and once.
TEST_F(ListaConsulta, TeclasDeLaBusquedaLlegandoAlCuadroConElFoco)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        QComboBox *caja = f.CmbSearch[0];
        ASSERT_EQ(caja->lineEdit()->focusProxy(), caja);
        caja->setFocus();
        QTest::keyClicks(caja, QStringLiteral("a"));
        EXPECT_EQ(caja->currentText(), QStringLiteral("a"));
        Tecla(caja, Qt::Key_F5);
        EXPECT_EQ(caja->currentText(), QString());
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Almacen")}));
        EXPECT_EQ(f.Sql.count(QStringLiteral(" like "), Qt::CaseInsensitive), 1) << f.Sql.toStdString();
        f.CmdNueva->click();
        ASSERT_EQ(f.ListView1->ListItemCount(), 3);
        f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
        caja->setFocus();
        Tecla(caja, Qt::Key_Down);
        EXPECT_TRUE(f.ListView1->hasFocus());
        EXPECT_EQ(f.ListView1->SelectedItem().Index(), 2);
        EXPECT_EQ(caja->currentText(), QString());
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS ORDER BY Descripcion"));
}

// "ñ", "%" and "_" have no key code of their own: they are typed into the
// search box like any letter, not taken for a key a handler cancelled.
TEST_F(ListaConsulta, LetrasSinCodigoDeTeclaSeEscribenEnLaBusqueda)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        Escribe(f, 0, QStringLiteral("a"));
        QKeyEvent ene(QEvent::KeyPress, Qt::Key_Ntilde, Qt::NoModifier, QStringLiteral("ñ"));
        QCoreApplication::sendEvent(f.CmbSearch[0]->lineEdit(), &ene);
        Escribe(f, 0, QStringLiteral("%_"));
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QStringLiteral("añ%_"));
        // Escape still reaches the dialog, which cancels.
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS ORDER BY Descripcion"),
                              &gClsCons3->CmpsDevueltos);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

TEST_F(ListaConsulta, ColumnasDevueltasOrdenYMarcas)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        // Header clicks: descending, then ascending.
        f.ListView1_ColumnClick(1);
        EXPECT_EQ(Textos(f).first(), QStringLiteral("Lacteos"));
        f.ListView1_ColumnClick(1);
        EXPECT_EQ(Textos(f).first(), QStringLiteral("Almacen"));
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        f.ListView1_DblClick();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->CmpsDevueltos << QStringLiteral("Descripcion") << QStringLiteral("NoHay");
    gClsCons3->ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS"), &gClsCons3->CmpsDevueltos);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("   3"));
    // A column the list does not have reads nothing.
    EXPECT_EQ(gClsCons3->Valores, (QVariantList{QStringLiteral("Almacen"), QString()}));

    // Ticked rows, pre-checked from ValoresDefault, inverted with "Marcar".
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.CmdTodos->click();
        f.CmdAceptar->click();
    });
    gClsCons3->Checks = true;
    gClsCons3->ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS order by IdRubro"), nullptr,
                              QString(), nullptr, nullptr, QString(), false, QStringLiteral("1"));
    EXPECT_EQ(gClsCons3->Valores, (QVariantList{QStringLiteral("Lacteos"), QStringLiteral("Bebidas"), QStringLiteral("Almacen")}));
    EXPECT_FALSE(gClsCons3->Checks);
}

// A whole number of a float column is listed and returned as CStr writes it
// (400000), not in the shortest form 4e+05, which would be another code.
TEST_F(ListaConsulta, NumerosDeComaFlotanteComoLosEscribeCStr)
{
    ui::Script script;
    QStringList celdas;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&celdas](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        for (int i = 1; i <= f.ListView1->ListItemCount(); ++i)
            celdas << f.ListView1->ListItems(i).Text() + QLatin1Char('|') + f.ListView1->ListItems(i).SubItems(1);
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        f.ListView1_DblClick();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("Cantidad");
    gClsCons3->ConsultaSearch(QStringLiteral("select CAST(400000 AS FLOAT) AS Cantidad, Descripcion from V_TA_RUBROS "
                                             "where IdRubro = '   1'"));
    EXPECT_EQ(celdas, QStringList{QStringLiteral("400000|Lacteos")});
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("400000"));
}

TEST_F(ListaConsulta, ComillasEnLaBusquedaYFaltanteDeStock)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&script](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        f.CmbSearch[0]->setEditText(QStringLiteral("D'An"));
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        ASSERT_EQ(Textos(f), (QStringList{QStringLiteral("D'Angelo vino")}));
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        script.expectMsgBox(vb::vbYes, QStringLiteral("como un faltante de stock?"));
        Tecla(f.ListView1, Qt::Key_F12);
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdArticulo");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo FROM V_MA_ARTICULOS"));
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT IdArticulo, Descripcion, Usuario, FechaHora FROM MV_FALTANTES"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("IdArticulo")).Value().toString(), R(QStringLiteral("800")));
    EXPECT_EQ(rs.Fields(QStringLiteral("Descripcion")).Value().toString(), QStringLiteral("D'Angelo vino"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Usuario")).Value().toString(), QStringLiteral("sa"));
    EXPECT_TRUE(rs.Fields(QStringLiteral("FechaHora")).Value().toDateTime().isValid());
}

// The report lost with the link, which the silent reconnections do not
// bring back: the operator is told, no row is written.
TEST_F(ListaConsulta, FaltanteSinEnlaceSeInformaComoFallo)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&script](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        script.expectMsgBox(vb::vbYes, QStringLiteral("como un faltante de stock?"));
        script.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo informar el faltante"));
        // Every attempt again fails: the link does not come back.
        ado::fault::BreakLinkAtExecute(1, 3);
        Tecla(f.ListView1, Qt::Key_F12);
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdArticulo");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo FROM V_MA_ARTICULOS"));
    EXPECT_EQ(script.pending(), 0);
    data::LiberaInstancias();
    ado::fault::Reset();
    AbreConexion(*gConexion, QStringLiteral("PRUEBA"), false, false);
    EXPECT_TRUE(gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM MV_FALTANTES")).Eof());
}

// "Nuevo" starts the program configured for the listed table; with none
// configured the user is told the option is not there, not that the
// program's folder is no file; a configured program that is missing is
// reported as the launcher reports it.
TEST_F(ListaConsulta, NuevoArrancaElProgramaDeLaTablaOAvisaQueNoHay)
{
    const QString carpeta = InstallationSettings::Current().programFolder();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    {
        QFile exe(QDir(carpeta).filePath(QStringLiteral("editor-tablas")));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    }
    struct Caso {
        const char *programa; // the EditorTablas setting; "" = not configured
        const char *cajas;    // the boxes shown, in order, by a fragment of each
        bool arranca;
    };
    const Caso casos[] = {
        {"", "Opcion no Implementada!", false},
        {"editor-tablas", "", true},
        {"no-esta", "(53)|Opcion no Implementada!", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.programa);
        InstallationSettings::Current().setValue(startup::kGrupoPrograma, QStringLiteral("EditorTablas"),
                                                 QString::fromLatin1(c.programa));
        ui::Script script;
        const QStringList cajas = QString::fromLatin1(c.cajas).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        script.expectModal(QStringLiteral("Lib_FrmCons3"), [&](ui::ModalDialog &d) {
            Lib_FrmCons3 &f = Dialogo(d);
            for (const QString &caja : cajas)
                script.expectMsgBox(caja.startsWith(QLatin1Char('(')) ? vb::vbIgnore : vb::vbOK, caja);
            if (c.arranca)
                script.expectStartProgram(7, QStringLiteral("@ParametroAdicional=V_TA_RUBROS;"));
            f.CmdNuevo->click();
            EXPECT_EQ(script.pending(), 0);
            f.CmdCancelar->click();
        });
        gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
        gClsCons3->ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS"));
        const auto mostradas = script.msgBoxes();
        ASSERT_EQ(mostradas.size(), size_t(cajas.size()));
        if (!cajas.isEmpty()) {
            EXPECT_EQ(mostradas.back().title, QStringLiteral("Atención"));
            EXPECT_EQ(mostradas.back().icon, vb::vbCritical);
        }
    }
}

TEST_F(ListaConsulta, SentenciaRechazadaSeInformaUnaVezYLaListaQuedaVacia)
{
    ui::Script script;
    script.expectMsgBox(vb::vbIgnore);
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        f.CmdAceptar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("X");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT X FROM NO_EXISTE"));
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

// A query that reads a whole large table (a one- or two-letter search has
// nothing to narrow it): after a moment the notice shows with its Cancelar,
// which stops the statement; the list stays empty, nothing else is told, and
// the dialog goes on. A quick query shows no notice at all.
TEST_F(ListaConsulta, ConsultaLargaMuestraElAvisoYSuCancelarLaDetiene)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        EXPECT_EQ(Dialogo(d).ListView1->ListItemCount(), 3);
        EXPECT_EQ(gCartel.Ventana(), nullptr);
        Dialogo(d).CmdCancelar->click();
    });
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT IdRubro, Descripcion FROM TA_Rubros"));

    // Walking it takes several seconds.
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 30000000) "
        "SELECT X AS ID, X AS NOMBRE FROM C"));
    bool avisoVisible = false, cancelarVisible = false, otroPulsado = false;
    QPushButton otro(QStringLiteral("Otra orden"));
    otro.show();
    QObject::connect(&otro, &QPushButton::clicked, [&] { otroPulsado = true; });
    QTimer::singleShot(900, [&] {
        Lbf_CtrlDisplay *v = gCartel.Ventana();
        ASSERT_NE(v, nullptr);
        avisoVisible = v->isVisible();
        cancelarVisible = v->CmdDisplayCancelar->isVisible();
        QTest::mouseClick(&otro, Qt::LeftButton); // nothing else starts meanwhile
        QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
    });
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("ID");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA WHERE NOMBRE = 0"));
    EXPECT_TRUE(avisoVisible);
    EXPECT_TRUE(cancelarVisible);
    EXPECT_FALSE(otroPulsado);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.msgBoxes().empty());
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

// Passes every interaction on to the script and notes the hourglass: how
// many rows the list held when it went up and when it came down, and
// whether it was up while a message box was asked.
class Reloj : public ui::BackendDelante {
public:
    std::function<int()> filas = [] { return -1; };
    std::vector<std::pair<int, int>> vueltas; // rows at push, rows at pop
    std::vector<int> enCuadros;               // depth at each message box
    int profundidad = 0;

    int msgBox(const QString &p, int style, const QString &t) override
    {
        enCuadros.push_back(profundidad);
        return BackendDelante::msgBox(p, style, t);
    }
    void pushBusyCursor() override
    {
        ++profundidad;
        vueltas.push_back({filas(), -1});
        BackendDelante::pushBusyCursor();
    }
    void popBusyCursor() override
    {
        --profundidad;
        if (!vueltas.empty())
            vueltas.back().second = filas();
        BackendDelante::popBusyCursor();
    }
};

// A narrowing on a large table takes a while: the hourglass is up from the
// emptied list until the new rows are in, and down again afterwards; an
// error box is never asked under it.
TEST_F(ListaConsulta, RelojMientrasSeLeeLaListaYNuncaSobreUnCuadro)
{
    CreaConsultasDefault();
    ui::Script script;
    Reloj reloj;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&reloj](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        reloj.vueltas.clear();
        reloj.filas = [&f] { return int(f.ListView1->ListItemCount()); };
        f.CmbSearch[0]->setEditText(QStringLiteral("a"));
        Tecla(f.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_EQ(reloj.vueltas, (std::vector<std::pair<int, int>>{{0, 1}}));
        EXPECT_EQ(reloj.profundidad, 0);
        reloj.filas = [] { return -1; };
        f.CmdCancelar->click();
    });
    QString tabla = QStringLiteral("V_TA_RUBROS"), desc, codigo, extra, condicion;
    ConsultaPorTabla(tabla, desc, codigo, extra, true, condicion);
    EXPECT_EQ(reloj.profundidad, 0);

    // An error raised while the list is read goes to the error tail's
    // routine: its box comes with the arrow, and the hourglass is gone.
    ui::SetMousePointer(ui::pointer::Hourglass);
    script.expectMsgBox(vb::vbIgnore);
    EXPECT_EQ(TrataErrorTail(vb::ErrorVB(9, QStringLiteral("Fuera de rango")), QStringLiteral("FORM_LOAD")), vb::vbIgnore);
    EXPECT_EQ(reloj.enCuadros, (std::vector<int>{0}));
    EXPECT_EQ(reloj.profundidad, 0);
    EXPECT_EQ(ui::MousePointer(), ui::pointer::Default);
    script.verify();
}

TEST_F(ListaConsulta, RegistroSinColumnasSeRechazaYNoDejaValoresViejos)
{
    consultas::AgregaMascaras(gClsCons3->gRutaMascaraConsultas,
                              {{QStringLiteral("X"), QStringLiteral("V_TA_RUBROS"), QStringLiteral("||"), {}}});
    gClsCons3->ValorDevuelto = QStringLiteral("   1");
    gClsCons3->Valores = QVariantList{QStringLiteral("Lacteos")};
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->CmpsDevueltos << QStringLiteral("Descripcion");
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("Debe configurar la consulta para esta tabla"));
    gClsCons3->ConsultaSearch(QStringLiteral("V_TA_RUBROS"), &gClsCons3->CmpsDevueltos);
    EXPECT_EQ(script.msgBoxes().at(0).title, QStringLiteral("Aviso al operador"));
    EXPECT_EQ(script.msgBoxes().at(0).icon, vb::vbInformation);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
    EXPECT_FALSE(gClsCons3->Valores.has_value());
    EXPECT_EQ(gClsCons3->CampoDevuelto, QString());
    EXPECT_TRUE(gClsCons3->CmpsDevueltos.isEmpty());
}

class ListaConAjustes : public ListaConsulta {
protected:
    QString MasFixture() const override { return Ajuste(QStringLiteral("TopConsArt"), QStringLiteral("250")); }
};

TEST_F(ListaConAjustes, ElLimiteSaleDelAjusteYLaCadenaDeLaConexion)
{
    CreaConsultasDefault();
    EXPECT_EQ(gClsCons3->SentenciaDeConsulta(QStringLiteral("VT_CLIENTES")),
              QStringLiteral("SELECT TOP 250 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL"));
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) { Dialogo(d).CmdCancelar->click(); });
    gClsCons3->ConsultaSearch(QStringLiteral("V_TA_RUBROS"));
    EXPECT_EQ(gClsCons3->gConnString, gConexion->gConnString);
    EXPECT_FALSE(gClsCons3->gConnString.isEmpty());
}

TEST(ReglasLista, ReconsultaConservaBaseYCondiciones)
{
    struct Caso {
        const char *base;
        bool contiene;
        const char *texto;
        const char *sentencia;
        const char *caja;
    } casos[] = {
        {"SELECT DESCRIPCION FROM T ORDER BY DESCRIPCION ", true, "leche entera",
         "SELECT DESCRIPCION FROM T  where DESCRIPCION like '%leche%entera%' ORDER BY DESCRIPCION ", "leche entera"},
        {"SELECT DESCRIPCION FROM T ORDER BY DESCRIPCION ", false, "le*ch",
         "SELECT DESCRIPCION FROM T  where DESCRIPCION like 'le%ch%' ORDER BY DESCRIPCION ", "le%ch"},
        // A WHERE inside a subquery or a name is not the statement's own.
        {"SELECT x FROM (SELECT * FROM T WHERE a=1) q ", false, "a",
         "SELECT x FROM (SELECT * FROM T WHERE a=1) q  where DESCRIPCION like 'a%' ", "a"},
        {"SELECT WHEREABOUTS FROM T WHERE b = 'order by' GROUP BY WHEREABOUTS ", false, "O'N",
         "SELECT WHEREABOUTS FROM T WHERE b = 'order by'  and DESCRIPCION like 'O''N%' GROUP BY WHEREABOUTS ", "O'N"},
        // The statement's OR stays inside its own condition.
        {"SELECT A FROM T WHERE a = 1 OR b = 'x or y' ORDER BY A", false, "x",
         "SELECT A FROM T WHERE (a = 1 OR b = 'x or y')  and DESCRIPCION like 'x%' ORDER BY A", "x"},
        {"SELECT A FROM T WHERE (a = 1 OR b = 2) ORDER BY A", false, "x",
         "SELECT A FROM T WHERE (a = 1 OR b = 2)  and DESCRIPCION like 'x%' ORDER BY A", "x"},
        {"SELECT v_ma_articulos.DESCRIPCION FROM v_ma_articulos ", false, "x",
         "SELECT v_ma_articulos.DESCRIPCION FROM v_ma_articulos  where v_ma_articulos.DESCRIPCION like 'x%' ", "x"},
    };
    for (const Caso &c : casos) {
        lookup::Reconsulta r(QString::fromLatin1(c.base));
        QString texto = QString::fromLatin1(c.texto);
        r.Agrega(QStringLiteral("DESCRIPCION"), texto, c.contiene);
        EXPECT_EQ(r.Sentencia(), QString::fromLatin1(c.sentencia)) << c.base;
        EXPECT_EQ(texto, QString::fromLatin1(c.caja)) << c.base;
    }
    lookup::Reconsulta r(QStringLiteral("SELECT A FROM T ORDER BY A"));
    QString t1 = QStringLiteral("x"), t2 = QStringLiteral("y");
    r.Agrega(QStringLiteral("A"), t1, false);
    r.Agrega(QStringLiteral("B"), t2, false);
    EXPECT_EQ(r.Sentencia(), QStringLiteral("SELECT A FROM T  where A like 'x%'  and B like 'y%' ORDER BY A"));
    r.Reinicia(QStringLiteral("SELECT A FROM T"));
    EXPECT_EQ(r.Sentencia(), QStringLiteral("SELECT A FROM T"));

    EXPECT_EQ(lookup::NombreTablaDe(QStringLiteral("SELECT TOP 5 A FROM  VT_MA_ARTICULOS  with(nolock) ")), QString());
    EXPECT_EQ(lookup::NombreTablaDe(QStringLiteral("select a from V_TA_RUBROS ")), QStringLiteral("V_TA_RUBROS"));
}

TEST(ReglasLista, ColoresDeStockYCantidades)
{
    const QVariant n1(1), n2(2), n3(3), n4(4);
    struct {
        double pp, s;
        int nivel;
    } casos[] = {{0, 5, 1}, {10, 20, 2}, {10, 5, 3}, {10, 10, 4}, {0, 0, 4}, {0, -3, 4}, {-1, 5, 4}};
    for (const auto &c : casos)
        EXPECT_EQ(lookup::ColorStock(c.pp, c.s, n1, n2, n3, n4).toInt(), c.nivel) << c.pp << " " << c.s;
    EXPECT_FALSE(lookup::ColorStock(10, 20, n1, QVariant(QStringLiteral(" ")), n3, n4).isValid());

    // One rule reads what the other writes, whatever separator was typed.
    EXPECT_EQ(lookup::LeeCantidad(lookup::Cantidad2(2.5)), 2.5);
    EXPECT_EQ(lookup::LeeCantidad(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(lookup::LeeCantidad(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(lookup::LeeCantidad(lookup::Cantidad1(lookup::LeeCantidad(QStringLiteral("2")) + 1)), 3.0);
}

TEST(ReglasLista, ColumnasDeLaConsultaPorTabla)
{
    struct {
        const char *tabla, *tablaFinal, *desc, *codigo, *extra;
    } casos[] = {
        {"ta_comprobantes", "VT_TA_Cpte", "Descripcion", "Codigo", ""},
        {"V_TA_Bancos", "V_TA_Bancos", "DESCRIPCION", "IDBanco", ""},
        {"V_TA_Cajas", "V_TA_Cajas", "DESCRIPCION", "IDCajas", ""},
        {"V_TA_CPRA_VTA", "V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", ""},
        {"V_TA_RUBROS", "V_TA_RUBROS", "DESCRIPCION", "IDRUBRO", ""},
        {"V_TA_Rubros", "V_TA_Rubros", "DESCRIPCION", "IDRubro", ""},
        {"V_TA_Tecnicos", "V_TA_Tecnicos", "NOMBRE", "IDTecnico", ""},
        {"P_TA_Areas", "P_TA_Areas", "Descripcion", "IDAreas", ""},
        {"P_TA_Grupos", "P_TA_Grupos", "Descripcion", "IDGrupo", ""},
        {"P_TA_Funciones", "P_TA_Funciones", "DESCRIPCION", "IDFunciones", ""},
        {"TA_TipoArticulo", "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", ""},
        {"TA_CPRA_VTA", "TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", ""},
        {"v_ma_articulos", "v_ma_articulos", "DESCRIPCION", "IDarticulo", "DESCRIPCION"},
        {"MA_PROVINCIAS", "MA_PROVINCIAS", "Razon_Social", "Codigo", "Razon_Social"},
        {"ma_clientes2", "ma_clientes2", "Razon_Social", "Codigo", "Codigo_sucursal"},
        {"MA_OTRA", "MA_OTRA", "Descripcion", "Codigo", "Descripcion"},
        {"ta_codigospostales", "ta_codigospostales", "LOCALIDAD", "cp", "LOCALIDAD"},
        {"VT_CLIENTES", "VT_CLIENTES", "Razon_Social", "Codigo", ""},
        {"XX_NADA", "XX_NADA", "previa", "previo", "previo"},
    };
    for (const auto &c : casos) {
        QString t = QString::fromLatin1(c.tabla), d = QStringLiteral("previa"), k = QStringLiteral("previo"),
                e = QStringLiteral("previo");
        lookup::ReglasConsultaPorTabla(t, d, k, e);
        EXPECT_EQ(t, QString::fromLatin1(c.tablaFinal)) << c.tabla;
        EXPECT_EQ(d, QString::fromLatin1(c.desc)) << c.tabla;
        EXPECT_EQ(k, QString::fromLatin1(c.codigo)) << c.tabla;
        EXPECT_EQ(e, QString::fromLatin1(c.extra)) << c.tabla;
    }
}

TEST_F(ListaConsulta, SinArchivoDeDefinicionesLaConsultaDirectaONada)
{
    // No definition file and no direct statement: only the column names come back.
    QString tabla = QStringLiteral("V_TA_RUBROS"), desc, codigo, extra, condicion;
    ConsultaPorTabla(tabla, desc, codigo, extra, false, condicion);
    EXPECT_EQ(codigo, QStringLiteral("IDRUBRO"));

    // Directly, with the saved widths applied to the columns the line names.
    consultas::GrabaAnchos(QStringLiteral("V_TA_RUBROS"), QStringLiteral("1200|"));
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ColumnHeaderWidth(1), 1200);
        EXPECT_NE(f.ListView1->ColumnHeaderWidth(2), 1200);
        f.ListView1->setSelectedItem(f.ListView1->ListItems(f.Busqueda(0, QStringLiteral("alm"))));
        // By the code column; a column past the list's finds nothing, also
        // when a box over no column is typed into.
        EXPECT_EQ(f.Busqueda(1, QStringLiteral("3")), f.Busqueda(0, QStringLiteral("alm")));
        EXPECT_EQ(f.Busqueda(2, QStringLiteral("a")), 0);
        EXPECT_EQ(f.Busqueda(7, QString()), 0);
        f.CmdAceptar->click();
    });
    QString codigo2;
    ConsultaPorTabla(tabla, desc, codigo2, extra, true, condicion);
    EXPECT_EQ(codigo2, QStringLiteral("   3"));

    // A width past the integers (a damaged line) is bounded, not converted out of range.
    consultas::GrabaAnchos(QStringLiteral("V_TA_RUBROS"), QStringLiteral("99999999999|"));
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_GT(f.ListView1->ColumnHeaderWidth(1), 0);
        EXPECT_LE(f.ListView1->ColumnHeaderWidth(1), 100000);
        f.CmdCancelar->click();
    });
    ConsultaPorTabla(tabla, desc, codigo2, extra, true, condicion);

    // One past money's range too: no error, the widest column.
    consultas::GrabaAnchos(QStringLiteral("V_TA_RUBROS"), QStringLiteral("99999999999999999999|"));
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_GT(f.ListView1->ColumnHeaderWidth(1), 90000);
        EXPECT_LE(f.ListView1->ColumnHeaderWidth(1), 100000);
        f.CmdCancelar->click();
    });
    ConsultaPorTabla(tabla, desc, codigo2, extra, true, condicion);
    EXPECT_TRUE(script.msgBoxes().empty());
}

// A widths line whose entry is no number (an empty entry, letters) leaves
// that column and the next with the widths the list built, as a short line
// does, instead of a column of no width that vanishes from the list.
TEST_F(ListaConsulta, AnchoGuardadoQueNoEsNumeroDejaLasColumnasComoSeArmaron)
{
    const QString sql = QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS");
    auto anchos = [&] {
        std::pair<int, int> w;
        ui::Script script;
        script.expectModal(QStringLiteral("Lib_FrmCons3"), [&w](ui::ModalDialog &d) {
            Lib_FrmCons3 &f = Dialogo(d);
            w = {f.ListView1->ColumnHeaderWidth(1), f.ListView1->ColumnHeaderWidth(2)};
            f.CmdCancelar->click();
        });
        gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
        gClsCons3->ConsultaSearch(sql);
        EXPECT_TRUE(script.msgBoxes().empty());
        return w;
    };
    const auto [uno, dos] = anchos();
    ASSERT_GT(uno, 0);
    ASSERT_GT(dos, 0);
    struct Caso {
        const char *linea;
        int primera, segunda; // -1: as built
    };
    const Caso casos[] = {
        {"abc|900|", -1, -1}, {"|900|", -1, -1}, {" |900|", -1, -1}, {"1200|xyz|", 1200, -1},
        {"1200||", 1200, -1}, {"1200,5|900|", 1200, 900}, {"0|900|", 0, 900}, {"0.00|900|", 0, 900},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        consultas::GrabaAnchos(QStringLiteral("V_TA_RUBROS"), QString::fromLatin1(c.linea));
        const auto [a, b] = anchos();
        EXPECT_EQ(a, c.primera < 0 ? uno : c.primera);
        EXPECT_EQ(b, c.segunda < 0 ? dos : c.segunda);
    }
}

// Stock colours on a stock past money's range: the failing step is reported
// (FORM_LOAD) and, passed over, the row is listed uncoloured and the list
// shows, instead of a lookup that silently never opens.
TEST_F(ListaConsulta, StockFueraDeRangoSeInformaYLaFilaSeListaSinColor)
{
    gClsCons3->MuestraStock = QStringLiteral("SI");
    gClsCons3->StkNivel1 = gClsCons3->StkNivel2 = gClsCons3->StkNivel3 = gClsCons3->StkNivel4 = QStringLiteral("255");
    ui::Script script;
    script.expectMsgBox(vb::vbIgnore, QStringLiteral("(6)"));
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        ASSERT_EQ(Textos(f), (QStringList{QStringLiteral("Leche entera"), QStringLiteral("Pan")}));
        EXPECT_FALSE(f.ListView1->ListItems(1).Bold());
        EXPECT_TRUE(f.ListView1->ListItems(2).Bold()); // its stock reads: coloured
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdArticulo");
    gClsCons3->ConsultaSearch(QStringLiteral(
        "SELECT Descripcion, IdArticulo, CASE WHEN Descripcion = 'Pan' THEN 5 ELSE 1000000000000000 END AS Stock, "
        "0 AS PUNTOPEDIDO FROM VT_MA_ARTICULOS WHERE Descripcion IN ('Pan', 'Leche entera') ORDER BY Descripcion"));
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.msgBoxes().at(0).title.contains(QStringLiteral("FORM_LOAD")));
}

TEST_F(ListaConsulta, CantidadesConInsertSuprYMayusInsert)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&script](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        const int q = f.IndiceColumna(QStringLiteral("**Cantidad**")) - 1;
        ASSERT_GT(q, 0);
        ctl::ListItem fila = f.ListView1->ListItems(1);
        f.ListView1->setSelectedItem(fila);
        f.ListView1->setFocus();
        Tecla(f.ListView1, Qt::Key_Insert);
        EXPECT_EQ(lookup::LeeCantidad(fila.SubItems(q)), 3.0);
        EXPECT_TRUE(fila.Checked());
        fila.setSubItems(q, lookup::Cantidad1(1));
        Tecla(f.ListView1, Qt::Key_Delete);
        EXPECT_EQ(fila.SubItems(q), lookup::Cantidad2(0));
        EXPECT_FALSE(fila.Checked());
        script.expectInputBox(QStringLiteral("2,5"), QStringLiteral("Ingrese la Cantidad del Articulo..."));
        Tecla(f.ListView1, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(fila.SubItems(q), lookup::Cantidad2(2.5));
        EXPECT_TRUE(fila.Checked());
        script.expectInputBox(QString());
        Tecla(f.ListView1, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(fila.SubItems(q), lookup::Cantidad2(0));
        f.CmdCancelar->click();
    });
    gClsCons3->Checks = true;
    gClsCons3->UsaCantidades = true;
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro, '2' AS [**Cantidad**] FROM V_TA_RUBROS"));
}
