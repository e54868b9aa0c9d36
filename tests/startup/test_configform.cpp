// Per-user form layouts: a form's controls, list-view and grid columns and
// its place saved to TA_CONFIG_FORM and put back.
#include "startup/ConfigForm.h"
#include "startup/forms/ConfigFormWidgets.h"
#include "tests/startup/BaseInicio.h"

#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/util/UtilControles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

namespace {

// A stand-in for the paged grid control: its page size, chosen columns and
// inner grid.
class GrillaFalsa : public QWidget {
public:
    explicit GrillaFalsa(QWidget *parent) : QWidget(parent), grid(new ctl::FlexGrid(this))
    {
        setObjectName(QStringLiteral("QvDbGrid1"));
        grid->setCols(4);
    }
    long pageSize = 4000;
    QString camposSel;
    ctl::FlexGrid *grid;
};

class AdaptadorGrilla : public configform::GrillaConfigurable {
public:
    explicit AdaptadorGrilla(GrillaFalsa *g) : g_(g) {}
    long PageSize() const override { return g_->pageSize; }
    void setPageSize(long v) override { g_->pageSize = v; }
    QString CamposSel() const override { return g_->camposSel; }
    void setCamposSel(const QString &v) override { g_->camposSel = v; }
    ctl::FlexGrid *MsFlexGrid() const override { return g_->grid; }

private:
    GrillaFalsa *g_;
};

// A form with one control of each kind.
struct Formulario {
    Formulario()
    {
        w.setObjectName(QStringLiteral("FrmPrueba"));
        w.setGeometry(100, 80, 600, 400);
        nota = Hijo<QLineEdit>("txtNota", "Nota");
        codigo = Hijo<QLineEdit>("txtFields", "IDArticulo");
        util::SetIndex(codigo, 0);
        rubro = Hijo<QLineEdit>("txtFields", "IDRubro");
        util::SetIndex(rubro, 1);
        for (int i = 0; i < 2; ++i) {
            opcion[i] = Hijo<QCheckBox>("chkOpcion", "Opcion");
            util::SetIndex(opcion[i], i);
        }
        solo = Hijo<QCheckBox>("chkSolo", "Solo");
        optA = Hijo<QRadioButton>("optA", "");
        optB = Hijo<QRadioButton>("optB", "");
        optA->setChecked(true);
        lista = Hijo<QComboBox>("cboLista", "Lista");
        lista->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        plantilla = Hijo<QComboBox>("CboPlantilla", "");
        plantilla->addItems({QStringLiteral("p0"), QStringLiteral("p1")});
        items = Hijo<QListWidget>("lstItems", "Items");
        items->addItems({QStringLiteral("uno"), QStringLiteral("dos")});
        lvw = Hijo<ctl::ListView>("lvwCols", "");
        lvw->AddColumnHeader(QStringLiteral("Codigo"), 1050);
        lvw->AddColumnHeader(QStringLiteral("Descripcion"), 3000);
        lvw->AddColumnHeader(QStringLiteral("Precio"), 1200);
        grilla = new GrillaFalsa(&w);
        for (int c = 0; c < 4; ++c)
            grilla->grid->setColWidth(c, 600 + 100 * c);
    }
    template <class T>
    T *Hijo(const char *nombre, const char *campo)
    {
        T *c = new T(&w);
        c->setObjectName(QString::fromLatin1(nombre));
        if (*campo)
            util::SetDataField(c, QString::fromLatin1(campo));
        return c;
    }

