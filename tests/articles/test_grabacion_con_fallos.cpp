// Every save path with the link to the database broken at each of its
// statements in turn: the save stores the whole change or nothing, and
// what it reports (success or failure) says which.
#include "test_frmeditart_base.h"

#include "articles/AccionesMasivas.h"
#include "articles/GuardarArticulo.h"
#include "startup/ConfigForm.h"
#include "tests/support/Respondedor.h"

#include <QFile>
#include <functional>
#include <iostream>

namespace {

class GrabacionConFallos : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'CodigoBarraAutomatico', 'SI');\n"
            "INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR) "
            "VALUES ('FrmEditArticulos', 'ADMIN', 'Form', 'FrmEditArticulos', 'Width', '', '9000');\n");
    }

    void SetUp() override
    {
        BaseArticulos::SetUp();
        archivo_ = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        data::LiberaInstancias();
        ASSERT_TRUE(QFile::copy(archivo_, archivo_ + QStringLiteral(".original")));
        Abre(*gConexion);
    }

    // The database as the fixture made it, the main connection open on it.
    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        QFile::remove(archivo_);
        ASSERT_TRUE(QFile::copy(archivo_ + QStringLiteral(".original"), archivo_));
        Abre(*gConexion);
    }

    // What the saves may change, read on a fresh connection (closing the
    // old one drops whatever it left uncommitted).
    QString Huella()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        Abre(*gConexion);
        const char *consultas[] = {
            "SELECT IdArticulo, Descripcion, PRECIO1, Costo, IdUnidad, IdRubro, CodigoBarra, Suspendido, "
            "TalleDefault, Moneda FROM MA_ARTICULOS ORDER BY IdArticulo",
            "SELECT IDLISTA, IDARTICULO, NOMBRE, COSTO, PRECIO1, PRECIO2, IDMONEDA FROM MA_PRECIOS "
            "ORDER BY IDLISTA, IDARTICULO",
            "SELECT IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS FROM S_TA_EQUIV "
            "ORDER BY IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV",
            "SELECT FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, VALOR FROM TA_CONFIG_FORM ORDER BY id",
        };
        QString h;
        for (const char *sql : consultas) {
            ado::Recordset rs = gConexion->gCnn.Execute(QString::fromLatin1(sql));
            while (!rs.Eof()) {
                for (long i = 0; i < rs.Fields().Count(); ++i)
                    h += rs.Fields(i).Value().toString() + QLatin1Char('|');
                h += QLatin1Char('\n');
                rs.MoveNext();
            }
            h += QStringLiteral("--\n");
        }
        return h;
    }

    // A save path: prepare builds what the form would hand over (its reads
    // are not part of the save) and gives the save, which returns true
    // when it reported success.
    using Grabacion = std::function<bool()>;
    using Preparacion = std::function<Grabacion(testenv::Respondedor &)>;

    // avisa: a failure is told in a box (the layouts tell only by their
    // result: they never bother the operator).
    void Tabla(const char *camino, const Preparacion &prepara, bool avisa = true)
    {
        Restaura();
        const QString antes = Huella();
        Restaura();
        int total = 0;
        {
            testenv::Respondedor r;
            const Grabacion graba = prepara(r);
            const int desde = ado::fault::ExecuteCalls();
            ASSERT_TRUE(graba()) << camino << ": " << r.Titulos().toStdString();
            total = ado::fault::ExecuteCalls() - desde;
        }
        const QString entera = Huella();
        ASSERT_NE(antes, entera) << camino;
        ASSERT_GT(total, 0);
        for (int n = 1; n <= total; ++n) {
            Restaura();
            testenv::Respondedor r;
            bool exito = false;
            {
                const Grabacion graba = prepara(r);
                ado::fault::BreakLinkAtExecute(n);
                try {
                    exito = graba();
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << camino << " N=" << n << ": the program ended";
                }
            }
            const QString h = Huella();
            const char *resultado = h == entera ? "entera" : h == antes ? "nada" : "PARCIAL";
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << camino << " | " << n << "/" << total << " | " << resultado << " | "
                          << (exito ? "exito" : "fallo") << " | " << r.Titulos().toStdString() << "\n";
            if (exito)
                EXPECT_EQ(h, entera) << camino << " N=" << n << " reported success: " << r.Titulos().toStdString();
            else
                EXPECT_EQ(h, antes) << camino << " N=" << n << " reported failure: " << r.Titulos().toStdString();
            // A failure is always told to the operator.
            if (!exito && avisa)
                EXPECT_FALSE(r.cajas.empty()) << camino << " N=" << n;
        }
    }

    ArticuloAGuardar Articulo(const QString &codigo, const QString &descripcion, const QString &precio,
                              const QString &unidad)
    {
        ArticuloAGuardar a;
        a.campos = {{QStringLiteral("IdArticulo"), codigo},
                    {QStringLiteral("descripcion"), descripcion},
                    {QStringLiteral("PRECIO1"), precio},
                    {QStringLiteral("CuentaProveedor"), QString()},
                    {QStringLiteral("IdRubro"), QStringLiteral("7")},
                    {QStringLiteral("IdUnidad"), unidad},
                    {QStringLiteral("Impuestos"), QStringLiteral("0")},
                    {QStringLiteral("TasaIVA"), QStringLiteral("21")},
                    {QStringLiteral("Costo"), QStringLiteral("60")},
                    {QStringLiteral("CantidadPropuesta"), QStringLiteral("6")},
                    {QStringLiteral("RutaImagen"), QString()}};
        a.talleDefault = QStringLiteral("C,");
        a.moneda = QStringLiteral("1");
        a.rsArticulo = FilaArticulo(codigo);
        a.listaDef = QStringLiteral("1");
        a.clasePRdef = QStringLiteral("1");
        a.carpetaImagenes = home.file(QStringLiteral("Imagenes"));
        return a;
    }

    Preparacion Articulos(std::function<void(ArticuloAGuardar &)> ajusta, const QString &codigo,
                          const QString &unidad = QStringLiteral("UD"))
    {
        return [=, this](testenv::Respondedor &) -> Grabacion {
            auto a = std::make_shared<ArticuloAGuardar>(
                Articulo(codigo, QStringLiteral("Articulo ") + codigo, QStringLiteral("88"), unidad));
            ajusta(*a);
            gParesSQL.Borra();
            return [a] {
                GuardarArticulo g;
                return !g.Guardar(*a);
            };
        };
    }

    QString archivo_;
};

} // namespace

