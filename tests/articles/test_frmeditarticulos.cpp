// The main window offscreen, end to end on a fixture database: the start-up
// road from the command line, the views created, the lists and the grid,
// the row marks, the edit form opened from the grid and a bulk action.
#include "tests/articles/VentanaDePrueba.h"

#include "tests/support/OtroPrograma.h"
#include "articles/MainWindowDatos.h"
#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "data/DialectoSql.h"
#include "grid/forms/QvDbGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/controls/ColorVB.h"
#include "platform/controls/FlexGrid.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/Dll_Display.h"
#include "platform/ui/BackendDelante.h"
#include "platform/ui/Ocupado.h"
#include "platform/controls/StatusBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <sqlite3.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

TEST(ReglasVentanaPrincipal, ClaseDePrecio)
{
    struct Caso {
        const char *mave, *venta, *clase;
    };
    for (const Caso &c : {Caso{"2", "5", "2"}, Caso{" ", "5", "5"}, Caso{"9", "3", "3"}, Caso{"0", "", "1"},
                          Caso{" ", " ", "1"}, Caso{"2.5", "x", "1"}, Caso{"8", "1", "8"}, Caso{"-1", "9", "1"},
                          Caso{"1; DROP", "4", "4"}})
        EXPECT_EQ(planilla::ClasePrecio(QString::fromLatin1(c.mave), QString::fromLatin1(c.venta)),
                  QString::fromLatin1(c.clase))
            << c.mave << " / " << c.venta;
}

TEST(ReglasVentanaPrincipal, SentenciasEItems)
{
    EXPECT_EQ(planilla::SentenciaGrilla(QString(), QStringLiteral("2")),
              QStringLiteral("SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  PRECIO2, IDLISTA, "
                             "DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA "));
    EXPECT_EQ(planilla::SentenciaGrilla(QStringLiteral("1"), QStringLiteral("1")),
              QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, "
                             "DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   1' "));
    // A code with an apostrophe stays inside its literal.
    EXPECT_TRUE(planilla::SentenciaGrilla(QStringLiteral("a'b"), QStringLiteral("1"))
                    .endsWith(QStringLiteral("WHERE IDLISTA=' a''b' ")));
    EXPECT_EQ(planilla::ItemLista(QStringLiteral(" 1 "), QStringLiteral(" Mayoristas ")),
              QStringLiteral("   1 | Mayoristas"));
    EXPECT_EQ(planilla::ItemLista(QStringLiteral("12"), QVariant()), QStringLiteral("  12 | "));
    EXPECT_EQ(planilla::CodigoDeItemLista(QStringLiteral("  12 | A|B")), QStringLiteral("12"));
    const QStringList items = planilla::ItemsAcciones();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], QStringLiteral("Acciones a Realizar"));
    EXPECT_EQ(items[2].size(), int(strlen("Asignar Destino Comanda")) + 501);
    QStringList letras;
    for (const QString &i : items)
        letras << planilla::LetraAccion(i);
    EXPECT_EQ(letras, (QStringList{QStringLiteral("Acciones a Realizar"), QStringLiteral("B"), QStringLiteral("C"),
                                   QStringLiteral("R")}));
}

// The category lookup answering with a fixed code.
class RubroFijo : public lookup::DialogoLista {
public:
    explicit RubroFijo(QString v) : v_(std::move(v)) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &) override
    {
        lookup::ResultadoLista r;
        r.ValorDevuelto = v_;
        return r;
    }

private:
    QString v_;
};

class VentanaPrincipal : public BaseVentana {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n"
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'MAVE_LISTAPR', ' 2 '), "
            "('DATOS', 'MAVE_CLASEPR', '9'), ('DATOS', 'CLASEPRECIOVENTA', '2');\n");
    }

    void SetUp() override
    {
        BaseVentana::SetUp();
        previa_ = lookup::EstableceDialogoLista({});
    }

    void TearDown() override
    {
        BaseVentana::TearDown();
        lookup::EstableceDialogoLista(previa_);
    }
    static ctl::FlexGrid &Grilla(FrmEditArticulos &w) { return *w.QvDbGrid1->MsFlexGrid; }
    static QStringList Columna(ctl::FlexGrid &g, int col)
    {
        QStringList r;
        for (int i = 1; i < g.Rows(); ++i)
            r << g.TextMatrix(i, col).trimmed();
        return r;
    }
    // Moves the current row as a click does, with Ctrl held or not.
    static void Click(FrmEditArticulos &w, int fila, short shift = 0)
    {
        short tecla = shift == 2 ? 17 : 16;
        if (shift)
            w.QvDbGrid1_MSFlexGridKeyDown(tecla, shift);
        Grilla(w).setRow(fila);
        if (shift)
            w.QvDbGrid1_MSFlexGridKeyUp(tecla, shift);
    }
    // The rows from `desde` to `hasta` taken as a range with Shift held,
    // the current row on `desde`.
    static void TomaRango(FrmEditArticulos &w, int desde, int hasta)
    {
        ctl::FlexGrid &g = Grilla(w);
        short shift = 1, tecla = 16;
        w.QvDbGrid1_MSFlexGridKeyDown(tecla, shift);
        g.setRow(desde);
        g.setRowSel(hasta);
        w.QvDbGrid1_MSFlexGridKeyUp(tecla, shift);
    }

    static std::vector<int> Marcadas(FrmEditArticulos &w)
    {
        ctl::FlexGrid &g = Grilla(w);
        std::vector<int> r;
        for (int i = 1; i < g.Rows(); ++i)
            if (w.Marcada(g, i))
                r.push_back(i);
        return r;
    }