    QWidget w;
    QLineEdit *nota, *codigo, *rubro;
    QCheckBox *opcion[2], *solo;
    QRadioButton *optA, *optB;
    QComboBox *lista, *plantilla;
    QListWidget *items;
    ctl::ListView *lvw;
    GrillaFalsa *grilla;
};

class ConfigForm : public BaseInicio {
protected:
    // A value the database refuses, to break a save halfway.
    QString Fixture() const override
    {
        return QStringLiteral("CREATE TRIGGER TF_FALLA BEFORE INSERT ON TA_CONFIG_FORM WHEN NEW.VALOR = 'FALLA' "
                              "BEGIN SELECT RAISE(ABORT, 'rechazada'); END;");
    }
    void SetUp() override
    {
        BaseInicio::SetUp();
        gUsuarioLogeado = QStringLiteral("ANA");
        previo = configform::EstableceReconoceGrilla([](QWidget *w) -> std::unique_ptr<configform::GrillaConfigurable> {
            if (auto *g = dynamic_cast<GrillaFalsa *>(w))
                return std::make_unique<AdaptadorGrilla>(g);
            return nullptr;
        });
    }
    void TearDown() override
    {
        configform::EstableceReconoceGrilla(previo);
        BaseInicio::TearDown();
    }
    // "TIPO|NOMBRE|PROPIEDAD|DATAFIELD|VALOR" of the rows of a user, in id order.
    QStringList Filas(const QString &usuario = QStringLiteral("ANA"), const QString &formulario = QStringLiteral("FrmPrueba"))
    {
        QStringList r;
        ado::Recordset rs = gConexion->gCnn.Execute(
            QStringLiteral("SELECT TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR FROM TA_CONFIG_FORM WHERE USUARIO = %1 "
                           "AND FORMULARIO = %2 ORDER BY id")
                .arg(data::DialectoSql::LiteralTexto(usuario), data::DialectoSql::LiteralTexto(formulario)));
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList campos;
            for (long i = 0; i < 5; ++i)
                campos << data::TextoCampo(rs.Fields(i).Value());
            r << campos.join(QLatin1Char('|'));
        }
        return r;
    }
    static int Twips(int px) { return px * 15; }

    configform::ReconoceGrilla previo;
};

TEST_F(ConfigForm, GuardaCadaClaseDeControlYLaPosicion)
{
    Formulario f;
    f.nota->setText(QStringLiteral("  O'Brien  "));
    f.codigo->setText(QStringLiteral("A1"));
    f.rubro->setText(QStringLiteral("R9"));
    f.opcion[1]->setChecked(true);
    f.optB->setChecked(true);
    f.lista->setCurrentIndex(2);
    f.grilla->camposSel = QStringLiteral("IDARTICULO, DESCRIPCION");
    GrabaConfigForm(&f.w, QString(), QString(), true);
    const QStringList esperadas = {
        "TextBox|txtNota|Text|Nota|  O'Brien  ",
        // txtFields(0) bound to an ID column is not saved; index 1 is.
        "TextBox|txtFields|Text|IDRubro|R9",
        "CheckBox|chkOpcion|Value|0|0",
        "CheckBox|chkOpcion|Value|1|1",
        "CheckBox|chkSolo|Value|Solo|0",
        "OptionButton|optA|Value|optA|False",
        "OptionButton|optB|Value|optB|True",
        "ComboBox|cboLista|ListIndex|Lista|2",
        "ComboBox|CboPlantilla|ListIndex||0",
        "ListBox|lstItems|List|Items|uno",
        "ListBox|lstItems|Selected|Items|False",
        "ListBox|lstItems|List|Items|dos",
        "ListBox|lstItems|Selected|Items|False",
        "ListView|lvwCols|ColWidth|Codigo|1050",
        "ListView|lvwCols|ColWidth|Descripcion|3000",
        "ListView|lvwCols|ColWidth|Precio|1200",
        "ListView|lvwCols|ColPosition|Codigo|1",
        "ListView|lvwCols|ColPosition|Descripcion|2",
        "ListView|lvwCols|ColPosition|Precio|3",
        "QvDbGrid|QvDbGrid1|PageSize||4000",
        "QvDbGrid|QvDbGrid1|CamposSel||IDARTICULO, DESCRIPCION",
        "QvDbGrid|QvDbGrid1|ColWidth||600",
        "QvDbGrid|QvDbGrid1|ColWidth||700",
        "QvDbGrid|QvDbGrid1|ColWidth||800",
        "QvDbGrid|QvDbGrid1|ColWidth||0",
        // The form's own rows, with a fixed empty data field.
        QStringLiteral("FrmPrueba|FrmPrueba|Top||%1").arg(Twips(f.w.y())),
        QStringLiteral("FrmPrueba|FrmPrueba|Left||%1").arg(Twips(f.w.x())),
        QStringLiteral("FrmPrueba|FrmPrueba|Width||%1").arg(Twips(f.w.width())),
        QStringLiteral("FrmPrueba|FrmPrueba|Height||%1").arg(Twips(f.w.height())),
    };
    EXPECT_EQ(Filas().join(QLatin1Char('\n')).toStdString(), esperadas.join(QLatin1Char('\n')).toStdString());
    // Without the list flag the list box is left out.
    GrabaConfigForm(&f.w);
    EXPECT_FALSE(Filas().join(QLatin1Char('\n')).contains(QStringLiteral("ListBox")));
}

