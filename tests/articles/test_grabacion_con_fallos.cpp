// Every save path with the link to the database broken at each of its
// statements in turn: the save stores the whole change or nothing, and
// what it reports (success or failure) says which.
#include "tests/articles/ArticulosConFallos.h"

#include "articles/AccionesMasivas.h"
#include "articles/GuardarArticulo.h"
#include "articles/GuardarArticuloAlta.h"
#include "articles/ImagenArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "data/Sesion.h"
#include "grid/ColumnasGuardadas.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"
#include "startup/CargaConfiguracion.h"
#include "startup/ConfigForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>

namespace {

class GrabacionConFallos : public TablaConFallos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'CodigoBarraAutomatico', 'SI'), "
            "('DATOS', 'RutaImagenes', 'Imagenes\\ImagenesWeb\\');\n"
            "INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR) "
            "VALUES ('FrmEditArticulos', 'ADMIN', 'Form', 'FrmEditArticulos', 'Width', '', '9000');\n"
            "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 25);\n"
            "INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR) "
            "VALUES (") + data::DialectoSql::LiteralTexto(columnas::Formulario(data::NombreEjecutable(), kLineaGrilla)) +
            QStringLiteral(", 'ADMIN', '@QvDbGrid', '@QVDBGRID', 'CamposSel', '@QvDbGrid', '[IDARTICULO]|[DESCRIPCION]');\n"
                           "CREATE TRIGGER TF_FALLA BEFORE INSERT ON TA_CONFIG_FORM WHEN NEW.VALOR = 'FALLA' "
                           "BEGIN SELECT RAISE(ABORT, 'rechazada'); END;\n");
    }
    // The command line the grid's stored column set is kept for.
    inline static const QString kLineaGrilla = QStringLiteral("TIENDA ADMIN");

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

    // The standard form's road from its opening on article 101 (list 1,
    // class 2): the load, the fill, what ajusta types, the checks and the
    // save. Success: the save reported none and the form took it.
    static Preparacion Formulario(std::function<void(FrmEditArt &)> ajusta)
    {
        return [=](testenv::Respondedor &) -> Grabacion {
            return [=] {
                FrmEditArt &f = FrmEditArt::Instancia();
                f.ClasePRdef = QStringLiteral("2");
                f.ListaDef = QStringLiteral("1");
                f.pIdArticulo = QStringLiteral("101");
                f.txtFields(0)->setText(QStringLiteral("101"));
                f.CampoValida(f.txtFields(0));
                ajusta(f);
                f.Brixel1_Click(QStringLiteral("GRABAR"));
                const bool exito = !f.HayError() && f.pAceptar;
                f.Unload();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                gClsCons3.Libera();
                return exito;
            };
        };
    }
    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }
};