private:
    lookup::FabricaDialogoLista previa_;
};

// Passes every interaction on to the script and notes, for each message
// box, whether the loading notice was on the screen while it was asked.
class CartelEnCadaCuadro : public ui::BackendDelante {
public:
    std::vector<bool> visible;

    int msgBox(const QString &p, int style, const QString &t) override
    {
        visible.push_back(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        return BackendDelante::msgBox(p, style, t);
    }
};

} // namespace

TEST_F(VentanaPrincipal, ArrancaCreaLasVistasYMuestraLasListasYLaGrilla)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    s.verify();
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Actualizacion de Articulos"));
    EXPECT_FALSE(w.esHotel);
    // Both scripts ran from the program folder; the views exist now.
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_TRUE(scripts[0].endsWith(QStringLiteral("program/VT_PLANILLA_PRECIOS.sql"))) << scripts[0].toStdString();
    EXPECT_TRUE(scripts[1].endsWith(QStringLiteral("program/VT_PLANILLA_PRECIOS_RESUMIDO.sql")));
    EXPECT_TRUE(gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")));
    // MAVE_ClasePr 9 is out of range: ClasePrecioVenta gives the class.
    EXPECT_EQ(w.ClasePrecio(), QStringLiteral("2"));
    EXPECT_EQ(w.LblCalsePR->text(), QStringLiteral("Precio 2"));
    EXPECT_EQ(w.ListaPorDefecto(), QStringLiteral("2"));
    ASSERT_EQ(w.CmbListas->count(), 2);
    EXPECT_EQ(w.CmbListas->itemText(0), QStringLiteral("   1 | Lista General"));
    EXPECT_EQ(w.CmbListas->itemText(1), QStringLiteral("   2 | Mayorista"));
    EXPECT_EQ(w.CmbListas->currentIndex(), -1);
    ASSERT_EQ(w.CmbAcciones->count(), 4);
    EXPECT_EQ(w.CmbAcciones->currentIndex(), 0);
    EXPECT_FALSE(w.Cargando());
    EXPECT_FALSE(w.Lblinfo->isVisible());
    // No list: the articles that are not suspended, with their own class-2 price.
    EXPECT_TRUE(w.QvDbGrid1->Sql().contains(QStringLiteral("PRECIO2, IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")));
    ctl::FlexGrid &g = Grilla(w);
    EXPECT_EQ(g.TextMatrix(0, 2).trimmed().toUpper(), QStringLiteral("IDARTICULO"));
    EXPECT_EQ(g.TextMatrix(0, 8).trimmed().toUpper(), QStringLiteral("IDLISTA"));
    EXPECT_EQ(Columna(g, 2), (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")}));

    // A second start finds the views and runs nothing.
    FrmEditArticulos::Libera();
    data::LiberaInstancias();
    scripts.clear();
    AbreVentana();
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(VentanaPrincipal, ElegirUnaListaCargaSusFilas)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    EXPECT_TRUE(w.QvDbGrid1->Sql().contains(QStringLiteral("FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ")));
    ctl::FlexGrid &g = Grilla(w);
    EXPECT_EQ(Columna(g, 2), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(Columna(g, 8), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    // The list's class-2 prices, not the articles' own.
    EXPECT_EQ(Columna(g, 7).join(QLatin1Char(' ')).remove(QLatin1Char(',')).contains(QStringLiteral("140")), true)
        << Columna(g, 7).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(w.Cargando());
    // An action right after the load takes the current row: it shows marked.
    ASSERT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{g.Row()}));
    EXPECT_EQ(Marcadas(w), w.FilasSeleccionadas(g));
    // A list without rows shows its one blank row unmarked.
    w.CargarDatos(QStringLiteral("99"));
    ASSERT_EQ(Columna(g, 2), (QStringList{QString()}));
    EXPECT_TRUE(Marcadas(w).empty());
}

// A list whose load is cancelled from the notice leaves the grid on the
// list it showed, and the combo names that list again.
TEST_F(VentanaPrincipal, CancelarLaCargaDeUnaListaDejaLaAnteriorEnElCombo)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    w.CmbListas->setCurrentIndex(0);
    w.CmbListas_Click();
    ctl::FlexGrid &g = Grilla(w);
    const QStringList antes = Columna(g, 8);
    ASSERT_FALSE(antes.isEmpty());
    ASSERT_EQ(antes.filter(QStringLiteral("1")).size(), antes.size());
    // List 2's rows wait on a recursive count of 200 million steps.
    const QString vista = QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO");
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + vista +
                                                QStringLiteral("'"));
    ASSERT_FALSE(rs.Eof());
    QString cuerpo = rs.Fields(0L).Value().toString();
    const QRegularExpressionMatch as =
        QRegularExpression(QStringLiteral("\\sAS\\s"), QRegularExpression::CaseInsensitiveOption).match(cuerpo);
    ASSERT_TRUE(as.hasMatch());
    cuerpo = cuerpo.mid(as.capturedEnd());
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW VT_PRR_RAPIDA AS ") + cuerpo);
    gConexion->gCnn.Execute(QStringLiteral("DROP VIEW ") + vista);
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW ") + vista +
                            QStringLiteral(" AS SELECT * FROM VT_PRR_RAPIDA WHERE IDLISTA <> '   2' OR (WITH C (X) AS "
                                           "(SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000000) SELECT COUNT(*) "
                                           "FROM C) > 0"));
    QElapsedTimer reloj;
    bool notaVisible = false;
    QTimer::singleShot(300, [&] {
        notaVisible = gCartel.Ventana() && gCartel.Ventana()->isVisible();
        if (gCartel.Ventana())
            QTest::mouseClick(gCartel.Ventana()->CmdDisplayCancelar, Qt::LeftButton);
    });
    reloj.start();
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_TRUE(notaVisible);
    EXPECT_TRUE(w.QvDbGrid1->CargaInterrumpida());
    EXPECT_EQ(w.CmbListas->currentIndex(), 0);
    EXPECT_EQ(Columna(g, 8), antes);
    EXPECT_TRUE(w.QvDbGrid1->Sql().contains(QStringLiteral("IDLISTA='   1'")));
    EXPECT_FALSE(w.Cargando());
    // The combo still chooses: list 2, quick again, loads.
    gConexion->gCnn.Execute(QStringLiteral("DROP VIEW ") + vista);
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW ") + vista + QStringLiteral(" AS SELECT * FROM VT_PRR_RAPIDA"));
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    EXPECT_FALSE(w.QvDbGrid1->CargaInterrumpida());
    EXPECT_EQ(w.CmbListas->currentIndex(), 1);
    EXPECT_EQ(Columna(g, 8), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
}