TEST_F(ConfigForm, CargaDevuelveLosValoresGuardados)
{
    Formulario f;
    f.nota->setText(QStringLiteral("  O'Brien  "));
    f.rubro->setText(QStringLiteral("R9"));
    f.opcion[1]->setChecked(true);
    f.optB->setChecked(true);
    f.lista->setCurrentIndex(2);
    f.plantilla->setCurrentIndex(1);
    f.items->item(1)->setSelected(true);
    f.grilla->pageSize = 50;
    f.grilla->camposSel = QStringLiteral(" A, B ");
    GrabaConfigForm(&f.w, QString(), QString(), true);

    Formulario g;
    g.plantilla->setCurrentIndex(0);
    g.grilla->pageSize = 4000;
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.nota->text(), QStringLiteral("O'Brien")); // trimmed, quote kept
    EXPECT_EQ(g.rubro->text(), QStringLiteral("R9"));
    EXPECT_FALSE(g.opcion[0]->isChecked());
    EXPECT_TRUE(g.opcion[1]->isChecked());
    EXPECT_TRUE(g.optB->isChecked());
    EXPECT_FALSE(g.optA->isChecked());
    EXPECT_EQ(g.lista->currentIndex(), 2);
    EXPECT_EQ(g.plantilla->currentIndex(), 0); // never restored
    EXPECT_TRUE(g.items->selectedItems().isEmpty()); // list boxes are never restored
    EXPECT_EQ(g.grilla->pageSize, 50);
    EXPECT_EQ(g.grilla->camposSel, QStringLiteral("A, B"));
    // The widths in order, the last column set hidden.
    EXPECT_EQ(g.grilla->grid->ColWidth(0), 600);
    EXPECT_EQ(g.grilla->grid->ColWidth(2), 800);
    EXPECT_EQ(g.grilla->grid->ColWidth(3), 0);
    EXPECT_EQ(g.w.geometry(), f.w.geometry());

    // A saved index 0 keeps the selection the box has.
    f.lista->setCurrentIndex(0);
    GrabaConfigForm(&f.w);
    g.lista->setCurrentIndex(1);
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.lista->currentIndex(), 1);
}

TEST_F(ConfigForm, UnaGrabacionFallidaConservaLasFilasAnteriores)
{
    Formulario f;
    f.nota->setText(QStringLiteral("primera"));
    GrabaConfigForm(&f.w);
    const QStringList antes = Filas();
    ASSERT_FALSE(antes.isEmpty());
    f.nota->setText(QStringLiteral("segunda"));
    f.rubro->setText(QStringLiteral("FALLA"));
    ui::Script s; // nothing is shown
    GrabaConfigForm(&f.w);
    s.verify();
    EXPECT_EQ(Filas().join(QLatin1Char('\n')).toStdString(), antes.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    // The connection is usable and out of the transaction afterwards.
    f.rubro->setText(QStringLiteral("bien"));
    GrabaConfigForm(&f.w);
    EXPECT_TRUE(Filas().contains(QStringLiteral("TextBox|txtNota|Text|Nota|segunda")));
}

// Keys longer than their columns are stored cut: a second save must still
// replace the first one, or a load keeps finding the oldest value.
TEST_F(ConfigForm, UnaClaveLargaSeReemplazaAlGrabarOtraVez)
{
    gUsuarioLogeado = QString(60, QLatin1Char('U'));
    Formulario f;
    f.w.setObjectName(QString(120, QLatin1Char('F')));
    f.nota->setText(QStringLiteral("primera"));
    GrabaConfigForm(&f.w);
    f.nota->setText(QStringLiteral("segunda"));
    GrabaConfigForm(&f.w);
    const QStringList filas = Filas(gUsuarioLogeado.left(configform::kLargoCampo),
                                    f.w.objectName().left(configform::kLargoFormulario));
    EXPECT_EQ(filas.filter(QStringLiteral("|txtNota|")), QStringList{QStringLiteral("TextBox|txtNota|Text|Nota|segunda")});
    Formulario g;
    g.w.setObjectName(f.w.objectName());
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.nota->text(), QStringLiteral("segunda"));
}

