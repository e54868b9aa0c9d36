#include "hotel/forms/FrmEditArtHotel.h"

#include "articles/forms/FrmEditArticulos.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilControles.h"
#include "platform/vb/Constants.h"
#include "startup/Configuracion.h"
#include "startup/forms/Dll_Display.h"

#include <QLineEdit>

FrmEditArtHotel *FrmEditArtHotel::instancia_ = nullptr;

FrmEditArtHotel &FrmEditArtHotel::Instancia()
{
    if (!instancia_)
        instancia_ = new FrmEditArtHotel();
    return *instancia_;
}

bool FrmEditArtHotel::Existe()
{
    return instancia_ != nullptr;
}

FrmEditArtHotel::FrmEditArtHotel() : FrmEditArt(Diseno(), Variante())
{
    setObjectName(QStringLiteral("FrmEditArtHotel"));
}

FrmEditArtHotel::~FrmEditArtHotel()
{
    if (instancia_ == this)
        instancia_ = nullptr;
}

void FrmEditArtHotel::Unload()
{
    // The next opening starts from a fresh form, as the standard one does
    // (a form that saves goes when its save has ended).
    if (instancia_ == this && !EnGrabacion())
        instancia_ = nullptr;
    FrmEditArt::Unload();
}

DisenoFormulario FrmEditArtHotel::Diseno()
{
    DisenoFormulario d;
    d.ancho = 10275;
    d.alto = 5370;
    d.cantidadCajas = 13;
    // index, DataField, Tag, MaxLength, caption, place, caption's place;
    // the season boxes sit in the price frame, two a row.
    d.cajas = {
        // The code box takes a typed or scanned code of any length: the
        // check refuses one past the stored 25 instead of a cut to another.
        {0, "IdArticulo", "V_ma_articulos", 0, "Código Interno:", 1680, 900, 2400, 120, 1500},
        {1, "descripcion", "", 100, "Descripción:", 1680, 1260, 5400, 120, 1500},
        {2, kTemporadas[0].campo, "", 0, kTemporadas[0].nombre, 840, 300, 1335, 120, 720, true},
        {3, "CuentaProveedor", "vt_proveedores", 15, nullptr, 6000, 900, 1080, 0, 0},
        {4, "IdRubro", "v_ta_rubros", 4, "Rubro:", 1680, 1980, 600, 120, 1500},
        {5, "IdUnidad", "V_ta_unidad", 4, "Unidad Medida:", 1680, 1620, 600, 120, 1500},
        {6, "RutaImagen", "", 100, nullptr, 7200, 2880, 2955, 0, 0},
        {7, "Impuestos", "", 0, "Impuesto.Int.", 1680, 3840, 1335, 120, 1500},
        {8, "TasaIVA", "", 0, "IVA %:", 5040, 3480, 1335, 3240, 1740},
        {9, "Costo", "", 100, "Costo sin iva:", 1680, 3480, 1335, 120, 1500},
        {10, kTemporadas[1].campo, "", 0, kTemporadas[1].nombre, 3060, 300, 1335, 2220, 840, true},
        {11, kTemporadas[2].campo, "", 0, kTemporadas[2].nombre, 840, 660, 1335, 120, 720, true},
        {12, kTemporadas[3].campo, "", 0, kTemporadas[3].nombre, 3060, 660, 1335, 2220, 840, true},
    };
    // Tab and Enter follow the layout, top to bottom and left to right: the
    // season boxes are not consecutive by index (by index Enter went from the
    // low season to the category box), the currency beside the season frame
    // comes after them, the picture path on the right last.
    d.ordenTabulacion = {0, 1, 5, 4, 2, 10, 11, 12, DisenoFormulario::kOrdenMoneda, 9, 8, 7, 6};
    d.marcoPrecios = "Precio por Temporada";
    d.lugarMarcoPrecios = {120, 2340, 4500, 1035};
    d.destinos = {{"Cocina", "C"}, {"Barra", "B"}, {"Barra 2", "R"}, {"Barra 3", "X"}};
    d.pasoDestino = 1620;
    d.anchoDestino = 1440;
    d.marcoDestinos = {120, 4260, 6960, 855};
    d.etiquetaMoneda = {4800, 2400, 720, 255};
    d.moneda = {4800, 2700, 2280, 315};
    d.exento = {3240, 3840, 2400, 285};
    d.descUnidad = {2340, 1650, 4740, 255};
    d.descRubro = {2340, 2010, 4740, 255};
    d.etiquetaImagen = {7200, 0, 3015, 255};
    d.imagen = {7200, 240, 3015, 2535};
    d.pegar = {7560, 3300, 2175, 375};
    d.buscar = {7560, 3780, 1095, 375};
    d.abrir = {8640, 3780, 1095, 375};
    d.google = {7560, 4260, 2175, 375};
    d.quitar = {7560, 4740, 2175, 375};
    return d;
}

