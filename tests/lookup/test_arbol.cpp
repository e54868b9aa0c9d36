// The tree lookup dialog driven through the lookup service on the fixture
// database: the families tree (levels, a hidden parent, a code listed
// twice), searching, choosing with the existence check, check boxes, the F5
// narrowing and cancelling; and the tree's window-free rules.
#include "BaseConsultas.h"
#include "tests/lookup/CancelaAviso.h"

#include "data/DB_Dll.h"
#include "lookup/ArbolConsulta.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/vb/Constants.h"
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

Lib_FrmCons3Tree &Dialogo(ui::ModalDialog &d)
{
    return dynamic_cast<Lib_FrmCons3Tree &>(d);
}

// Each node as "parent code > text", in the order added.
QStringList Forma(Lib_FrmCons3Tree &f)
{
    QStringList out;
    for (int i = 1; i <= f.TreeV->NodeCount(); ++i) {
        const ctl::Node n = f.TreeV->Nodes(i);
        const ctl::Node p = n.Parent();
        out << (p.IsNothing() ? QStringLiteral("-") : lookup::CodigoDeClave(p.Key())) + QStringLiteral(" > ") + n.Text();
    }
    return out;
}

// The view itself, walked from its top: one line per node, indented by
// depth, with its key, text, position in the order added, whether it is
// expanded and its check box ("-" none, "0" clear, "1" checked).
void Recorre(const QTreeWidgetItem *it, int nivel, QStringList &out)
{
    const QVariant casilla = it->data(0, Qt::CheckStateRole);
    out << QString(nivel, QLatin1Char(' ')) + it->data(0, Qt::UserRole + 1).toString() + QLatin1Char('|') + it->text(0) +
               QLatin1Char('|') + QString::number(it->data(0, Qt::UserRole + 2).toInt()) +
               (it->isExpanded() ? QStringLiteral("|+") : QString()) + QLatin1Char('|') +
               (!(it->flags() & Qt::ItemIsUserCheckable) ? QStringLiteral("-")
                                                         : QString::number(casilla.toInt() == Qt::Checked ? 1 : 0));
    for (int i = 0; i < it->childCount(); ++i)
        Recorre(it->child(i), nivel + 1, out);
}

QStringList Vista(Lib_FrmCons3Tree &f)
{
    QStringList out;
    for (int i = 0; i < f.TreeV->topLevelItemCount(); ++i)
        Recorre(f.TreeV->topLevelItem(i), 0, out);
    // The positions the dialog reaches nodes by are the view's own.
    for (int i = 1; i <= f.TreeV->NodeCount(); ++i)
        if (f.TreeV->Nodes(i).Index() != i || !(f.TreeV->Nodes(f.TreeV->Nodes(i).Key()) == f.TreeV->Nodes(i)))
            out << QStringLiteral("indice %1 fuera de lugar").arg(i);
    return out;
}

ctl::Node NodoDe(Lib_FrmCons3Tree &f, const QString &codigo)
{
    return f.TreeV->Nodes(lookup::kClaveRaiz + codigo);
}

void Marca(Lib_FrmCons3Tree &f, const QString &codigo, bool on)
{
    // As the user does: the check box changes and the tree reports it.
    f.TreeV->setSelectedItem(codigo.isEmpty() ? f.TreeV->Nodes(1) : NodoDe(f, codigo));
    f.TreeV->currentItem()->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

const QString kFamilias = QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA");
const QString kCentros = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO ORDER BY CODIGO");

} // namespace

