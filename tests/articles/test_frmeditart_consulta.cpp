// The edit form's lookup command on the price-class, article and account
// boxes: the lookup each Tag asks for, the chosen value written into the
// box and confirmed as with Enter, a cancelled lookup leaving the box.
#include "test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/controls/Brixel2021.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilControles.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"

#include <QApplication>
#include <QLineEdit>

using util::UtilControles;

namespace {

// Stands in for the options dialog: it answers at once with a prepared value and shows nothing.
struct Menu : lookup::DialogoOpciones {
    // Points into the test fixture, which must outlive the dialog: what was asked for is checked
    // after the dialog is gone.
    lookup::ParametrosOpciones *visto;
    QString respuesta;
    Menu(lookup::ParametrosOpciones *v, QString r) : visto(v), respuesta(std::move(r)) {}
    lookup::ResultadoLista MostrarOpciones(const lookup::ParametrosOpciones &p) override
    {
        *visto = p;
        lookup::ResultadoLista r;
        r.ValorDevuelto = respuesta;
        return r;
    }
};

struct Lista : lookup::DialogoLista {
    lookup::ParametrosLista *visto;
    QString respuesta;
    Lista(lookup::ParametrosLista *v, QString r) : visto(v), respuesta(std::move(r)) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        *visto = p;
        lookup::ResultadoLista r;
        r.ValorDevuelto = respuesta;
        return r;
    }
};

// Replaces both lookup dialogs for the length of a test, so that the form's real command runs from
// the click to the box without waiting for a user.
class ConsultaDelFormulario : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION, TIPOVISTA) VALUES ('P001', 'Lacteos del Sur', 'PR');\n");
    }
    void SetUp() override
    {
        BaseArticulos::SetUp();
        // Released before the mask settings are assigned, so that they go to the object the test
        // will use.
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
        // respuesta is copied when a dialog is created, not here, so a test may set it right up to
        // the call to Consultar.
        lookup::EstableceDialogoOpciones([this] { return std::make_unique<Menu>(&menu, respuesta); });
        lookup::EstableceDialogoLista([this] { return std::make_unique<Lista>(&lista, respuesta); });
    }
    void TearDown() override
    {
        // Instancia() would load a form if none existed, hence the check first.
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        // Carries out pending deleteLater calls now, while the database of the test is still
        // there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The factories hold this fixture's address and would outlast it if they were left in
        // place.
        lookup::EstableceDialogoLista({});
        lookup::EstableceDialogoOpciones({});
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    // The article opened as the main window opens it.
    FrmEditArt &Abrir(const QString &codigo, bool mostrar = true)
    {
        // The defaults and the code are set before CampoValida, which loads the article. Tests
        // that press NUEVO first pass mostrar as false and show the form afterwards.
        FrmEditArt &f = FrmEditArt::Instancia();
        f.ClasePRdef = QStringLiteral("1");
        f.ListaDef = QStringLiteral("1");
        f.pIdArticulo = codigo;
        QLineEdit *c = Caja(f, "IDArticulo");
        c->setText(codigo);
        f.CampoValida(c);
        if (mostrar)
            f.show();
        return f;
    }
    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        // Finds the box by its field name, so tests do not depend on its position in the array.
        const auto &cajas = f.txtFieldsArray();
        return UtilControles::Control(cajas, UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }
    static void Consultar(FrmEditArt &f, QLineEdit *caja)
    {
        // The command is given no box, so the focus has to be on the right one beforehand. Focus
        // needs a shown window, so the form must be visible by now.
        caja->setFocus();
        QApplication::processEvents();
        f.Brixel1_Click(QStringLiteral("CONSULTAR"));
    }
    // menu and lista keep the parameters of the last dialog shown. An empty respuesta acts as a
    // cancelled lookup.
    lookup::ParametrosOpciones menu;
    lookup::ParametrosLista lista;
    QString respuesta;
};

} // namespace

TEST_F(ConsultaDelFormulario, ClaseDePrecioDesdeElMenu)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    QLineEdit *caja = Caja(f, "CantidadPropuesta");
    // The Tag selects the lookup, so an ordinary visible box can play a price-class box.
    util::SetTag(caja, QStringLiteral("clases_precios"));
    struct Caso {
        const char *elegida, *antes, *despues;
    } casos[] = {
        {"Precio3", "6", "3"},
        {"Costo", "6", "0"},
        {"Precio8", "6", "8"},
        // Cancelled: the box keeps its text.
        {"", "6", "6"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.elegida);
        // Put back for each case, since the one before may have written its own number.
        caja->setText(QString::fromLatin1(c.antes));
        respuesta = QString::fromLatin1(c.elegida);
        // Emptied so that the checks below cannot pass on the previous case's menu.
        menu = {};
        // A leftover field name, so that finding it empty at the end proves the command cleared
        // it.
        gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
        Consultar(f, caja);
        EXPECT_EQ(menu.Titulo, QStringLiteral("Clases de Precios"));
        // The order matters: the number written matches the position of the choice, Costo at 0 and
        // Precio3 at 3.
        EXPECT_EQ(menu.Textos, (QStringList{QStringLiteral("Costo"), QStringLiteral("Precio1"), QStringLiteral("Precio2"),
                                            QStringLiteral("Precio3"), QStringLiteral("Precio4"), QStringLiteral("Precio5"),
                                            QStringLiteral("Precio6"), QStringLiteral("Precio7"), QStringLiteral("Precio8")}));
        EXPECT_FALSE(menu.CheckBoxes);
        EXPECT_EQ(caja->text(), QString::fromLatin1(c.despues));
        EXPECT_EQ(gClsCons3->CampoDevuelto, QString());
    }
}