TEST_F(VentanaPrincipal, DobleClicAbreElEditorSobreElArticuloDeLaLista)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    Grilla(w).setRow(2);
    w.QvDbGrid1_MsFlexGridDblClick();
    ASSERT_TRUE(FrmEditArt::Existe());
    FrmEditArt &f = FrmEditArt::Instancia();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    EXPECT_EQ(f.ListaDef, QStringLiteral("2"));
    EXPECT_EQ(f.ClasePRdef, QStringLiteral("2"));
    EXPECT_TRUE(f.EsModificacion());
    const int desc = util::UtilControles::IndiceCampo(QStringLiteral("Descripcion"), f.txtFieldsArray());
    EXPECT_EQ(f.txtFields(desc)->text().trimmed(), QStringLiteral("Leche entera"));

    // Enter while the editor stands open beside the window: it comes
    // forward with the new code instead of a modal show.
    Grilla(w).setRow(1);
    short enter = 13, sinShift = 0;
    w.QvDbGrid1_MSFlexGridKeyDown(enter, sinShift);
    s.verify();
    EXPECT_TRUE(FrmEditArt::Instancia().isVisible());
    EXPECT_EQ(FrmEditArt::Instancia().txtFields(desc)->text().trimmed(), QStringLiteral("Agua mineral 500 ml"));
}

// An article whose stored picture file cannot be read: opening it tells
// so once, not once from the fill and again from the window's own call.
TEST_F(VentanaPrincipal, UnaImagenIlegibleSeAvisaUnaVezAlAbrir)
{
    QDir().mkpath(home.file(QStringLiteral("img")));
    const QString carpeta = home.file(QStringLiteral("img")) + QLatin1Char('/');
    QFile basura(carpeta + QStringLiteral("101.bmp"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("no es una imagen");
    basura.close();
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'RutaImagenes', ") +
                            data::DialectoSql::LiteralTexto(carpeta) + QStringLiteral(")"));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET RutaImagen = ") +
                            data::DialectoSql::LiteralTexto(basura.fileName()) +
                            QStringLiteral(" WHERE IdArticulo = '") + Cod(QStringLiteral("101")) + QLatin1Char('\''));
    Grilla(w).setRow(1);
    s.expectMsgBox(vb::vbOK, QStringLiteral("Invalid picture"));
    w.QvDbGrid1_MsFlexGridDblClick();
    s.verify();
    ASSERT_TRUE(FrmEditArt::Existe());
    const int desc = util::UtilControles::IndiceCampo(QStringLiteral("Descripcion"), FrmEditArt::Instancia().txtFieldsArray());
    EXPECT_EQ(FrmEditArt::Instancia().txtFields(desc)->text().trimmed(), QStringLiteral("Agua mineral 500 ml"));
}