class ArbolConsulta : public BaseConsultas {
protected:
    QString MasFixture() const override
    {
        return QStringLiteral(
            "INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Bebidas'), ('0101', 'Gaseosas'), "
            "('010101', 'Colas'), ('0102', 'Aguas'), ('02', 'Comidas'), ('0201', 'Pastas'), ('03', 'Limpieza'), "
            "('0301', 'Detergentes');\n"
            // What a user who is no administrator sees: family 03 hidden
            // (its child 0301 is not), 0102 listed twice.
            "DROP VIEW SS_V_TA_FAMILIAS;\n"
            "CREATE VIEW SS_V_TA_FAMILIAS AS SELECT * FROM V_TA_FAMILIAS WHERE IdFamilia <> '03' "
            "UNION ALL SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS WHERE IdFamilia = '0102';\n"
            // Cost centres eight levels deep, and one code that is also an account.
            "INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('1', 'Empresa'), ('12', 'Planta'), ('123', 'Sector'), "
            "('1234', 'Linea'), ('12345', 'Celda'), ('123456', 'Puesto'), ('1234567', 'Turno'), ('12345678', 'Equipo'), "
            "('2', 'D''Angelo'), ('21', 'Deposito'), ('VISIBLE', 'Centro del grupo');\n");
    }
    void SetUp() override
    {
        BaseConsultas::SetUp();
        anterior_ = lookup::EstableceDialogoArbol({});
        lookup::InstalaDialogoArbol();
    }
    void TearDown() override
    {
        guion_.reset(); // its end checks that every expected box was shown
        lookup::EstableceDialogoArbol(anterior_);
        BaseConsultas::TearDown();
    }
    // A tree lookup through the service, the dialog played by act.
    void Consulta(const QString &sql, const QString &campo, bool checks, std::function<void(Lib_FrmCons3Tree &)> act)
    {
        script_.expectModal(QStringLiteral("Lib_FrmCons3Tree"), [act](ui::ModalDialog &d) {
            Lib_FrmCons3Tree &f = Dialogo(d);
            f.show();
            f.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
            act(f);
        });
        gClsCons3->CampoDevuelto = campo;
        gClsCons3->Checks = checks;
        gClsCons3->ConsultaSearch(sql, nullptr, QString(), nullptr, nullptr, QString(), true);
    }
    lookup::FabricaDialogoArbol anterior_;
    std::unique_ptr<ui::Script> guion_ = std::make_unique<ui::Script>();
    ui::Script &script_ = *guion_;
};