TEST_F(GrabacionConFallos, ArticuloNuevoConSuFilaDeListaYSusEquivalencias)
{
    // Article, inherited equivalences (UD -> CJ), list row with the list's
    // name, automatic barcode.
    Tabla("articulo nuevo", Articulos([](ArticuloAGuardar &a) { a.esNuevo = true; }, QStringLiteral("300")));
}

TEST_F(GrabacionConFallos, ArticuloNuevoSinListaHeredaEquivalencias)
{
    Tabla("articulo nuevo sin lista", Articulos(
                                          [](ArticuloAGuardar &a) {
                                              a.esNuevo = true;
                                              a.listaDef.clear();
                                          },
                                          QStringLiteral("301"), QStringLiteral("KG")));
}

TEST_F(GrabacionConFallos, ArticuloModificadoYSuFilaDeLista)
{
    Tabla("articulo modificado", Articulos([](ArticuloAGuardar &a) { a.esModificacion = true; },
                                           QStringLiteral("101")));
}

TEST_F(GrabacionConFallos, ArticuloModificadoQueNoTeniaFilaEnLaLista)
{
    Tabla("fila de lista nueva", Articulos([](ArticuloAGuardar &a) { a.esModificacion = true; },
                                           QStringLiteral("104"), QStringLiteral("KG")));
}

TEST_F(GrabacionConFallos, BajaDeArticulo)
{
    Tabla("baja", Articulos(
                      [](ArticuloAGuardar &a) {
                          a.esModificacion = true;
                          a.esBaja = true;
                      },
                      QStringLiteral("102")));
}

TEST_F(GrabacionConFallos, AccionMasiva)
{
    Tabla("accion masiva", [](testenv::Respondedor &r) -> Grabacion {
        r.entradas = {QStringLiteral("B")};
        return [] {
            const auto res = acciones::RealizaAccion({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")},
                                                     QStringLiteral("C"), QStringLiteral("1"), nullptr);
            return res.fin == acciones::Fin::Aplicado;
        };
    });
}

TEST_F(GrabacionConFallos, DisposicionDeFormulario)
{
    Tabla("disposicion", [](testenv::Respondedor &) -> Grabacion {
        return [] {
            std::vector<configform::Fila> filas;
            for (const char *p : {"Left", "Top", "Width", "Height"})
                filas.push_back({QStringLiteral("Form"), QStringLiteral("FrmEditArticulos"), QString::fromLatin1(p),
                                 QString(), QStringLiteral("1200")});
            return configform::GrabaFilas(QStringLiteral("FrmEditArticulos"), QStringLiteral("ADMIN"), QString(), filas);
        };
    }, false);
}