TEST_F(ConsultaDelFormulario, ArticuloPorSuDescripcionCargaElElegido)
{
    // The code box takes a search for a new article.
    FrmEditArt &f = Abrir(QStringLiteral("101"), false);
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.show();
    QLineEdit *codigo = Caja(f, "IDArticulo");
    codigo->setText(QStringLiteral("agu"));
    // Padded to 25 characters, as the database stores the code and a real list would return it.
    respuesta = Cod(QStringLiteral("101"));
    Consultar(f, codigo);
    EXPECT_TRUE(lista.Sql.contains(QStringLiteral("FROM VT_MA_ARTICULOS with(nolock)"))) << lista.Sql.toStdString();
    EXPECT_TRUE(lista.Sql.contains(QStringLiteral("WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE 'agu%'"))) << lista.Sql.toStdString();
    EXPECT_EQ(lista.CampoDevuelto, QStringLiteral("IDARTICULO"));
    // Confirmed as with Enter: the chosen article is loaded.
    EXPECT_EQ(codigo->text().trimmed(), QStringLiteral("101"));
    EXPECT_EQ(Caja(f, "descripcion")->text(), QStringLiteral("Agua mineral 500 ml"));
    // False shows that the new-article state begun by NUEVO gave way to the loaded article.
    EXPECT_FALSE(f.EsNuevo());
    EXPECT_EQ(gClsCons3->CampoDevuelto, QStringLiteral("IdArticulo"));
}

TEST_F(ConsultaDelFormulario, ArticuloCanceladoDejaLaCaja)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), false);
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.show();
    QLineEdit *codigo = Caja(f, "IDArticulo");
    codigo->setText(QStringLiteral("agu"));
    Consultar(f, codigo);
    // Proves that the list was really asked for, so the unchanged text comes from the cancel and
    // not from a lookup that never ran.
    EXPECT_FALSE(lista.Sql.isEmpty());
    EXPECT_EQ(codigo->text(), QStringLiteral("agu"));
    EXPECT_TRUE(f.EsNuevo());
}

// A search that ends before its list shows (a key is required and none was
// typed) chooses nothing: the value of an earlier lookup is not taken.
TEST_F(ConsultaDelFormulario, ArticuloSinClaveExigidaNoTomaUnValorAnterior)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), false);
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.show();
    QLineEdit *codigo = Caja(f, "IDArticulo");
    codigo->clear();
    gClsCons3->ValorDevuelto = Cod(QStringLiteral("101")); // left by an earlier lookup
    const bool exigia = gExigeClaveConsultaLike;
    // A global that outlives the test, so its earlier value is put back before the checks.
    gExigeClaveConsultaLike = true;
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("se debe ingresar al menos parte de la clave"));
    Consultar(f, codigo);
    gExigeClaveConsultaLike = exigia;
    EXPECT_TRUE(script.verify().isEmpty()) << script.verify().join(QLatin1Char(';')).toStdString();
    // lista starts empty and only a shown list fills it, so empty SQL means the search stopped
    // before that.
    EXPECT_TRUE(lista.Sql.isEmpty());
    EXPECT_TRUE(codigo->text().trimmed().isEmpty());
    EXPECT_TRUE(f.EsNuevo());
}

TEST_F(ConsultaDelFormulario, ArticuloPorCodigoSegunElAjuste)
{
    // With this setting "10" is matched against the start of the code, IdArticulo LIKE '10%',
    // instead of the description, and suspended articles are left out.
    GrabaDfg(QStringLiteral("ConsultaPorCodigo"), QStringLiteral("SI"));
    FrmEditArt &f = Abrir(QStringLiteral("101"), false);
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.show();
    QLineEdit *codigo = Caja(f, "IDArticulo");
    codigo->setText(QStringLiteral("10"));
    respuesta.clear();
    Consultar(f, codigo);
    EXPECT_TRUE(lista.Sql.contains(QStringLiteral("WHERE IdArticulo LIKE '10%'  AND SUSPENDIDO = 0"))) << lista.Sql.toStdString();
}

TEST_F(ConsultaDelFormulario, CuentaConLaCondicionDeSuCampo)
{
    // The supplier box is hidden on this form: a visible box plays each account field.
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    // Fetched once, before the loop gives the box other field names, and used through this pointer
    // from then on.
    QLineEdit *caja = Caja(f, "CantidadPropuesta");
    util::SetTag(caja, QStringLiteral("MA_CUENTAS"));
    struct Caso {
        const char *dataField, *condicion;
    } casos[] = {
        {"CuentaProveedor", "  TIPOVISTA = 'PR' "},
        {"CUENTACONTABLE", "  TITULO = 0 "},
        {"cuentacontablec", "  TITULO = 0 "},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.dataField);
        // The Tag stays the same for the three cases; the field name alone decides the condition
        // added to the search.
        util::SetDataField(caja, QString::fromLatin1(c.dataField));
        caja->setText(QStringLiteral("lac"));

        respuesta = QStringLiteral("P001");
        Consultar(f, caja);
        // Only the ends are trimmed, so blanks inside must match exactly: "AND " plus "  TITULO =
        // 0 " leaves three blanks after AND. Account descriptions are searched anywhere in the
        // text, '%lac%', unlike the 'agu%' of articles.
        EXPECT_EQ(lista.Sql.trimmed(), (QStringLiteral("SELECT top 1000 DESCRIPCION,CODIGO FROM ma_cuentas with(nolock) WHERE "
                                                       "DESCRIPCION LIKE '%lac%' AND ") +
                                        QString::fromLatin1(c.condicion))
                                           .trimmed());
        EXPECT_EQ(lista.CampoDevuelto, QStringLiteral("CODIGO"));
        EXPECT_EQ(caja->text(), QStringLiteral("P001"));
    }
}