TEST_F(VentanaPrincipal, EnterAbreElEditorModalSinListaNiClase)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    Grilla(w).setRow(3);
    QString codigo, lista, clase, descripcion;
    s.expectModal(QStringLiteral("FrmEditArt"), [&](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmEditArt &>(d);
        codigo = f.pIdArticulo;
        lista = f.ListaDef;
        clase = f.ClasePRdef;
        descripcion = f.txtFields(util::UtilControles::IndiceCampo(QStringLiteral("Descripcion"), f.txtFieldsArray()))
                          ->text();
    });
    short enter = 13, sinShift = 0;
    w.QvDbGrid1_MSFlexGridKeyDown(enter, sinShift);
    s.verify();
    EXPECT_EQ(codigo.trimmed(), QStringLiteral("104"));
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_TRUE(clase.isEmpty());
    EXPECT_EQ(descripcion.trimmed(), QStringLiteral("Queso"));
}

// A load without rows leaves the grid one blank row: Enter on it opens
// nothing (no editor, no "select an article" message).
TEST_F(VentanaPrincipal, EnterSobreLaGrillaVaciaNoAbreNada)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    w.CargarDatos(QStringLiteral("99"));
    ASSERT_EQ(Columna(Grilla(w), 2), (QStringList{QString()}));
    short enter = 13, sinShift = 0;
    w.QvDbGrid1_MSFlexGridKeyDown(enter, sinShift);
    EXPECT_TRUE(s.shown().empty());
    EXPECT_FALSE(FrmEditArt::Existe() && FrmEditArt::Instancia().isVisible());
}

TEST_F(VentanaPrincipal, MarcasConCtrlYAccionSobreLasFilasMarcadas)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    Click(w, 2);
    EXPECT_EQ(Marcadas(w), (std::vector<int>{2}));
    Click(w, 3, 2);
    Click(w, 1, 2);
    EXPECT_EQ(Marcadas(w), (std::vector<int>{1, 2, 3}));
    // Ctrl on a marked row takes its mark off.
    Click(w, 2, 2);
    EXPECT_EQ(Marcadas(w), (std::vector<int>{1, 3}));
    EXPECT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{1, 3}));

    // The category action on the two marked rows, through the combo.
    lookup::EstableceDialogoLista([] { return std::make_unique<RubroFijo>(QStringLiteral("7")); });
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    w.CmbAcciones->setCurrentIndex(3);
    w.CmbAcciones_Click();
    s.verify();
    EXPECT_EQ(w.CmbAcciones->currentIndex(), 0);
    auto rubro = [&](const char *c) {
        return Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod(QString::fromLatin1(c)) +
                    QLatin1Char('\''))
            .toString();
    };
    EXPECT_EQ(rubro("104"), QStringLiteral("   7"));
    // The unmarked row in between keeps its category.
    EXPECT_EQ(rubro("102"), QStringLiteral("   8"));
    // The page is read again as the action left it: the old marks are gone
    // and the row a next action would take is the one shown marked.
    EXPECT_EQ(Marcadas(w), w.FilasSeleccionadas(g));
    EXPECT_EQ(Marcadas(w).size(), 1u);

    // A plain move leaves only the current row marked: the range rules again.
    Click(w, 3, 2);
    Click(w, 2);
    EXPECT_EQ(Marcadas(w), (std::vector<int>{2}));
    EXPECT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{2}));

    // The grid reading its page again by itself (a save of the editor, a
    // search, a sort) shows the row an action would take as well.
    Click(w, 3, 2);
    w.QvDbGrid1->Releer();
    EXPECT_EQ(Marcadas(w).size(), 1u);
    EXPECT_EQ(Marcadas(w), w.FilasSeleccionadas(g));
}

// A bulk action while another program saves: the batch waits its turn
// under the notice with its Cancelar (the building notice gives way), the
// window alive; left to wait it is applied once the lock is freed, and
// Cancelar gives it up with no article changed. No box is asked with the
// notice still up.
TEST_F(VentanaPrincipal, UnaAccionEsperaAOtroProgramaConElAvisoYSuCancelar)
{
    FrmEditArticulos &w = AbreVentana();
    lookup::EstableceDialogoLista([] { return std::make_unique<RubroFijo>(QStringLiteral("7")); });
    auto rubro = [&] {
        return Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod(QStringLiteral("104"))
                    + QLatin1Char('\''))
            .toString();
    };
    for (const bool cancela : {true, false}) {
        SCOPED_TRACE(cancela ? "Cancelar" : "espera");
        ASSERT_EQ(rubro(), QStringLiteral("   8"));
        Click(w, 1);
        Click(w, 3, 2);
        OtroPrograma otro(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA")), cancela);
        ASSERT_TRUE(otro.abierto);
        {
            ui::Script s;
            s.expectMsgBox(vb::vbOK, cancela ? QStringLiteral("Acción cancelada mientras esperaba la base de datos.\r\n\r\nNo se modificó ningún artículo.")
                                             : QStringLiteral("Proceso Finalizado!."));
            CartelEnCadaCuadro cuadros;
            w.CmbAcciones->setCurrentIndex(3);
            w.CmbAcciones_Click();
            s.verify();
            EXPECT_EQ(cuadros.visible, std::vector<bool>{false});
        }
        const bool liberadoAlVolver = otro.liberado;
        otro.Espera();
        EXPECT_TRUE(otro.cancelarVisto);
        if (cancela) {
            EXPECT_FALSE(liberadoAlVolver);  // it did not wait for the other program
            EXPECT_EQ(rubro(), QStringLiteral("   8"));
        } else {
            EXPECT_TRUE(liberadoAlVolver);  // it waited for the other program
            EXPECT_EQ(rubro(), QStringLiteral("   7"));
        }
    }
}

