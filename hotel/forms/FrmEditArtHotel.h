#pragma once
// The article edit form of hotel mode: the standard edit form's window and
// behaviour with four season prices in place of the list price, a fourth
// kitchen/bar destination (Barra 3, letter X) and the few rules where hotel
// mode differs (see its VarianteFormulario). Its public interface is the
// standard form's, plus the list-price computation as methods of its own.
#include "articles/ImporteLista.h"
#include "articles/forms/FrmEditArt.h"
#include "hotel/TemporadasHotel.h"

class FrmEditArtHotel : public FrmEditArt {
public:
    // The default instance, created at first use (not loaded).
    static FrmEditArtHotel &Instancia();
    static bool Existe();
    ~FrmEditArtHotel() override;

    // How the last fill bound the season boxes.
    const EnlaceTemporadas &Temporadas() const { return temporadas_; }

    // The list-price computation with the form's switches
    // (gDevolucionProveedor, NoCalculaDescuentos); arguments as PrecioLista's.
    vb::Moneda ImporteSinAlicIva(vb::Moneda Importe, double Alic) const;
    vb::Moneda ImportePorcentajeDto(vb::Moneda Importe, double PorcDto) const;
    vb::Moneda ImporteLista(const QString &IdLista, short &ClasePR, QString &CodArticulo, bool &TieneIVA,
                            vb::Moneda &PrecioConIVA, const QString &TipoLista, double TasaIVA, QString &FechaCPte,
                            double MPorcRecargo, const QString &MonedaCpte, QString &CodArtPro,
                            vb::Moneda &Precio_Lista, bool esproveedores, GrillaDocumento *MsFlexGrid,
                            bool SinMensajeError);

    // The form's controls and its differences from the standard form.
    static DisenoFormulario Diseno();
    static VarianteFormulario Variante();

    void Unload() override;
    QString modalName() const override { return QStringLiteral("FrmEditArtHotel"); }

protected:
    void PreparaCampos() override;

private:
    FrmEditArtHotel();

    static FrmEditArtHotel *instancia_;
    EnlaceTemporadas temporadas_;
    bool avisoTemporadas_ = false; // the configuration message is shown once per opening
};

// Lets the main window open articles of hotel mode in this form.
void InstalaFormularioHotel();