TEST_F(ArbolConsulta, FamiliasEnNivelesBuscarYElegirConSuComprobacion)
{
    Consulta(kFamilias, QStringLiteral("IDFAMILIA"), false, [](Lib_FrmCons3Tree &f) {
        EXPECT_EQ(Forma(f), (QStringList{QStringLiteral("- > Consulta..."), QStringLiteral(" > 01 - Bebidas"),
                                         QStringLiteral("01 > 0101 - Gaseosas"), QStringLiteral("0101 > 010101 - Colas"),
                                         QStringLiteral("01 > 0102 - Aguas"), QStringLiteral(" > 02 - Comidas"),
                                         QStringLiteral("02 > 0201 - Pastas"), QStringLiteral(" > 03 - Limpieza"),
                                         QStringLiteral("03 > 0301 - Detergentes")}));
        EXPECT_TRUE(f.TreeV->Nodes(1).Expanded());
        EXPECT_TRUE(lookup::EsConsultaFamilias(f.Sql));
        EXPECT_TRUE(f.Sql.contains(QStringLiteral("TOP 100 PERCENT")));
        // The search: code or description, the root's text searched first.
        QLineEdit *caja = f.CmbSearch[0]->lineEdit();
        caja->setFocus();
        struct {
            const char *texto, *nodo;
        } casos[] = {{"beb", "01 - Bebidas"}, {"02", "02 - Comidas"}, {"co", "Consulta..."}, {"gas", "0101 - Gaseosas"},
                     {"zz", "0101 - Gaseosas"}, {"", "Consulta..."}, {"col", "010101 - Colas"}};
        for (const auto &c : casos) {
            f.CmbSearch[0]->setEditText(QString::fromLatin1(c.texto));
            EXPECT_EQ(f.TreeV->SelectedItem().Text(), QString::fromLatin1(c.nodo)) << c.texto;
        }
        // Down goes to the tree; Enter there accepts the selected node.
        QTest::keyClick(caja, Qt::Key_Down);
        EXPECT_TRUE(f.TreeV->hasFocus());
        QTest::keyClick(f.TreeV, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("010101"));
    EXPECT_EQ(gClsCons3->CampoDevuelto, QString());
}

// The automatic tree of a result whose rows come in no code order, with
// codes equal but for letter case, a repeated one and an empty one: the
// view holds every node where it belongs, in the order read, reached by
// key and by position, with and without check boxes.
TEST_F(ArbolConsulta, ArbolAutomaticoNodoPorNodo)
{
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE TABLE T_ARBOL (ORDEN INT, CODIGO VARCHAR(20), DESCRIPCION VARCHAR(40))"));
    gConexion->gCnn.Execute(QStringLiteral(
        "INSERT INTO T_ARBOL (ORDEN, CODIGO, DESCRIPCION) VALUES (1, '2', 'Dos'), (2, '1', 'Uno'), (3, '10', 'Diez'), "
        "(4, '1a', 'Uno a'), (5, '1A', 'Uno A'), (6, '101', NULL), (7, '20', 'Veinte'), (8, '10', 'Otra vez'), "
        "(9, '', 'Sin codigo'), (10, '1010', 'Mil diez'), (11, '3', 'Tres'), (12, '11', 'Once')"));
    const QString sql = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM T_ARBOL ORDER BY ORDEN");
    for (const bool casillas : {false, true}) {
        SCOPED_TRACE(casillas);
        const QString c = casillas ? QStringLiteral("0") : QStringLiteral("-");
        script_.expectMsgBox(vb::vbOK, QStringLiteral("repetidos (se muestra solo el primero): 10"));
        Consulta(sql, QStringLiteral("CODIGO"), casillas, [&](Lib_FrmCons3Tree &f) {
            EXPECT_EQ(Vista(f), (QStringList{
                                    QStringLiteral("A|Consulta...|1|+|") + c,
                                    QStringLiteral(" A2|2 - Dos|2|") + c,
                                    QStringLiteral("  A20|20 - Veinte|8|") + c,
                                    QStringLiteral(" A1|1 - Uno|3|") + c,
                                    QStringLiteral("  A10|10 - Diez|4|") + c,
                                    QStringLiteral("   A101|101 - |7|") + c,
                                    QStringLiteral("    A1010|1010 - Mil diez|9|") + c,
                                    QStringLiteral("  A1a|1a - Uno a|5|") + c,
                                    QStringLiteral("   A1A|1A - Uno A|6|") + c,
                                    QStringLiteral("  A11|11 - Once|11|") + c,
                                    QStringLiteral(" A3|3 - Tres|10|") + c,
                                }));
            f.CmbSearch[0]->setEditText(QStringLiteral("mil"));
            EXPECT_EQ(f.TreeV->SelectedItem().Key(), QStringLiteral("A1010"));
            if (casillas)
                Marca(f, QStringLiteral("1"), true);
            f.CmdAceptar->click();
        });
        if (casillas) {
            ASSERT_TRUE(gClsCons3->Valores.has_value());
            EXPECT_EQ(*gClsCons3->Valores, (QVariantList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("1a"),
                                                         QStringLiteral("1A"), QStringLiteral("101"),
                                                         QStringLiteral("1010"), QStringLiteral("11")}));
        }
    }
}

TEST_F(ArbolConsulta, UnPadreOcultoYUnCodigoRepetidoSeAvisanUnaVez)
{
    // A user who is no administrator reads the families through the security view.
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    ASSERT_FALSE(gConexion->gEsAdmin);
    script_.expectMsgBox(vb::vbOK, QStringLiteral("0301"));
    Consulta(kFamilias, QStringLiteral("IDFAMILIA"), false, [](Lib_FrmCons3Tree &f) {
        // 0301 hangs under the root, 0102 shows once, every other family where it belongs.
        EXPECT_EQ(Forma(f), (QStringList{QStringLiteral("- > Consulta..."), QStringLiteral(" > 01 - Bebidas"),
                                         QStringLiteral("01 > 0101 - Gaseosas"), QStringLiteral("0101 > 010101 - Colas"),
                                         QStringLiteral("01 > 0102 - Aguas"), QStringLiteral(" > 02 - Comidas"),
                                         QStringLiteral("02 > 0201 - Pastas"), QStringLiteral(" > 0301 - Detergentes")}));
        f.TreeV->setSelectedItem(NodoDe(f, QStringLiteral("0301")));
        f.CmdAceptar->click();
    });
    const std::vector<ui::Script::Shown> cajas = script_.msgBoxes();
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_TRUE(cajas[0].prompt.contains(QStringLiteral("repetidos"))) << cajas[0].prompt.toStdString();
    EXPECT_TRUE(cajas[0].prompt.contains(QStringLiteral("0102"))) << cajas[0].prompt.toStdString();
    EXPECT_EQ(cajas[0].title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(cajas[0].icon, vb::vbExclamation);
    // The existence check reads every family, whatever the user's view shows.
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("0301"));
}

TEST_F(ArbolConsulta, SinNodoLaRaizOUnCodigoQueYaNoExisteNoSonEleccion)
{
    struct Caso {
        const char *nombre;
        std::function<void(Lib_FrmCons3Tree &)> elige;
    } casos[] = {
        {"sin nodo", [](Lib_FrmCons3Tree &f) { f.TreeV->setSelectedItem(ctl::Node()); }},
        {"raiz", [](Lib_FrmCons3Tree &f) { f.TreeV->setSelectedItem(f.TreeV->Nodes(1)); }},
        {"borrado",
         [](Lib_FrmCons3Tree &f) {
             f.TreeV->setSelectedItem(NodoDe(f, QStringLiteral("0201")));
             gConexion->EjecutaConsultaSQL(QStringLiteral("DELETE FROM TA_FAMILIAS WHERE IdFamilia = '0201'"));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Consulta(kFamilias, QStringLiteral("IDFAMILIA"), false, [&](Lib_FrmCons3Tree &f) {
            c.elige(f);
            f.CmdAceptar->click();
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
        EXPECT_FALSE(gClsCons3->Valores.has_value());
    }
}

TEST_F(ArbolConsulta, CodigoDeCentroODeCuentaYOtraColumna)
{
    // In both tables the centre's row wins; a column the dialog does not serve returns nothing.
    gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('21', 'Cuenta 21')"));
    struct Caso {
        const char *campo, *codigo, *valor;
    } casos[] = {{"CODIGO", "VISIBLE", "VISIBLE"}, {"codigo", "21", "21"}, {"IdRubro", "21", ""}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        Consulta(kCentros, QString::fromLatin1(c.campo), false, [&](Lib_FrmCons3Tree &f) {
            f.TreeV->setSelectedItem(NodoDe(f, QString::fromLatin1(c.codigo)));
            f.CmdAceptar->click();
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString::fromLatin1(c.valor));
    }
    // A code only in the accounts: the account's row.
    gConexion->EjecutaConsultaSQL(QStringLiteral("DELETE FROM TA_CCOSTO WHERE CODIGO = 'VISIBLE'"));
    Consulta(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM MA_CUENTAS ORDER BY CODIGO"), QStringLiteral("CODIGO"), false,
             [](Lib_FrmCons3Tree &f) {
                 f.TreeV->setSelectedItem(NodoDe(f, QStringLiteral("OCULTA")));
                 f.CmdAceptar->click();
             });
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("OCULTA"));
}

TEST_F(ArbolConsulta, LaMarcaDeUnNodoLlegaATodosSusDescendientes)
{
    Consulta(kCentros, QStringLiteral("CODIGO"), true, [](Lib_FrmCons3Tree &f) {
        EXPECT_TRUE(f.TreeV->CheckBoxes());
        // Eight levels below the root.
        EXPECT_EQ(NodoDe(f, QStringLiteral("12345678")).Parent().Key(), QStringLiteral("A1234567"));
        Marca(f, QStringLiteral("1"), true);
        for (const char *c : {"1", "12", "123", "1234", "12345", "123456", "1234567", "12345678"})
            EXPECT_TRUE(NodoDe(f, QString::fromLatin1(c)).Checked()) << c;
        EXPECT_FALSE(NodoDe(f, QStringLiteral("2")).Checked());
        EXPECT_FALSE(f.TreeV->Nodes(1).Checked());
        // Unchecking a middle node clears its descendants, not its parent.
        Marca(f, QStringLiteral("1234"), false);
        for (const char *c : {"1234", "12345", "123456", "1234567", "12345678"})
            EXPECT_FALSE(NodoDe(f, QString::fromLatin1(c)).Checked()) << c;
        EXPECT_TRUE(NodoDe(f, QStringLiteral("123")).Checked());
        Marca(f, QStringLiteral("21"), true);
        EXPECT_FALSE(NodoDe(f, QStringLiteral("2")).Checked());
        f.CmdAceptar->click();
    });
    ASSERT_TRUE(gClsCons3->Valores.has_value());
    EXPECT_EQ(*gClsCons3->Valores, (QVariantList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"),
                                                 QStringLiteral("21")}));
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

TEST_F(ArbolConsulta, FamiliasMarcadasDesdeLaRaiz)
{
    Consulta(kFamilias, QStringLiteral("IDFAMILIA"), true, [](Lib_FrmCons3Tree &f) {
        Marca(f, QString(), true);
        f.CmdAceptar->click();
    });
    ASSERT_TRUE(gClsCons3->Valores.has_value());
    EXPECT_EQ(*gClsCons3->Valores, (QVariantList{QString(), QStringLiteral("01"), QStringLiteral("0101"),
                                                 QStringLiteral("010101"), QStringLiteral("0102"), QStringLiteral("02"),
                                                 QStringLiteral("0201"), QStringLiteral("03"), QStringLiteral("0301")}));
}

TEST_F(ArbolConsulta, F5AngostaLaSentenciaConElTextoComoLiteral)
{
    Consulta(kCentros, QStringLiteral("CODIGO"), false, [](Lib_FrmCons3Tree &f) {
        QLineEdit *caja = f.CmbSearch[0]->lineEdit();
        caja->setFocus();
        f.CmbSearch[0]->setEditText(QStringLiteral("D'A"));
        QTest::keyClick(caja, Qt::Key_F5);
        EXPECT_EQ(f.Sql, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like '%D''A%' ORDER BY CODIGO"));
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QString());
        EXPECT_EQ(Forma(f), (QStringList{QStringLiteral("- > Consulta..."), QStringLiteral(" > 2 - D'Angelo")}));
        // A second narrowing adds its condition; "%" keeps its meaning.
        f.CmbSearch[0]->setEditText(QStringLiteral("z%"));
        QTest::keyClick(caja, Qt::Key_F5);
        EXPECT_TRUE(f.Sql.contains(QStringLiteral("'%D''A%'  and Descripcion like '%z%%' ORDER BY CODIGO"))) << f.Sql.toStdString();
        EXPECT_EQ(f.TreeV->NodeCount(), 1);
        f.CmdCancelar->click();
    });
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
    EXPECT_FALSE(gClsCons3->Valores.has_value());
}

// A letter without a key code of its own is typed, not dropped.
TEST_F(ArbolConsulta, LetrasSinCodigoDeTeclaSeEscribenEnLaBusqueda)
{
    Consulta(kCentros, QStringLiteral("CODIGO"), false, [](Lib_FrmCons3Tree &f) {
        QLineEdit *caja = f.CmbSearch[0]->lineEdit();
        caja->setFocus();
        QTest::keyClicks(caja, QStringLiteral("a"));
        QKeyEvent ene(QEvent::KeyPress, Qt::Key_Ntilde, Qt::NoModifier, QStringLiteral("ñ"));
        QCoreApplication::sendEvent(caja, &ene);
        QTest::keyClicks(caja, QStringLiteral("%_"));
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QStringLiteral("añ%_"));
        f.CmdCancelar->click();
    });
}

TEST_F(ArbolConsulta, F5YNuevaBusquedaEnFamiliasVuelvenATodas)
{
    Consulta(kFamilias, QStringLiteral("IDFAMILIA"), false, [](Lib_FrmCons3Tree &f) {
        f.CmbSearch[0]->lineEdit()->setFocus();
        f.CmbSearch[0]->setEditText(QStringLiteral("agu"));
        QTest::keyClick(f.CmbSearch[0]->lineEdit(), Qt::Key_F5);
        EXPECT_EQ(f.CmbSearch[0]->currentText(), QString());
        EXPECT_EQ(f.TreeV->NodeCount(), 9);
        EXPECT_TRUE(f.Sql.contains(QStringLiteral(" AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia"))) << f.Sql.toStdString();
        gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('04', 'Nueva')"));
        f.CmdNueva->click();
        EXPECT_EQ(f.TreeV->NodeCount(), 10);
        QTest::keyClick(f.TreeV, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

// ---------------------------------------------------------------- rules

TEST(ReglasArbol, ArbolAutomaticoPorPrefijo)
{
    struct Caso {
        const char *nombre;
        std::vector<const char *> codigos;
        QStringList padres; // one per node added
        int repetidos, sinCodigo;
    } casos[] = {
        {"niveles", {"1", "10", "101", "2", "20"}, {"A", "A1", "A10", "A", "A2"}, 0, 0},
        {"sin distinguir mayusculas", {"ab", "ABC"}, {"A", "Aab"}, 0, 0},
        {"prefijo despues", {"101", "10"}, {"A", "A"}, 0, 0},
        {"vacio, nulo y repetido", {"", nullptr, "  ", "7", "7"}, {"A"}, 1, 3},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<lookup::FilaArbol> filas;
        for (const char *k : c.codigos)
            filas.push_back({k ? QVariant(QString::fromLatin1(k)) : QVariant(), QStringLiteral("d"), QVariant()});
        const lookup::ArbolArmado a = lookup::ArmaArbol(filas, false);
        QStringList padres;
        for (const lookup::NodoArbol &n : a.nodos)
            padres << n.padre;
        EXPECT_EQ(padres, c.padres);
        EXPECT_EQ(a.repetidos.size(), c.repetidos);
        EXPECT_EQ(a.sinCodigo, c.sinCodigo);
        EXPECT_TRUE(a.huerfanos.isEmpty());
    }
    // A missing description leaves the text ending in " - ".
    const lookup::ArbolArmado a = lookup::ArmaArbol({{QStringLiteral("5"), QVariant(), QVariant()}}, false);
    EXPECT_EQ(a.nodos.at(0).texto, QStringLiteral("5 - "));
}

// Thousands of orphans name a few of them and count the rest: a box listing
// them all would be taller than any screen, its button out of reach.
TEST(ReglasArbol, AvisoDeMuchosCodigosLosCuenta)
{
    lookup::ArbolArmado a;
    for (int i = 0; i < 5000; ++i)
        a.huerfanos << QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0'));
    a.repetidos << QStringLiteral("07");
    const QString aviso = lookup::AvisoArbol(a);
    EXPECT_TRUE(aviso.contains(QStringLiteral("F0000, F0001"))) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QStringLiteral("F4999")));
    EXPECT_TRUE(aviso.contains(QStringLiteral("y 4980 mas"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("repetidos (se muestra solo el primero): 07")));
    EXPECT_LT(aviso.size(), 600);
}

// A tree of a large table: after a moment the notice shows with its
// Cancelar, which stops the read; the root stays alone, nothing is told,
// and the dialog goes on.
TEST_F(ArbolConsulta, LecturaLargaMuestraElAvisoYSuCancelarLaDetiene)
{
    // Walking it takes several seconds.
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 30000000) "
        "SELECT X AS ID, X AS NOMBRE FROM C"));
    qint64 mostrado = -1;
    CancelaAviso cancela(900);
    Consulta(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA WHERE NOMBRE = 0"), QStringLiteral("ID"), false,
             [&](Lib_FrmCons3Tree &f) {
                 mostrado = cancela.Reloj().elapsed();
                 EXPECT_EQ(Forma(f), QStringList{QStringLiteral("- > Consulta...")});
                 EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
                 f.CmdCancelar->click();
             });
    EXPECT_TRUE(cancela.avisoVisible);
    ASSERT_GE(cancela.pulsadoEn, 0);
    EXPECT_LT(mostrado - cancela.pulsadoEn, 2000); // the cancel answered at once
    EXPECT_TRUE(script_.msgBoxes().empty());
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

// The rows read at once, the nodes long to make: codes of every length
// where none begins another, so each one is tried against every shorter
// key. The notice shows during the making with its Cancelar, which stops
// it: the root stays alone, nothing is told.
TEST_F(ArbolConsulta, ArmadoLargoMuestraElAvisoYSuCancelarLoDetiene)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE T_LARGOS (CODIGO VARCHAR(4000), DESCRIPCION VARCHAR(10))"));
    constexpr int kFilas = 3000;
    for (int desde = 1; desde <= kFilas; desde += 100) {
        QStringList filas;
        for (int k = desde; k < desde + 100; ++k)
            filas << QStringLiteral("('%1B', 'x')").arg(QString(k - 1, QLatin1Char('A')));
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO T_LARGOS (CODIGO, DESCRIPCION) VALUES ") +
                                filas.join(QLatin1Char(',')));
    }
    bool avisoVisible = false;
    qint64 pulsadoEn = -1;
    QElapsedTimer reloj;
    QTimer sondeo;
    sondeo.setInterval(20);
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        Lbf_CtrlDisplay *v = gCartel.Ventana();
        if (pulsadoEn >= 0 || !v || !v->isVisible())
            return;
        avisoVisible = v->CmdDisplayCancelar->isVisible();
        pulsadoEn = reloj.elapsed();
        QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
    });
    sondeo.start();
    reloj.start();
    qint64 mostrado = -1;
    Consulta(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM T_LARGOS"), QStringLiteral("CODIGO"), false,
             [&](Lib_FrmCons3Tree &f) {
                 mostrado = reloj.elapsed();
                 ASSERT_EQ(f.TreeV->NodeCount(), 1);
                 EXPECT_EQ(Forma(f), QStringList{QStringLiteral("- > Consulta...")});
                 EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
                 f.CmdCancelar->click();
             });
    sondeo.stop();
    EXPECT_TRUE(avisoVisible);
    ASSERT_GE(pulsadoEn, 0);
    EXPECT_LT(mostrado - pulsadoEn, 2000); // the cancel answered at once
    EXPECT_TRUE(script_.msgBoxes().empty());
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

TEST(ReglasArbol, ReconsultaAntesDelOrdenYConSuConector)
{
    struct Caso {
        const char *sql, *texto, *esperado;
    } casos[] = {
        {"SELECT Codigo, Descripcion FROM T ORDER BY Codigo", "agua",
         "SELECT Codigo, Descripcion FROM T  where Descripcion like '%agua%' ORDER BY Codigo"},
        {"SELECT Codigo FROM T WHERE X = 1", "a_b", "SELECT Codigo FROM T WHERE X = 1 and Descripcion like '%a_b%' "},
        // Words inside a subquery, a literal or a bracketed name are not the statement's own.
        {"SELECT C, (SELECT TOP 1 D FROM U WHERE U.C = T.C ORDER BY D) AS [order by] FROM T WHERE C <> 'where' ORDER BY C",
         "x",
         "SELECT C, (SELECT TOP 1 D FROM U WHERE U.C = T.C ORDER BY D) AS [order by] FROM T WHERE C <> 'where'  and "
         "Descripcion like '%x%' ORDER BY C"},
        {"SELECT C FROM T", "O'Brien", "SELECT C FROM T where Descripcion like '%O''Brien%' "},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(lookup::ReconsultaArbol(QString::fromLatin1(c.sql), QStringLiteral("Descripcion"), QString::fromLatin1(c.texto)),
                  QString::fromLatin1(c.esperado));
}