// A bulk action with the window closed and a second action asked for while
// it runs: the batch is applied whole on the connection it began on, and
// the window closes (the connections with it) only after it.
TEST_F(VentanaPrincipal, UnCierreDuranteUnaAccionEsperaASuFin)
{
    FrmEditArticulos &w = AbreVentana();
    lookup::EstableceDialogoLista([] { return std::make_unique<RubroFijo>(QStringLiteral("7")); });
    Click(w, 1);
    Click(w, 3, 2);
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    // Delivered by the first event pump of the action.
    QCoreApplication::postEvent(&w, new QCloseEvent);
    QCoreApplication::postEvent(Grilla(w).viewport(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    w.CmbAcciones->setCurrentIndex(3);
    w.CmbAcciones_Click();
    s.verify();
    ASSERT_TRUE(gConexion->gOpenFlag) << "the window closed the connections inside the action";
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod(QStringLiteral("104")) +
                   QLatin1Char('\''))
                  .toString(),
              QStringLiteral("   7"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(gConexion->gOpenFlag) << "the close asked for was not carried out after the action";
}

TEST_F(VentanaPrincipal, UnaAccionQueNoCambiaNadaDejaLasMarcas)
{
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    // The operator backs out of each action: nothing changed, so the rows
    // stay marked for the action meant.
    struct Caso {
        const char *nombre;
        int item;
        std::function<void(ui::Script &)> responde;
    } casos[] = {
        {"rubro, consulta cancelada", 3, [](ui::Script &) {}},
        {"destino sin valor", 2,
         [](ui::Script &s) {
             s.expectInputBox(QString(), QStringLiteral("destino")).expectMsgBox(vb::vbNo, QStringLiteral("Debe ingresar"));
         }},
        {"quitar de la lista, todo No", 1,
         [](ui::Script &s) {
             s.expectMsgBox(vb::vbNo, QStringLiteral("quitar")).expectMsgBox(vb::vbNo, QStringLiteral("quitar"));
         }},
    };
    lookup::EstableceDialogoLista([] { return std::make_unique<RubroFijo>(QString()); });
    for (const Caso &c : casos) {
        Click(w, 1);
        Click(w, 3, 2);
        ASSERT_EQ(Marcadas(w), (std::vector<int>{1, 3})) << c.nombre;
        ui::Script s;
        c.responde(s);
        w.CmbAcciones->setCurrentIndex(c.item);
        w.CmbAcciones_Click();
        EXPECT_TRUE(s.verify().isEmpty()) << c.nombre;
        EXPECT_EQ(Marcadas(w), (std::vector<int>{1, 3})) << c.nombre;
        EXPECT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{1, 3})) << c.nombre;
    }
}

// The clerk's own hand on the grid: a click on a row, with Ctrl or Shift
// held down on the keyboard (the key goes down on the grid, then the click,
// then the key comes up), as real events.
void ClicReal(ctl::FlexGrid &g, int fila, Qt::KeyboardModifier tecla = Qt::NoModifier)
{
    // As the window system sends them: the state before the key (Qt then
    // reports the key's own modifier while it is down, none once it is up).
    const Qt::Key k = tecla == Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift;
    if (tecla != Qt::NoModifier) {
        QKeyEvent abajo(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&g, &abajo);
    }
    QTest::mouseClick(g.viewport(), Qt::LeftButton, tecla, g.cellRect(fila, 3).center());
    if (tecla != Qt::NoModifier) {
        QKeyEvent arriba(QEvent::KeyRelease, k, tecla);
        QApplication::sendEvent(&g, &arriba);
    }
}