// Multi-currency on for a test.
struct Multimoneda {
    bool antes = gUsaMultilesMonedas;
    Multimoneda() { gUsaMultilesMonedas = true; }
    ~Multimoneda() { gUsaMultilesMonedas = antes; }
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

TEST_F(GrabacionConFallos, ArticuloSuspendidoQueSeReactiva)
{
    // Its mark cleared in the article statement, its list row added.
    Tabla("articulo reactivado", Articulos(
                                     [](ArticuloAGuardar &a) {
                                         a.esModificacion = true;
                                         a.reactivar = true;
                                     },
                                     QStringLiteral("103")));
}

TEST_F(GrabacionConFallos, ArticuloQueCambiaDeMonedaConTodosSusPrecios)
{
    // The rates are read inside the save; the article and its list row
    // re-express every price.
    Multimoneda m;
    Tabla("cambio de moneda", Articulos(
                                  [](ArticuloAGuardar &a) {
                                      a.esModificacion = true;
                                      a.moneda = QStringLiteral("2");
                                      a.mostrado.moneda = QStringLiteral("1");
                                  },
                                  QStringLiteral("101")));
}

TEST_F(GrabacionConFallos, FormularioDesdeSuApertura)
{
    // Every read of the load, the fill and the checks counts: one that
    // fails must not let the form save what it could not read.
    Tabla("formulario", Formulario([](FrmEditArt &f) { Caja(f, "PRECIO1")->setText(QStringLiteral("130")); }));
    Multimoneda m;
    Tabla("formulario con cambio de moneda", Formulario([](FrmEditArt &f) {
              Caja(f, "PRECIO1")->setText(QStringLiteral("130"));
              f.CmbMoneda()->setCurrentIndex(1);
          }));
}

// A picture chosen goes with the rest of the change or not at all: its
// columns are written through the row after the scripts, and the barcode
// setting is read on the way.
TEST_F(GrabacionConFallos, ImagenNuevaConElArticulo)
{
    const QString foto = home.file(QStringLiteral("foto.png"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(foto));
    Tabla("modificado con imagen", Articulos(
                                       [foto](ArticuloAGuardar &a) {
                                           a.esModificacion = true;
                                           for (CampoEnPantalla &c : a.campos)
                                               if (c.DataField == QLatin1String("RutaImagen"))
                                                   c.Texto = foto;
                                       },
                                       QStringLiteral("101")));
    Tabla("formulario con imagen", Formulario([foto](FrmEditArt &f) {
              Caja(f, "PRECIO1")->setText(QStringLiteral("130"));
              Caja(f, "RutaImagen")->setText(foto);
              f.AsignarFoto(foto);
          }));
}

TEST_F(GrabacionConFallos, FormularioCuyoErrorSeOmite)
{
    // A failure the operator passes over is still a failure: the form never
    // clears itself as if the article had been saved.
    Tabla("formulario, errores omitidos",
          Formulario([](FrmEditArt &f) { Caja(f, "PRECIO1")->setText(QStringLiteral("130")); }), true, true);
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

TEST_F(GrabacionConFallos, FormularioArticuloNuevoYBaja)
{
    // The form's own roads: the new-article command (its proposed code, the
    // checks that read whether the code is free) and the delete command.
    auto cierra = [](FrmEditArt &f) {
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
    };
    Tabla("formulario, articulo nuevo", [=](testenv::Respondedor &) -> Grabacion {
        return [=] {
            FrmEditArt &f = FrmEditArt::Instancia();
            f.ClasePRdef = QStringLiteral("1");
            f.ListaDef = QStringLiteral("1");
            f.Brixel1_Click(QStringLiteral("NUEVO"));
            f.CampoValida(f.txtFields(0));
            Caja(f, "descripcion")->setText(QStringLiteral("Articulo nuevo del formulario"));
            Caja(f, "IdRubro")->setText(QStringLiteral("7"));
            Caja(f, "IdUnidad")->setText(QStringLiteral("UD"));
            Caja(f, "PRECIO1")->setText(QStringLiteral("50"));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            const bool exito = !f.HayError() && f.pAceptar;
            cierra(f);
            return exito;
        };
    });
    Tabla("formulario, baja", [=](testenv::Respondedor &) -> Grabacion {
        return [=] {
            FrmEditArt &f = FrmEditArt::Instancia();
            f.pIdArticulo = QStringLiteral("102");
            f.txtFields(0)->setText(QStringLiteral("102"));
            f.CampoValida(f.txtFields(0));
            f.Brixel1_Click(QStringLiteral("BORRAR"));
            const bool exito = !f.HayError() && !f.EsModificacion() && f.txtFields(0)->text().isEmpty();
            cierra(f);
            return exito;
        };
    });
}

// The category lookup choosing category 8 from what it read.
class RubroOcho : public lookup::DialogoLista {
public:
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &) override
    {
        lookup::ResultadoLista r;
        r.ValorDevuelto = QStringLiteral("8");
        return r;
    }
};

TEST_F(GrabacionConFallos, AccionMasiva)
{
    const auto previa = lookup::EstableceDialogoLista([] { return std::make_unique<RubroOcho>(); });
    // Destination (typed B), off the list (each one confirmed), category.
    for (const char *accion : {"C", "B", "R"}) {
        Tabla(accion, [accion](testenv::Respondedor &r) -> Grabacion {
            r.entradas = {QStringLiteral("B")};
            return [accion] {
                const auto res = acciones::RealizaAccion(
                    {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")}, QString::fromLatin1(accion),
                    QStringLiteral("1"), nullptr);
                gClsCons3.Libera();
                return res.fin == acciones::Fin::Aplicado;
            };
        });
    }
    lookup::EstableceDialogoLista(previa);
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

TEST_F(GrabacionConFallos, ColumnasElegidasDeLaGrilla)
{
    // The stored set is replaced, never lost: the old row stays until the
    // new one is in.
    struct Linea {
        Linea() { columnas::EstableceLineaComandos(kLineaGrilla); }
        ~Linea() { columnas::EstableceLineaComandos(QString()); }
    } linea;
    const Preparacion graba = [](testenv::Respondedor &) -> Grabacion {
        return [] {
            gConexion->gUsuario = QStringLiteral("ADMIN");
            return columnas::GrabaCampos(*gConexion, QStringLiteral("[IDARTICULO], [PRECIO1]"));
        };
    };
    Tabla("columnas de la grilla", graba, false);

    // A set the database refuses: the one stored before stays.
    Restaura();
    gConexion->gUsuario = QStringLiteral("ADMIN");
    EXPECT_FALSE(columnas::GrabaCampos(*gConexion, QStringLiteral("FALLA")));
    QString leido = QStringLiteral("sin leer");
    columnas::LeerCampos(*gConexion, leido);
    EXPECT_EQ(leido, QStringLiteral("[IDARTICULO],[DESCRIPCION]"));
}

TEST_F(GrabacionConFallos, ArchivosDeImagenSoloConLaGrabacion)
{
    // The picture files of an article change only when its save is
    // stored: a failed save leaves the article pointing at the picture it
    // had, so its files stay as they were (a new picture does not replace
    // them, a cleared one or a suspension does not delete them).
    const QString carpeta = home.file(QStringLiteral("Imagenes"));
    auto fuente = [this](const char *nombre, Qt::GlobalColor color) {
        const QString ruta = home.file(QString::fromLatin1(nombre));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(color);
        EXPECT_TRUE(img.save(ruta));
        return ruta;
    };
    const QString roja = fuente("roja.png", Qt::red), azul = fuente("azul.png", Qt::blue);
    QString archivo;
    // The picture and its smallest thumbnail: "roja", "azul", "ninguna",
    // or "mezcla" when they differ.
    auto imagen = [&] {
        auto color = [](const QString &f) {
            const QImage i = Rt_ImgThumbs::CargarImagen(f);
            return i.isNull() ? QStringLiteral("ninguna")
                   : qBlue(i.pixel(2, 2)) > 200 ? QStringLiteral("azul") : QStringLiteral("roja");
        };
        const QString a = color(archivo);
        return a == color(Rt_ImgThumbs::RutaMiniatura(carpeta, QStringLiteral("101"), Rt_ImgThumbs::kMiniaturas[0]))
                   ? a : QStringLiteral("mezcla");
    };
    auto alta = [&](const QString &ruta) -> Preparacion {
        return [=](testenv::Respondedor &) -> Grabacion {
            return [=] {
                // The quick entry's writer.
                ArticuloAlta a;
                a.codigo = QStringLiteral("101");
                a.descripcion = QStringLiteral("Agua con foto");
                a.rutaImagen = ruta;
                a.conImagen = true;
                a.carpetaImagenes = carpeta;
                return GuardarArticuloAlta(a).grabado;
            };
        };
    };
    auto edicion = [&](const QString &ruta, bool baja) {
        return Articulos(
            [=](ArticuloAGuardar &a) {
                a.esModificacion = true;
                a.esBaja = baja;
                for (CampoEnPantalla &c : a.campos)
                    if (c.DataField == QLatin1String("RutaImagen"))
                        c.Texto = ruta;
            },
            QStringLiteral("101"));
    };
    struct Caso {
        const char *camino;
        Preparacion prepara;
        const char *grabada; // the picture once the save is stored
    };
    const Caso casos[] = {
        {"imagen quitada", edicion(QString(), false), "ninguna"},
        {"baja", edicion(QString(), true), "ninguna"},
        {"imagen nueva", edicion(azul, false), "azul"},
        {"alta rapida sin imagen", alta(QString()), "ninguna"},
        {"alta rapida con imagen nueva", alta(azul), "azul"},
    };
    for (const Caso &c : casos) {
        auto ponRoja = [&] {
            ASSERT_TRUE(Rt_ImgThumbs::GuardarImagenArticulo(carpeta, roja, QStringLiteral("101"), 0, archivo, true));
        };
        Restaura();
        int total = 0;
        {
            testenv::Respondedor r;
            const Grabacion graba = c.prepara(r);
            ponRoja();
            const int desde = ado::fault::ExecuteCalls();
            ASSERT_TRUE(graba()) << c.camino << ": " << r.Titulos().toStdString();
            total = ado::fault::ExecuteCalls() - desde;
            EXPECT_EQ(imagen(), QLatin1String(c.grabada)) << c.camino;
        }
        for (int n = 1; n <= total; ++n) {
            Restaura();
            testenv::Respondedor r;
            const Grabacion graba = c.prepara(r);
            ponRoja();
            ado::fault::BreakLinkAtExecute(n);
            const bool exito = graba();
            EXPECT_EQ(imagen(), exito ? QLatin1String(c.grabada) : QLatin1String("roja"))
                << c.camino << " N=" << n << "/" << total;
        }
    }
}
