#include "startup/forms/InicioFormularios.h"

#include "startup/InicioAplicacion.h"
#include "startup/TrataError.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmAcceso.h"

namespace startup {

namespace {

class AvisoCartel : public AvisoInicio {
public:
    void Abre(const QString &titulo) override { gCartel.CartelInicio(titulo, false); }
    void Muestra(const QString &l1, const QString &l2, const QString &l3) override
    {
        bool cancelado = false;
        gCartel.CartelMostrar(cancelado, QVariant(l1), QVariant(l2), QVariant(l3));
    }
    void Cierra() override { gCartel.CartelCerrar(); }
};

} // namespace

void InstalaInicioFormularios()
{
    static AvisoCartel cartel;
    EstableceAvisoInicio(&cartel);
    InstalaDialogoAcceso();
    InstalaTrataError();
}

} // namespace startup