TEST_F(VentanaPrincipal, CtrlYShiftSobreLaGrillaRealActuanSobreLoQueSeVe)
{
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    ASSERT_EQ(g.Rows(), 4);
    struct Paso {
        int fila;
        Qt::KeyboardModifier tecla;
    };
    struct Caso {
        const char *nombre;
        std::vector<Paso> pasos;
        std::vector<int> marcadas; // painted
        std::vector<int> filas;    // what an action takes
    } casos[] = {
        // A Shift range after Ctrl marks: the marks and the range.
        {"marcas y rango", {{1, Qt::NoModifier}, {2, Qt::ControlModifier}, {3, Qt::ShiftModifier}}, {1, 2}, {1, 2, 3}},
        {"rango hacia arriba", {{1, Qt::NoModifier}, {3, Qt::ControlModifier}, {2, Qt::ShiftModifier}}, {1, 3}, {1, 2, 3}},
        // Every mark taken off again: the range is the whole selection.
        {"sin marcas, rango",
         {{2, Qt::NoModifier}, {1, Qt::ControlModifier}, {2, Qt::ControlModifier}, {1, Qt::ControlModifier},
          {3, Qt::ShiftModifier}},
         {},
         {1, 2, 3}},
        // The last mark taken off and nothing selected: no row.
        {"sin marcas ni rango",
         {{2, Qt::NoModifier}, {1, Qt::ControlModifier}, {2, Qt::ControlModifier}, {1, Qt::ControlModifier}},
         {},
         {}},
        {"un clic", {{3, Qt::ControlModifier}, {2, Qt::NoModifier}}, {2}, {2}},
        // A click, then Shift upwards: the range from the clicked row down.
        {"clic y rango hacia arriba", {{3, Qt::NoModifier}, {1, Qt::ShiftModifier}}, {3}, {3, 2, 1}},
        // Ctrl after a Shift range adds to it: the range stays marked.
        {"rango y Ctrl fuera de él", {{1, Qt::NoModifier}, {2, Qt::ShiftModifier}, {3, Qt::ControlModifier}},
         {1, 2, 3}, {1, 2, 3}},
        {"rango y Ctrl dentro de él", {{1, Qt::NoModifier}, {3, Qt::ShiftModifier}, {2, Qt::ControlModifier}},
         {1, 3}, {1, 3}},
        {"rango hacia arriba y Ctrl en su origen",
         {{3, Qt::NoModifier}, {1, Qt::ShiftModifier}, {3, Qt::ControlModifier}}, {1, 2}, {1, 2}},
        // A plain click after it starts over.
        {"rango, Ctrl y clic", {{1, Qt::NoModifier}, {2, Qt::ShiftModifier}, {3, Qt::ControlModifier}, {2, Qt::NoModifier}},
         {2}, {2}},
    };
    for (const Caso &c : casos) {
        for (const Paso &p : c.pasos)
            ClicReal(g, p.fila, p.tecla);
        const int fila = g.Row(), rowSel = g.RowSel();
        EXPECT_EQ(Marcadas(w), c.marcadas) << c.nombre;
        // Reading the marks moved nothing.
        EXPECT_EQ(g.Row(), fila) << c.nombre;
        EXPECT_EQ(g.RowSel(), rowSel) << c.nombre;
        EXPECT_EQ(w.FilasSeleccionadas(g), c.filas) << c.nombre;
    }
}

// A range taken with Shift, or by dragging, from a cell of one column to a
// cell of another: the rows after the first showed marked only between the
// two columns. Every row of it is drawn marked across the row, as the first.
TEST_F(VentanaPrincipal, UnRangoSeVeMarcadoDeLadoALadoEnCadaFila)
{
    FrmEditArticulos &w = AbreVentana();
    w.show();
    QApplication::setActiveWindow(&w);
    ctl::FlexGrid &g = Grilla(w);
    ASSERT_EQ(g.Rows(), 4);
    const QColor marca = ctl::ColorFromVB(g.BackColorSel());
    // The rows drawn in the selection colour from the first column to the last.
    const auto deLadoALado = [&] {
        QApplication::processEvents();
        const QImage img = g.viewport()->grab().toImage();
        std::vector<int> filas;
        for (int r = 1; r < g.Rows(); ++r) {
            bool entera = true;
            for (int c = 1; c < g.Cols(); ++c) {
                const QRect celda = g.cellRect(r, c);
                if (celda.isEmpty() || celda.left() >= img.width())
                    continue;
                entera = entera && QColor(img.pixel(celda.left(), celda.center().y())) == marca;
            }
            if (entera)
                filas.push_back(r);
        }
        return filas;
    };
    const auto clic = [&](int fila, int col, Qt::KeyboardModifiers teclas = Qt::NoModifier) {
        if (teclas & Qt::ShiftModifier) {
            QKeyEvent abajo(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(&g, &abajo);
        }
        QTest::mouseClick(g.viewport(), Qt::LeftButton, teclas, g.cellRect(fila, col).center());
        if (teclas & Qt::ShiftModifier) {
            QKeyEvent arriba(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
            QApplication::sendEvent(&g, &arriba);
        }
    };
    clic(1, 2);
    EXPECT_EQ(deLadoALado(), (std::vector<int>{1}));
    clic(3, 4, Qt::ShiftModifier);
    EXPECT_EQ(deLadoALado(), (std::vector<int>{1, 2, 3})) << "Shift range downwards, to a column on the right";
    EXPECT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{1, 2, 3}));
    clic(3, 4);
    clic(2, 1, Qt::ShiftModifier);
    EXPECT_EQ(deLadoALado(), (std::vector<int>{2, 3})) << "Shift range upwards, to a column on the left";
    EXPECT_EQ(w.FilasSeleccionadas(g), (std::vector<int>{3, 2}));
    // Dragged with the button down from one cell to another.
    clic(1, 3);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, g.cellRect(1, 3).center());
    QMouseEvent mueve(QEvent::MouseMove, QPointF(g.cellRect(3, 5).center()), g.viewport()->mapToGlobal(QPointF(g.cellRect(3, 5).center())),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &mueve);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, g.cellRect(3, 5).center());
    EXPECT_EQ(deLadoALado(), (std::vector<int>{1, 2, 3})) << "dragged";
}

