#pragma once
// The windows of the start-up road: the progress notice gCartel as the
// road's notice, the connection dialog frmAcceso as the data layer's and the
// road's dialog, and the shared error routine as the data layer's report.
// The program installs them once before it calls InicioAplicacion.
namespace startup {
void InstalaInicioFormularios();
}