VarianteFormulario FrmEditArtHotel::Variante()
{
    VarianteFormulario v;
    v.modoBarraUno = false;
    v.carpetaPorDefecto = false;
    v.precioLista = false;
    v.cocinaSinDestinos = true;
    v.validaAlGrabar = true;
    v.abreVisor = false;
    v.validacion.descripcionSiempre = true;
    v.validacion.nuloEsActivo = true;
    v.guardado.preciosPorColumna = true;
    v.guardado.columnasNumero = {QStringLiteral("TasaIVA")};
    // A season refused by the settings is bound to no column.
    for (const Temporada &t : kTemporadas)
        v.guardado.columnasOmitidas << QString::fromLatin1(t.campo);
    return v;
}

void FrmEditArtHotel::PreparaCampos()
{
    temporadas_ = EnlazaTemporadas([](const QString &clave) { return Cfg(clave); });
    for (std::size_t i = 0; i < kTemporadas.size(); ++i) {
        QLineEdit *caja = txtFields(kTemporadas[i].indice);
        util::SetDataField(caja, temporadas_.Campo(i));
        const bool libre = temporadas_.clase[i] == 0;
        caja->setReadOnly(libre);
        if (libre)
            caja->clear();
    }
    const QString aviso = MensajeTemporadas(temporadas_);
    if (!aviso.isEmpty() && !avisoTemporadas_) {
        avisoTemporadas_ = true;
        ui::MsgBox(aviso, vb::vbExclamation, QStringLiteral("Aviso al operador"));
    }
}

vb::Moneda FrmEditArtHotel::ImporteSinAlicIva(vb::Moneda Importe, double Alic) const
{
    return PrecioLista::ImporteSinAlicIva(Importe, Alic);
}

vb::Moneda FrmEditArtHotel::ImportePorcentajeDto(vb::Moneda Importe, double PorcDto) const
{
    return PrecioLista::ImportePorcentajeDto(Importe, PorcDto);
}

vb::Moneda FrmEditArtHotel::ImporteLista(const QString &IdLista, short &ClasePR, QString &CodArticulo, bool &TieneIVA,
                                         vb::Moneda &PrecioConIVA, const QString &TipoLista, double TasaIVA,
                                         QString &FechaCPte, double MPorcRecargo, const QString &MonedaCpte,
                                         QString &CodArtPro, vb::Moneda &Precio_Lista, bool esproveedores,
                                         GrillaDocumento *MsFlexGrid, bool SinMensajeError)
{
    PrecioLista calculo;
    calculo.NoCalculaDescuentos = NoCalculaDescuentos;
    calculo.gDevolucionProveedor = gDevolucionProveedor;
    calculo.CerrarCartel = [] { gCartel.CartelCerrar(); };
    return calculo.ImporteLista(IdLista, ClasePR, CodArticulo, TieneIVA, PrecioConIVA, TipoLista, TasaIVA, FechaCPte,
                                MPorcRecargo, MonedaCpte, CodArtPro, Precio_Lista, esproveedores, MsFlexGrid,
                                SinMensajeError);
}

void InstalaFormularioHotel()
{
    FrmEditArticulos::EstableceFormularioHotel([]() -> FrmEditArt & { return FrmEditArtHotel::Instancia(); });
}