TEST_F(VentanaPrincipal, UnaAccionTrasMarcasYRangoCambiaTodasLasFilasVistas)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    // Rows 1 and 3 marked, then a range from 3 to 2.
    ClicReal(g, 1);
    ClicReal(g, 3, Qt::ControlModifier);
    ClicReal(g, 2, Qt::ShiftModifier);
    lookup::EstableceDialogoLista([] { return std::make_unique<RubroFijo>(QStringLiteral("7")); });
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    w.CmbAcciones->setCurrentIndex(3);
    w.CmbAcciones_Click();
    s.verify();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IdRubro = '   7'")), 3);

    // After Ctrl took off the only mark, nothing is selected: nothing runs, nothing is told.
    ClicReal(g, 1);
    ClicReal(g, 2, Qt::ControlModifier);
    ClicReal(g, 1, Qt::ControlModifier);
    ClicReal(g, 2, Qt::ControlModifier);
    ASSERT_TRUE(Marcadas(w).empty());
    w.CmbAcciones->setCurrentIndex(3);
    w.CmbAcciones_Click();
    s.verify();
}

TEST_F(VentanaPrincipal, UnRangoSeRecorreDesdeLaFilaActualYTerminaEnElOtroExtremo)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    TomaRango(w, 3, 1);
    // Taking the articles off the default list (2): the question lists them
    // from the current row down; No to all changes nothing.
    const QString pregunta =
        QStringLiteral("Esta seguro de quitar de la lista    2 los siguients articulos\r\n104,102,101");
    s.expectMsgBox(vb::vbYes, pregunta).expectMsgBox(vb::vbNo, pregunta).expectMsgBox(vb::vbYes, pregunta);
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    w.RealizaAccion(g, nullptr, QStringLiteral("B"));
    s.verify();
    EXPECT_EQ(g.Row(), 1);
    // 101 left list 2; 102 kept its row; 104 had none there.
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDLISTA = '   2'")), 1);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDLISTA = '   1'")), 1);
}

// A walk that changes nothing leaves the grid as it was read: painted as
// the last plain move left it, the row it ended on marked alone.
TEST_F(VentanaPrincipal, UnRangoRecorridoSinCambiosQuedaMarcadoEnLaFilaDondeTermina)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ctl::FlexGrid &g = Grilla(w);
    TomaRango(w, 1, 3);
    ASSERT_EQ(Marcadas(w), (std::vector<int>{1}));
    const QString pregunta =
        QStringLiteral("Esta seguro de quitar de la lista    2 los siguients articulos\r\n101,102,104");
    s.expectMsgBox(vb::vbNo, pregunta).expectMsgBox(vb::vbNo, pregunta).expectMsgBox(vb::vbNo, pregunta);
    w.RealizaAccion(g, nullptr, QStringLiteral("B"));
    s.verify();
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(Marcadas(w), (std::vector<int>{3}));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDLISTA = '   2'")), 2);
}

TEST_F(VentanaPrincipal, EnModoHotelElBotonAvisaQueElEditorDeHotelNoEstaDisponible)
{
    startup::EstableceLineaDeComandos(LineaDeComandos(QStringLiteral("HOTEL")));
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    EXPECT_TRUE(w.esHotel);
    s.expectMsgBox(vb::vbOK, QStringLiteral("hotel"));
    w.CmdArticulos_Click();
    s.verify();
    EXPECT_FALSE(FrmEditArt::Existe());
}

TEST_F(VentanaPrincipal, CerrarLaVentanaCierraLasConexiones)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ASSERT_TRUE(gConexion->gCnn.State() != 0);
    w.close();
    EXPECT_EQ(gConexion->gCnn.State(), 0);
    EXPECT_FALSE(gConexion->gOpenFlag);
}