TEST_F(ConfigForm, PorNombreDeControlSoloTocaEseControl)
{
    Formulario f;
    f.nota->setText(QStringLiteral("primera"));
    GrabaConfigForm(&f.w);
    const qsizetype todas = Filas().size();
    f.solo->setChecked(true);
    f.nota->setText(QStringLiteral("cambiada"));
    GrabaConfigForm(&f.w, QString(), QStringLiteral("chksolo"));
    const QStringList filas = Filas();
    EXPECT_EQ(filas.size(), todas);
    EXPECT_EQ(filas.last(), QStringLiteral("CheckBox|chkSolo|Value|Solo|1"));
    EXPECT_FALSE(filas.join(QLatin1Char('\n')).contains(QStringLiteral("cambiada")));

    // By a type name: every control of that type is replaced, none doubled.
    GrabaConfigForm(&f.w, QString(), QStringLiteral("CheckBox"));
    GrabaConfigForm(&f.w, QString(), QStringLiteral("CheckBox"));
    EXPECT_EQ(Filas().filter(QStringLiteral("CheckBox|")).size(), 3);
    EXPECT_EQ(Filas().size(), todas);

    // Loading one box by name restores it and the form's place.
    Formulario g;
    g.w.setGeometry(10, 10, 700, 500);
    CargaConfigForm(&g.w, QString(), QStringLiteral("chkSolo"));
    EXPECT_TRUE(g.solo->isChecked());
    EXPECT_EQ(g.nota->text(), QString());
    EXPECT_EQ(g.w.geometry(), f.w.geometry());
}

TEST_F(ConfigForm, ConArrobaLaDisposicionEsDeTodos)
{
    Formulario f;
    f.nota->setText(QStringLiteral("comun"));
    GrabaConfigForm(&f.w, QStringLiteral("@"));
    const QStringList filas = Filas(QString(), QStringLiteral("FrmPrueba@"));
    EXPECT_TRUE(filas.contains(QStringLiteral("TextBox|txtNota|Text|Nota|comun")));
    EXPECT_FALSE(filas.join(QLatin1Char('\n')).contains(QStringLiteral("|Top|"))); // no place rows with a suffix
    gUsuarioLogeado = QStringLiteral("PEPE");
    Formulario g;
    CargaConfigForm(&g.w, QStringLiteral("@"));
    EXPECT_EQ(g.nota->text(), QStringLiteral("comun"));
    // PEPE's own layout is another one.
    Formulario h;
    CargaConfigForm(&h.w);
    EXPECT_EQ(h.nota->text(), QString());
}

TEST_F(ConfigForm, LaVentanaVuelveDentroDeLaPantalla)
{
    struct Caso {
        configform::Posicion guardada, esperada;
    };
    const int ancho = 12000, alto = 9000;
    const Caso casos[] = {
        {{100, 200, 5000, 4000}, {100, 200, 5000, 4000}},
        {{100, 13000, 20000, 4000}, {100, 0, 12000, 4000}}, // past the right edge, wider than the screen
        {{-50, -1, 1000, 200}, {0, 0, 3500, 3500}},         // off the top-left, too small
        {{9500, 0, 4000, 4000}, {0, 0, 4000, 4000}},        // below the screen
    };
    for (const Caso &c : casos) {
        const configform::Posicion p = configform::AjustaAPantalla(c.guardada, ancho, alto);
        EXPECT_EQ(p.top, c.esperada.top);
        EXPECT_EQ(p.left, c.esperada.left);
        EXPECT_EQ(p.width, c.esperada.width);
        EXPECT_EQ(p.height, c.esperada.height);
    }

    // Rows written by older saves carry a leftover data field: found all the same.
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    const std::pair<const char *, int> viejas[] = {{"Top", 0}, {"Left", 999999}, {"Width", 999999}, {"Height", 600}};
    for (const auto &[prop, valor] : viejas)
        Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, "
                                           "DATAFIELD, VALOR) VALUES ('FrmPrueba', 'ANA', 'FrmPrueba', 'FrmPrueba', '%1', "
                                           "'Precio', '%2')")
                                .arg(QString::fromLatin1(prop))
                                .arg(valor));
    Formulario g;
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.w.x(), 0);
    EXPECT_EQ(g.w.width(), pantalla.width());
    EXPECT_EQ(g.w.height(), 3500 / 15);
    // A fixed dialog keeps its size.
    Formulario h;
    h.w.setProperty("BorderStyle", 3);
    h.w.resize(400, 300);
    CargaConfigForm(&h.w);
    EXPECT_EQ(h.w.size(), QSize(400, 300));
}