// A list whose view is gone: the failure is told once, the grid shows no
// rows of the list it showed before under the new list's name, and the
// window goes on: another list loads, and Actualizar loads the chosen list
// once its view is back.
TEST_F(VentanaPrincipal, UnaListaQueNoCargaAvisaUnaVezYNoMuestraOtraLista)
{
    FrmEditArticulos *v = nullptr;
    {
        ui::Script s;
        v = &AbreVentana();
        v->CmbListas->setCurrentIndex(0);
        v->CmbListas_Click();
    }
    FrmEditArticulos &w = *v;
    ctl::FlexGrid &g = Grilla(w);
    const QStringList lista1 = Columna(g, 8);
    ASSERT_FALSE(lista1.isEmpty());
    ASSERT_EQ(lista1.filter(QStringLiteral("1")).size(), lista1.size());
    const QString vista = QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO");
    QString crea;
    {
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") +
                                                    vista + QStringLiteral("'"));
        ASSERT_FALSE(rs.Eof());
        crea = rs.Fields(0L).Value().toString();
    }
    // The operator's answers to the report: each is the last box.
    for (const std::vector<int> &respuestas :
         {std::vector<int>{vb::vbAbort}, std::vector<int>{vb::vbIgnore}, std::vector<int>{vb::vbRetry, vb::vbAbort}}) {
        SCOPED_TRACE(respuestas.size() == 1 ? respuestas[0] : -respuestas[0]);
        gConexion->gCnn.Execute(QStringLiteral("DROP VIEW ") + vista);
        {
            ui::Script s;
            for (int r : respuestas)
                s.expectMsgBox(r, QStringLiteral("Invalid object name '") + vista + QLatin1Char('\''));
            CartelEnCadaCuadro cuadros;
            w.CmbListas->setCurrentIndex(1);
            w.CmbListas_Click();
            // No report is asked with the loading notice still up.
            EXPECT_EQ(cuadros.visible, std::vector<bool>(respuestas.size(), false));
        }
        EXPECT_TRUE(w.QvDbGrid1->CargaFallida());
        EXPECT_FALSE(w.QvDbGrid1->CargaInterrumpida());
        QString datos;
        for (int i = 1; i < g.Rows(); ++i)
            for (int c = 1; c < g.Cols(); ++c)
                datos += g.TextMatrix(i, c).trimmed();
        EXPECT_EQ(datos, QString()) << datos.toStdString();
        EXPECT_EQ(w.QvDbGrid1->TotalRegistros(), 0);
        EXPECT_EQ(w.CmbListas->currentIndex(), 1);
        EXPECT_TRUE(w.QvDbGrid1->Sql().contains(QStringLiteral("IDLISTA='   2'")));
        EXPECT_FALSE(w.Cargando());
        EXPECT_TRUE(w.QvDbGrid1->isEnabled());
        EXPECT_TRUE(w.QvDbGrid1->BtnActualizar->isEnabled());
        {
            // The view back, Actualizar reads the chosen list.
            ui::Script s;
            gConexion->gCnn.Execute(crea);
            w.QvDbGrid1->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
            EXPECT_FALSE(w.QvDbGrid1->CargaFallida());
            EXPECT_EQ(Columna(g, 8), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
            // And the combo still chooses.
            w.CmbListas->setCurrentIndex(0);
            w.CmbListas_Click();
            EXPECT_EQ(Columna(g, 8), lista1);
        }
    }
}

// While a list loads (a slow search at a million articles): the list box,
// the actions and the edit command look disabled and a click on them is
// refused with the beep and a busy status bar; "Salir" is a close, carried
// out once the load has ended, not a click lost.
TEST_F(VentanaPrincipal, DuranteUnaCargaSalirCierraAlTerminarYLoDemasSeVeDeshabilitado)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    const QString vista = QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO");
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '") + vista +
                                                QStringLiteral("'"));
    ASSERT_FALSE(rs.Eof());
    QString cuerpo = rs.Fields(0L).Value().toString();
    const QRegularExpressionMatch as =
        QRegularExpression(QStringLiteral("\\sAS\\s"), QRegularExpression::CaseInsensitiveOption).match(cuerpo);
    ASSERT_TRUE(as.hasMatch());
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW VT_PRR_RAPIDA AS ") + cuerpo.mid(as.capturedEnd()));
    gConexion->gCnn.Execute(QStringLiteral("DROP VIEW ") + vista);
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW ") + vista +
                            QStringLiteral(" AS SELECT * FROM VT_PRR_RAPIDA WHERE IDLISTA <> '   2' OR (WITH C (X) AS "
                                           "(SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000000) SELECT COUNT(*) "
                                           "FROM C) > 0"));
    bool visto = false, listasHabilitada = true, accionesHabilitada = true, salirHabilitado = false;
    bool abierta = false;
    QString estado;
    int rechazos = 0;
    QTimer::singleShot(600, [&] {
        visto = true;
        listasHabilitada = w.CmbListas->isEnabled();
        accionesHabilitada = w.CmbAcciones->isEnabled();
        salirHabilitado = w.CmdSalir->isEnabled();
        const int antes = ui::Rechazos();
        QTest::mouseClick(w.QvDbGrid1->MsFlexGrid->viewport(), Qt::LeftButton);
        rechazos = ui::Rechazos() - antes;
        estado = w.sbStatusBar->Panels(QStringLiteral("MENSAJE")).Text();
        QTest::mouseClick(w.CmdSalir, Qt::LeftButton);
        abierta = w.isVisible();
        if (gCartel.Ventana())
            QTest::mouseClick(gCartel.Ventana()->CmdDisplayCancelar, Qt::LeftButton);
    });
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    ASSERT_TRUE(visto);
    EXPECT_FALSE(listasHabilitada);
    EXPECT_FALSE(accionesHabilitada);
    EXPECT_TRUE(salirHabilitado);
    EXPECT_GE(rechazos, 1);
    EXPECT_EQ(estado, ui::MensajeOcupado());
    EXPECT_TRUE(abierta) << "closed inside the load";
    ASSERT_TRUE(gConexion->gOpenFlag);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gConexion->gOpenFlag; }, 3000)) << "Salir was lost";
    EXPECT_TRUE(w.CmbListas->isEnabled());
    EXPECT_TRUE(w.CmbAcciones->isEnabled());
    EXPECT_NE(w.sbStatusBar->Panels(QStringLiteral("MENSAJE")).Text(), ui::MensajeOcupado());
}