TEST_F(ConfigForm, LaListaRecuperaSusColumnasPorElTitulo)
{
    Formulario f;
    f.lvw->setColumnHeaderWidth(2, 4500);
    f.lvw->header()->moveSection(2, 0); // Precio shown first
    GrabaConfigForm(&f.w);

    // The list view now has its columns in another order and one more.
    Formulario g;
    g.lvw->ClearColumnHeaders();
    g.lvw->AddColumnHeader(QStringLiteral("Codigo"), 500);
    g.lvw->AddColumnHeader(QStringLiteral("Nuevo"), 780);
    g.lvw->AddColumnHeader(QStringLiteral("Descripcion"), 500);
    g.lvw->AddColumnHeader(QStringLiteral("Precio"), 500);
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(1), 1050);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(2), 780);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(3), 4500);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(4), 1200);
    // Shown as saved: Precio, Codigo, Descripcion; the new column after them.
    QHeaderView *h0 = g.lvw->header();
    EXPECT_EQ(h0->visualIndex(3), 0);
    EXPECT_EQ(h0->visualIndex(0), 1);
    EXPECT_EQ(h0->visualIndex(2), 2);
    EXPECT_EQ(h0->visualIndex(1), 3);

    // A list view with check boxes is left alone.
    Formulario h;
    h.lvw->setCheckBoxes(true);
    CargaConfigForm(&h.w);
    EXPECT_EQ(h.lvw->ColumnHeaderWidth(2), 3000);
}

// Headers that share their first 50 characters are stored under the same
// data field (the column's size); each column still gets its own width
// and place back, and rows saved before for fewer such columns read as
// they did.
TEST_F(ConfigForm, TitulosIgualesEnSusPrimeros50CaracteresGuardanCadaUnoSuAncho)
{
    const QString comun = QStringLiteral("Precio de venta al publico con impuestos incluidos");
    ASSERT_EQ(comun.size(), 50);
    const auto columnas = [&](Formulario &x) {
        x.lvw->ClearColumnHeaders();
        x.lvw->AddColumnHeader(QStringLiteral("Codigo"), 500);
        x.lvw->AddColumnHeader(comun + QStringLiteral(" (lista 1)"), 500);
        x.lvw->AddColumnHeader(comun + QStringLiteral(" (lista 2)"), 500);
    };
    Formulario f;
    columnas(f);
    f.lvw->setColumnHeaderWidth(2, 900);
    f.lvw->setColumnHeaderWidth(3, 2100);
    f.lvw->header()->moveSection(2, 0); // the second list first
    GrabaConfigForm(&f.w);
    const QString filas = Filas().join(QLatin1Char('\n'));
    EXPECT_TRUE(filas.contains(QStringLiteral("ListView|lvwCols|ColWidth|") + comun + QStringLiteral("|900\n") +
                               QStringLiteral("ListView|lvwCols|ColWidth|") + comun + QStringLiteral("|2100")));

    Formulario g;
    columnas(g);
    CargaConfigForm(&g.w);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(2), 900);
    EXPECT_EQ(g.lvw->ColumnHeaderWidth(3), 2100);
    QHeaderView *h = g.lvw->header();
    EXPECT_EQ(h->visualIndex(2), 0);
    EXPECT_EQ(h->visualIndex(0), 1);
    EXPECT_EQ(h->visualIndex(1), 2);

    // A save from when one such column was there: both take its width.
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE PROPIEDAD = 'ColWidth' AND DATAFIELD = ") +
                            data::DialectoSql::LiteralTexto(comun) + QStringLiteral(" AND VALOR = '2100'"));
    Formulario v;
    columnas(v);
    CargaConfigForm(&v.w);
    EXPECT_EQ(v.lvw->ColumnHeaderWidth(2), 900);
    EXPECT_EQ(v.lvw->ColumnHeaderWidth(3), 900);
}

} // namespace
